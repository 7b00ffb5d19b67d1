// quindle-inbox export: every application of the inbox as CSV rows or one JSON array, oldest
// first, on standard output.
#include <string>

#include "inbox/commands.h"
#include "inbox/export_formats.h"
#include "inbox/inbox_arguments.h"

int RunExport(int argc, char** argv) {
  const InboxArguments arguments = ParseInboxArguments(argc, argv, {"--csv", "--json"});
  const bool csv = arguments.Has("--csv");
  if (csv == arguments.Has("--json")) UsageMistake("export needs one of --csv and --json", "");
  InboxListing listing;
  if (!ReadInboxListing(arguments.directory, listing)) return kExitSomeFailed;
  Output out;
  std::string text;
  if (csv) {
    AppendCsvHeader(text);
    for (const InboxApplication& app : listing.applications) {
      AppendCsvRow(text, app);
      if (text.size() >= 1 << 16) {
        out << text;
        text.clear();
      }
    }
  } else {
    AppendJsonArray(text, listing.applications);
  }
  out << text;
  return FinishInboxCommand(out, listing);
}
