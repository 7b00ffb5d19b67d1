// quindle-inbox show: each file as UTF-8 text, an empty line between files; --raw its bytes as
// they are.
#include <string>
#include <vector>

#include "inbox/application_reader.h"
#include "inbox/command_line.h"
#include "inbox/commands.h"

// Sorts all the arguments before reading any file, so a usage mistake ends the run with nothing
// shown. A file that cannot be read is reported and skipped; the rest are still written, and the
// exit status tells of it.
int RunShow(int argc, char** argv) {
  bool raw = false;
  bool flags_ended = false;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    // After the first "--" even "--raw" is a file name.
    if (!flags_ended && argument == "--")
      flags_ended = true;
    else if (!flags_ended && (argument == "--help" || argument == "-h"))
      PrintUsage();
    else if (!flags_ended && argument == "--raw")
      raw = true;
    else if (!flags_ended && argument.size() > 1 && argument[0] == '-')
      UsageMistake("show: unknown option", argument);
    else
      files.emplace_back(argument);
  }
  if (files.empty()) UsageMistake("show needs a file", "");
  Output out;
  bool failed = false;
  bool first = true;
  for (const std::string& file : files) {
    std::string bytes;
    FileTime modified;
    std::string error;
    if (!ReadApplicationBytes(file, bytes, modified, error)) {
      // Sends out the earlier files' text before the failure is reported.
      out.Flush();
      ReportFailure(file, error);
      failed = true;
      continue;
    }
    if (raw) {
      out << bytes;
      continue;
    }
    // A failed read never clears `first`, so no empty line leads the output.
    if (!first) out << "\n";
    first = false;
    out << ShowText(bytes);
  }
  if (!out.Flush()) {
    ReportFailure("standard output", "cannot be written");
    failed = true;
  }
  return failed ? kExitSomeFailed : 0;
}
