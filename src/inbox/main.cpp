// quindle-inbox's entry point: --help, --version, or the subcommand named first.
#include <cstdio>
#include <string_view>

#include "inbox/command_line.h"
#include "inbox/commands.h"
#include "inbox/mail.h"
#include "inbox/watch.h"

#ifndef QUINDLE_VERSION
#error "the build passes the version as QUINDLE_VERSION"
#endif

namespace {

// Answers help and version itself, hands a known subcommand to its function through one table, and
// treats a missing or unknown word as a usage mistake.
struct Subcommand {
  std::string_view name;
  int (*run)(int argc, char** argv);
};
constexpr Subcommand kSubcommands[] = {
    {"list", RunList},   {"show", RunShow}, {"export", RunExport},
    {"watch", RunWatch}, {"mail", RunMail},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) UsageMistake("a command is missing: list, show, export, watch or mail", "");
  const std::string_view first = argv[1];
  if (first == "--help" || first == "-h") PrintUsage();
  if (first == "--version") {
    std::fputs("quindle-inbox " QUINDLE_VERSION "\n", stdout);
    return 0;
  }
  // The arguments are shifted by one, so the subcommand finds its own name in argv[0], where
  // ParseInboxArguments takes it for its messages, and its first argument at 1.
  for (const Subcommand& subcommand : kSubcommands)
    if (first == subcommand.name) return subcommand.run(argc - 1, argv + 1);
  UsageMistake(first.starts_with('-') ? "unknown option" : "unknown command", first);
}
