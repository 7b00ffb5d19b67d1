// What every subcommand of quindle-inbox shares: the usage text, the exit statuses, a usage
// mistake's one line, a file's failure named on standard error, and standard output written in
// large blocks.
#pragma once

#include <string>
#include <string_view>

inline constexpr int kExitSomeFailed = 1;  // a file could not be read, or is no application
inline constexpr int kExitUsage = 2;       // an unknown option, a missing or stray argument

// The text --help prints.
std::string_view UsageText();

// The usage text on standard output and the end with status 0, for --help (or -h) anywhere
// among a subcommand's options.
[[noreturn]] void PrintUsage();

// "quindle-inbox: WHAT 'ARGUMENT'; see quindle-inbox --help" on standard error (without the
// quoted part when ARGUMENT is empty), then the end with status 2.
[[noreturn]] void UsageMistake(std::string_view what, std::string_view argument);

// "quindle-inbox: NAME: REASON" on standard error, the name made harmless (VisibleName).
void ReportFailure(std::string_view name, std::string_view reason);

// Standard output, kept in a buffer and written when it is large and at the end; false once a
// write failed (a closed pipe, a full disk), which the subcommand reports as its status.
class Output {
 public:
  ~Output();
  void Write(std::string_view text);
  Output& operator<<(std::string_view text) {
    Write(text);
    return *this;
  }
  // Writes what is kept; false when this or an earlier write failed.
  bool Flush();

 private:
  std::string buffer_;
  bool failed_ = false;
};

// Whether standard output is a terminal (list's aligned columns and header).
bool OutputIsTerminal();
