// quindle-inbox list: one line an application, oldest first; aligned columns under a header on
// a terminal, tab-separated fields without one for a script; --json the export's array.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "inbox/command_line.h"
#include "inbox/commands.h"
#include "inbox/export_formats.h"
#include "inbox/inbox_arguments.h"

namespace {

constexpr std::size_t kColumns = 6;
using Row = std::array<std::string, kColumns>;

Row RowOf(const InboxApplication& app) {
  return {ReceivedMinute(app.received),      std::string(KindName(app.kind)),
          app.partial ? "partial" : "whole", std::string(ApplicantName(app)),
          std::string(Abbreviation(app)),    VisibleName(app.file)};
}

// The characters of UTF-8 text, each one column wide in a terminal as code page 437's are.
std::size_t Width(std::string_view text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

void WriteColumns(Output& out, const std::vector<Row>& rows) {
  std::array<std::size_t, kColumns> widths{};
  for (const Row& row : rows)
    for (std::size_t i = 0; i < kColumns; ++i) widths[i] = std::max(widths[i], Width(row[i]));
  std::string line;
  for (const Row& row : rows) {
    line.clear();
    for (std::size_t i = 0; i < kColumns; ++i) {
      line += row[i];
      if (i + 1 < kColumns) line.append(widths[i] - Width(row[i]) + 2, ' ');
    }
    out << line << "\n";
  }
}

}  // namespace

int RunList(int argc, char** argv) {
  const InboxArguments arguments = ParseInboxArguments(argc, argv, {"--json"});
  InboxListing listing;
  if (!ReadInboxListing(arguments.directory, listing)) return kExitSomeFailed;
  Output out;
  std::string text;
  if (arguments.Has("--json")) {
    AppendJsonArray(text, listing.applications);
    out << text;
  } else if (OutputIsTerminal()) {
    std::vector<Row> rows = {{"RECEIVED", "KIND", "STATE", "NAME", "ABBR", "FILE"}};
    for (const InboxApplication& app : listing.applications) rows.push_back(RowOf(app));
    WriteColumns(out, rows);
  } else {
    for (const InboxApplication& app : listing.applications) {
      const Row row = RowOf(app);
      text.clear();
      for (std::size_t i = 0; i < kColumns; ++i) {
        text += row[i];
        text += i + 1 < kColumns ? '\t' : '\n';
      }
      out << text;
    }
  }
  return FinishInboxCommand(out, listing);
}
