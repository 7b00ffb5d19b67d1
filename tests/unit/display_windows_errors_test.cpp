// Windows' error numbers, given directly as Microsoft documents them, and what a failed save or
// inbox then reports: Linux's number for the same failure and its text. Those wine cannot make
// happen (a name too long, a read-only volume, a share that cannot be reached) are shown here
// alone; the end-to-end tests under wine see the others.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "display/error_text.h"
#include "display/text_file_system.h"
#include "display/windows_errors.h"

namespace {

TEST(WindowsErrors, EachDocumentedNumberReportsAsLinuxReportsTheSameFailure) {
  struct Case {
    std::uint32_t windows;  // as documented
    int linux_number;
    const char* text;
  };
  const Case cases[] = {
      {2, 2, "No such file or directory"},     // ERROR_FILE_NOT_FOUND
      {3, 2, "No such file or directory"},     // ERROR_PATH_NOT_FOUND
      {15, 2, "No such file or directory"},    // ERROR_INVALID_DRIVE
      {67, 2, "No such file or directory"},    // ERROR_BAD_NET_NAME: no such share
      {161, 2, "No such file or directory"},   // ERROR_BAD_PATHNAME
      {5, 13, "Permission denied"},            // ERROR_ACCESS_DENIED
      {32, 13, "Permission denied"},           // ERROR_SHARING_VIOLATION
      {33, 13, "Permission denied"},           // ERROR_LOCK_VIOLATION
      {65, 13, "Permission denied"},           // ERROR_NETWORK_ACCESS_DENIED
      {80, 17, "File exists"},                 // ERROR_FILE_EXISTS
      {183, 17, "File exists"},                // ERROR_ALREADY_EXISTS
      {267, 20, "Not a directory"},            // ERROR_DIRECTORY
      {123, 22, "Invalid argument"},           // ERROR_INVALID_NAME
      {111, 36, "File name too long"},         // ERROR_BUFFER_OVERFLOW
      {206, 36, "File name too long"},         // ERROR_FILENAME_EXCED_RANGE
      {39, 101, "No space left on device"},    // ERROR_HANDLE_DISK_FULL
      {112, 101, "No space left on device"},   // ERROR_DISK_FULL
      {1295, 101, "No space left on device"},  // ERROR_DISK_QUOTA_EXCEEDED
      {223, 27, "File too large"},             // ERROR_FILE_TOO_LARGE
      {19, 30, "Read-only file system"},       // ERROR_WRITE_PROTECT
      {51, 113, "No route to host"},           // ERROR_REM_NOT_LIST
      {53, 113, "No route to host"},           // ERROR_BAD_NETPATH
      {1203, 113, "No route to host"},         // ERROR_NO_NET_OR_BAD_PATH
      {1231, 113, "No route to host"},         // ERROR_NETWORK_UNREACHABLE
      {1232, 113, "No route to host"},         // ERROR_HOST_UNREACHABLE
      {64, 104, "Connection reset by peer"},   // ERROR_NETNAME_DELETED
      {121, 110, "Connection timed out"},      // ERROR_SEM_TIMEOUT
      {4, 24, "Too many open files"},          // ERROR_TOO_MANY_OPEN_FILES
      {6, 9, "Bad file descriptor"},           // ERROR_INVALID_HANDLE
      {66, 5, "Input/output error"},           // ERROR_BAD_DEV_TYPE (wine's for a share)
      {0xFFFFFFFF, 5, "Input/output error"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LinuxErrorNumber(c.windows), c.linux_number) << c.windows;
    EXPECT_EQ(ErrorText(LinuxErrorNumber(c.windows)), c.text) << c.windows;
  }
}

// Every number Windows has reads as a text of the program's own table, never as an unknown
// error, and only a full disk or quota is the DOS program's 101 (Linux's own 101, a network that
// cannot be reached, would read as a full disk).
TEST(WindowsErrors, EveryNumberHasATextAndOnlyAFullDiskIs101) {
  for (std::uint32_t error = 0; error < 16000; ++error) {
    const int number = LinuxErrorNumber(error);
    EXPECT_EQ(ErrorText(number).find("Unknown error"), std::string::npos) << error;
    if (number == file_system::kFullDisk) {
      EXPECT_TRUE(error == 39 || error == 112 || error == 1295) << error;
    }
  }
}

}  // namespace
