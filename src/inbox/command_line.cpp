// The usage text, laid out by hand, and the small services of every subcommand.
#include "inbox/command_line.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "inbox/application_reader.h"

namespace {

// Subcommands append their text to an Output, which hands it to write(2) once 65536 bytes have
// gathered, when Flush is called and when it is destroyed. Messages are instead built whole as one
// string and put on standard error through stdio. Help and usage mistakes end the process here,
// while ReportFailure returns and lets its caller go on with the next file.
constexpr std::size_t kOutputBlock = 1 << 16;

// At most 79 columns a line. (Laid out by hand, a line of the text a line here.)
// clang-format off
constexpr std::string_view kUsage =
    "usage: quindle-inbox list [--json] [DIR]\n"
    "       quindle-inbox show [--raw] FILE...\n"
    "       quindle-inbox export --csv|--json [DIR]\n"
    "       quindle-inbox watch [--state FILE] [--retry-delay SECONDS] DIR --\n"
    "                           COMMAND [ARG...]\n"
    "       quindle-inbox mail --to ADDRESS [--from ADDRESS] [--sendmail PATH] FILE\n"
    "       quindle-inbox --help | --version\n"
    "\n"
    "The reviewers' side of quindle-apply's inbox: the applications it saved (code\n"
    "page 437 files named *.app) listed, shown as UTF-8 text and exported.\n"
    "\n"
    "commands:\n"
    "  list [--json] [DIR]      every application in DIR (default: the current\n"
    "                           directory), oldest first: received, kind, whole or\n"
    "                           partial, handle (a distro's bbs name), abbreviation,\n"
    "                           file; columns with a header on a terminal, one\n"
    "                           tab-separated line each otherwise; --json: an array\n"
    "  show [--raw] FILE...     each file as UTF-8 text, an empty line between\n"
    "                           files; --raw: the bytes unchanged\n"
    "  export --csv|--json [DIR]\n"
    "                           every application, one row (object) each: file,\n"
    "                           kind, partial, received, the answers under the\n"
    "                           files' labels, why 1 to 4; a CSV cell that begins\n"
    "                           with = + - @, a tab or a carriage return gets a\n"
    "                           leading '\n"
    "  watch [--state FILE] [--retry-delay SECONDS] DIR -- COMMAND [ARG...]\n"
    "                           runs COMMAND once for every application that\n"
    "                           arrives in DIR, its path the last argument,\n"
    "                           QUINDLE_KIND and QUINDLE_PARTIAL set; a failed one\n"
    "                           again after 10 s (--retry-delay), doubling up to\n"
    "                           10 minutes\n"
    "  mail --to ADDRESS [--from ADDRESS] [--sendmail PATH] FILE\n"
    "                           mails the application through sendmail\n"
    "\n"
    "Other files, hidden temporary files and directories are passed over; a *.app\n"
    "file that cannot be read or is no application is named on standard error.\n"
    "\n"
    "exit status:\n"
    "  0  done\n"
    "  1  a file could not be read or is no application (the others are still\n"
    "     listed), or the output could not be written\n"
    "  2  a mistake on the command line\n";
// clang-format on

}  // namespace

std::string_view UsageText() { return kUsage; }

void PrintUsage() {
  std::fwrite(kUsage.data(), 1, kUsage.size(), stdout);
  // std::exit flushes stdio, which may still hold the text fwrite took, but destroys no local
  // object of a caller: text kept in a local Output would be lost.
  std::exit(0);
}

void UsageMistake(std::string_view what, std::string_view argument) {
  std::string line = "quindle-inbox: " + std::string(what);
  // A line feed or an escape in the argument becomes '?', which keeps the message on one line;
  // `what` goes out as given.
  if (!argument.empty()) line += " '" + VisibleName(argument) + "'";
  line += "; see quindle-inbox --help\n";
  std::fputs(line.c_str(), stderr);
  std::exit(kExitUsage);
}

void ReportFailure(std::string_view name, std::string_view reason) {
  const std::string line =
      "quindle-inbox: " + VisibleName(name) + ": " + std::string(reason) + "\n";
  std::fputs(line.c_str(), stderr);
}

// The result is dropped here, so a caller whose exit status depends on the output has to call
// Flush itself first.
Output::~Output() { Flush(); }

void Output::Write(std::string_view text) {
  buffer_.append(text);
  // Tested after the append, so the buffer can pass the limit: 65000 bytes kept and 1000 added
  // make one flush of 66000.
  if (buffer_.size() >= kOutputBlock) Flush();
}

bool Output::Flush() {
  std::size_t done = 0;
  // write may take only a part, so each turn goes on from `done`. Once failed_ is set it stays
  // set, and later calls write nothing.
  while (!failed_ && done < buffer_.size()) {
    const ssize_t n = write(STDOUT_FILENO, buffer_.data() + done, buffer_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A result of 0 counts as a failure, since trying again could loop forever.
    if (n <= 0)
      failed_ = true;
    else
      done += static_cast<std::size_t>(n);
  }
  // Cleared after a failure too, or each later Write would add to text that can no longer go out.
  buffer_.clear();
  return !failed_;
}

bool OutputIsTerminal() { return isatty(STDOUT_FILENO) == 1; }
