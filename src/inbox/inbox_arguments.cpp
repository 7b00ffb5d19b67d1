// A small loop over the subcommand's arguments.
#include "inbox/inbox_arguments.h"

#include <algorithm>
#include <cstdio>

// Turns a subcommand's argv into flags and a directory, reads that directory into a listing and
// ends the command with its exit status. The flags are views into argv's own strings, so they last
// only as long as those do. The subcommand writes its output between ReadInboxListing and
// FinishInboxCommand.
bool InboxArguments::Has(std::string_view flag) const {
  return std::find(flags.begin(), flags.end(), flag) != flags.end();
}

InboxArguments ParseInboxArguments(int argc, char** argv,
                                   std::initializer_list<std::string_view> known) {
  InboxArguments arguments;
  bool directory_given = false;
  bool flags_ended = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    // After "--" a name such as "-old" is taken as the directory. A lone "-" is one even before
    // it, as it has no second character.
    if (!flags_ended && argument == "--") {
      flags_ended = true;
    } else if (!flags_ended && (argument == "--help" || argument == "-h")) {
      PrintUsage();
    } else if (!flags_ended && argument.size() > 1 && argument[0] == '-') {
      if (std::find(known.begin(), known.end(), argument) == known.end())
        UsageMistake(std::string(argv[0]) + ": unknown option", argument);
      if (!arguments.Has(argument)) arguments.flags.push_back(argument);
    } else if (directory_given) {
      UsageMistake(std::string(argv[0]) + ": one directory only, not also", argument);
    } else {
      if (argument.empty()) UsageMistake(std::string(argv[0]) + ": an empty directory name", "");
      arguments.directory = argument;
      directory_given = true;
    }
  }
  return arguments;
}

bool ReadInboxListing(const std::string& directory, InboxListing& listing) {
  std::string error;
  if (ReadInboxDirectory(directory, listing, error)) return true;
  ReportFailure(directory, "cannot be read: " + error);
  return false;
}

int FinishInboxCommand(Output& out, const InboxListing& listing) {
  // Flushed before the failures are named, so that the output comes first where both streams share
  // a terminal.
  const bool written = out.Flush();
  for (const std::string& failure : listing.errors)
    std::fputs(("quindle-inbox: " + failure + "\n").c_str(), stderr);
  if (!written) std::fputs("quindle-inbox: the output could not be written\n", stderr);
  return written && listing.errors.empty() ? 0 : kExitSomeFailed;
}
