// A small hand-written loop over argv: long options, each value either the next argument or
// after '=' in the same one.
#include "shell/options.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifndef QUINDLE_VERSION
#error "the build passes the version as QUINDLE_VERSION"
#endif

namespace {

constexpr long kMostIdleSeconds = 1000000;

// What differs on Windows: a console window in place of a terminal, its close in place of a
// hang-up, Ctrl-Break beside Ctrl-C, no signals (no Ctrl-Z that stops the program), and "/?" for
// --help, as Windows' own commands take it.
#ifdef _WIN32
#define QUINDLE_SCREEN "console window"
#define QUINDLE_SYSTEM_KEYS "  Ctrl-Break  as Ctrl-C\n"
#define QUINDLE_NO_SCREEN "no console to run in"
constexpr bool kSlashHelp = true;
#define QUINDLE_ENDED_FROM_OUTSIDE                                  \
  "  129  the console window was closed (or the user logged off)\n" \
  "  255  Ctrl-C or Ctrl-Break\n"
#define QUINDLE_TERMINAL_OPTIONS ""
#define QUINDLE_TERMINAL_USAGE ""
#else
#define QUINDLE_SCREEN "terminal"
#define QUINDLE_SYSTEM_KEYS                                                     \
  "  Ctrl-Z  stops the program where a shell with job control started it, as\n" \
  "          SIGTSTP does (fg brings it back); not with --inbox\n"
#define QUINDLE_NO_SCREEN "no terminal to run in"
constexpr bool kSlashHelp = false;
#define QUINDLE_ENDED_FROM_OUTSIDE                                                  \
  "  129  the terminal hung up; 130, 131, 143: ended by SIGINT, SIGQUIT, SIGTERM\n" \
  "  255  Ctrl-C\n"
#define QUINDLE_TERMINAL_OPTIONS                                                     \
  "  --cp437                 the terminal speaks code page 437 (as a BBS caller's\n" \
  "                          does; the default where TERM is ansi, ansi-bbs,\n"      \
  "                          pcansi or syncterm): CP437 bytes and ANSI.SYS's 16\n"   \
  "                          colours\n"                                              \
  "  --keys                  show the bytes each key sends and the DOS key they\n"   \
  "                          are read as, until Escape twice or Ctrl-C: how to\n"    \
  "                          check a terminal, and what a report of a key shows\n"
#define QUINDLE_TERMINAL_USAGE " [--cp437]"
#endif

// At most 79 columns a line: it is read in the 80-column terminal the program needs. (Laid out
// by hand, a line of the text a line here.)
// clang-format off
constexpr std::string_view kUsage =
    "usage: quindle-apply [--inbox DIR] [--idle-timeout SECONDS]" QUINDLE_TERMINAL_USAGE "\n"
#ifndef _WIN32
    "       quindle-apply --keys [--cp437]\n"
#endif
    "       quindle-apply --help | --version\n"
    "\n"
    "The application form of the art group quindle, in an 80x25 (or larger)\n"
    QUINDLE_SCREEN ": pick \"apply as an artist\", \"apply as a coder\" or \"apply for a\n"
    "distro\", answer the questions, and the answers are saved as a code page 437\n"
    "text file: XX-art.app, XX-coder.app (XX the abbreviation you give) or\n"
    "distro.app, in the current directory, replacing a file of that name. Escape on\n"
    "the menu ends the program and leaves the picture that says where to send it.\n"
    "\n"
    "options:\n"
    "  --inbox DIR             save in DIR and never replace a file there: when the\n"
    "                          name is taken the next free one is used\n"
    "                          (XX-art_0002.app, ...); a session that ends early\n"
    "                          keeps what was answered (XX-art-partial.app)\n"
    "  --idle-timeout SECONDS  end the session when no key comes for that long\n"
    QUINDLE_TERMINAL_OPTIONS
    "  -h, --help              show this text\n"
    "  --version               show the version\n"
    "\n"
    "keys:\n"
    "  menu    Up/Down (or 8/2, H/P), Enter to apply, Escape to leave\n"
    "  fields  typing inserts (Insert: overwrite), Backspace, Delete, Left/Right,\n"
    "          Home/End, Ctrl-Left/Ctrl-Right by words, Escape clears,\n"
    "          Enter/Tab/Shift-Tab/Ctrl-O go on; ages and years take digits only,\n"
    "          dates and phone numbers no letters (other characters are dropped)\n"
    "  Ctrl-C  ends the program at once: a form runs to its last question, with no\n"
    "          way back to the menu before it (with --inbox, what was typed is kept)\n"
    QUINDLE_SYSTEM_KEYS
    "\n"
    "exit status:\n"
    "  0    left from the menu\n"
    "  1    " QUINDLE_NO_SCREEN ", or an inbox that cannot be used\n"
    "  2    a mistake on the command line\n"
    "  101  the disk was full while saving (other numbers: the system's error while\n"
    "       saving); the application's text follows the report on standard error\n"
    "  124  the idle timeout ran out\n"
    QUINDLE_ENDED_FROM_OUTSIDE;
// clang-format on

void Print(std::FILE* to, std::string_view text) { std::fwrite(text.data(), 1, text.size(), to); }

// Callers rely on this not returning: IdleSeconds and the value lambda have no fallback result
// after calling it.
[[noreturn]] void Mistake(const char* what, const char* argument) {
  std::fprintf(stderr, "quindle-apply: %s '%s'; see quindle-apply --help\n", what, argument);
  std::exit(kExitUsage);
}

long IdleSeconds(const char* text) {
  char* end = nullptr;
  // strtol sets errno on overflow but does not clear it on success, so an older error would
  // otherwise reject a good number.
  errno = 0;
  const long seconds = std::strtol(text, &end, 10);
  // "abc" or an empty text leaves `end` at the start, "10s" leaves it on the 's', a number too
  // large for long sets errno, and "0" or "-5" fails the range. Leading blanks and a plus sign
  // pass, since strtol skips them.
  if (end == text || *end != '\0' || errno != 0 || seconds < 1 || seconds > kMostIdleSeconds)
    Mistake("--idle-timeout needs a whole number of seconds from 1 to 1000000, not", text);
  return seconds;
}

// An argument as written: the option's name, and the value after '=' if one is given there.
struct Argument {
  const char* text;
  std::string_view name;
  const char* value;  // after '=', or null
};

Argument Split(const char* text) {
  const char* equals = std::strchr(text, '=');
  if (equals == nullptr) return {text, text, nullptr};
  return {text, std::string_view(text, static_cast<std::size_t>(equals - text)), equals + 1};
}

void NoValue(const Argument& argument) {
  if (argument.value != nullptr) Mistake("no value is taken by", argument.text);
}

bool IsHelp(std::string_view name) {
  return name == "--help" || name == "-h" || (kSlashHelp && name == "/?");
}

// --help and --version: the text on standard output, and the program ends.
[[noreturn]] void Show(const Argument& argument, std::string_view text) {
  NoValue(argument);
  Print(stdout, text);
  std::exit(0);
}

// --keys and --cp437, which speak of a terminal's bytes.
void SetTerminalFlag(const Argument& argument, Options& options) {
  NoValue(argument);
#ifdef _WIN32
  // The console gives the program key events, not a terminal's bytes or code page.
  Mistake("the Windows console sends key events, not a terminal's bytes, and takes no",
          argument.text);
#endif
  (argument.name == "--keys" ? options.keys : options.cp437) = true;
}

// An argument the program does not know: an option, or one ("-" too) where none is taken.
[[noreturn]] void Unknown(const char* argument) {
  if (argument[0] == '-' && argument[1] != '\0') Mistake("unknown option", argument);
  Mistake("unexpected argument", argument);
}

// --keys shows keys and saves nothing: the options of a session are mistakes beside it.
void CheckKeysAlone(const Options& options) {
  if (options.keys && (!options.inbox.empty() || options.idle_timeout_seconds != 0))
    Mistake("--keys shows keys and saves nothing; it takes only --cp437 beside it, not",
            options.inbox.empty() ? "--idle-timeout" : "--inbox");
}

}  // namespace

std::string_view UsageText() { return kUsage; }

Options ParseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const Argument argument = Split(argv[i]);
    // The value of an option that takes one: after '=', or the next argument.
    auto value = [&]() -> const char* {
      if (argument.value != nullptr) return argument.value;
      if (i + 1 >= argc) Mistake("a value is missing after", argument.text);
      return argv[++i];
    };
    if (IsHelp(argument.name)) {
      Show(argument, kUsage);
    } else if (argument.name == "--version") {
      Show(argument, "quindle-apply " QUINDLE_VERSION "\n");
    } else if (argument.name == "--inbox") {
      options.inbox = value();
      if (options.inbox.empty()) Mistake("--inbox needs a directory, not", "");
    } else if (argument.name == "--idle-timeout") {
      options.idle_timeout_seconds = IdleSeconds(value());
    } else if (argument.name == "--keys" || argument.name == "--cp437") {
      SetTerminalFlag(argument, options);
    } else {
      Unknown(argument.text);
    }
  }
  CheckKeysAlone(options);
  return options;
}
