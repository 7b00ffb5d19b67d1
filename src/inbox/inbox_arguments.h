// The arguments of list and export: flags from a fixed set, then at most one directory (the
// current one when none is given); and their end: the failures named, the status.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "inbox/application_reader.h"
#include "inbox/command_line.h"

struct InboxArguments {
  std::vector<std::string_view> flags;  // those given, each once
  std::string directory = ".";
  bool Has(std::string_view flag) const;
};

// argv[0] is the subcommand. A flag not in `known`, or a second directory, is a usage mistake
// (status 2); "--" ends the flags.
InboxArguments ParseInboxArguments(int argc, char** argv,
                                   std::initializer_list<std::string_view> known);

// The applications of `directory`; false, with the reason on standard error, when the
// directory cannot be read.
bool ReadInboxListing(const std::string& directory, InboxListing& listing);

// Flushes the output and names on standard error each file that was no application; the
// status: 0, or 1 when a file failed or the output could not be written.
int FinishInboxCommand(Output& out, const InboxListing& listing);
