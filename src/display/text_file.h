// Text files in the current directory: create (or empty), write, end a line with 13, 10, close,
// and the input/output check that turns a failure since the previous check into a runtime error.
// After a failure the following operations do nothing until the check.
#pragma once

#include <string_view>

struct TextFile {
  int descriptor = -1;
};

void CreateTextFile(TextFile& file, std::string_view name);
void WriteFileText(TextFile& file, std::string_view text);
void EndFileLine(TextFile& file);
void CloseTextFile(TextFile& file);

// The error number of the first failure since the last check, 0 if none: the operating system's
// error number, or 101 for a write that did not complete (a full disk).
int InOutResult();

// Ends the program through RunTimeError (with `appendix` after the report) when a file operation
// has failed since the previous check.
void CheckInOut(std::string_view place, std::string_view appendix = {});
