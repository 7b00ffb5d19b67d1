// The texts of the error numbers the file services report: Linux's texts for Linux's numbers on
// every system (the Windows build reports Linux's numbers too), and 101 as the full disk.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "display/error_text.h"
#include "display/text_file_system.h"

namespace {

TEST(ErrorText, TheNumbersTheFileServicesReportReadTheSameOnEverySystem) {
  struct Case {
    int number;
    const char* text;
  };
  // Every number the Windows file services give; in Windows' C library 36 would read
  // "Resource deadlock avoided".
  const Case cases[] = {
      {2, "No such file or directory"},
      {5, "Input/output error"},
      {9, "Bad file descriptor"},
      {13, "Permission denied"},
      {17, "File exists"},
      {20, "Not a directory"},
      {21, "Is a directory"},
      {22, "Invalid argument"},
      {24, "Too many open files"},
      {27, "File too large"},
      {30, "Read-only file system"},
      {36, "File name too long"},
      {104, "Connection reset by peer"},
      {110, "Connection timed out"},
      {113, "No route to host"},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorText(c.number), c.text) << c.number;
  EXPECT_EQ(ErrorText(file_system::kFullDisk), "No space left on device");
}

#ifdef __linux__
// The table is Linux's own: every number but the full disk reads as the C library has it.
TEST(ErrorText, OnLinuxEveryNumberReadsAsTheCLibraryHasIt) {
  for (int number = 1; number < 134; ++number) {
    if (number == file_system::kFullDisk) continue;
    // Kept before ErrorText runs: the C library may free the text of its last call.
    const std::string expected = std::strerror(number);
    EXPECT_EQ(ErrorText(number), expected) << number;
  }
}
#endif

}  // namespace
