// The program's own table, since a C library's texts follow its own numbers: in Windows' C
// library 36 is EDEADLK ("Resource deadlock avoided"), not Linux's ENAMETOOLONG. On Linux a
// number the table does not hold takes the C library's text.
#include "display/error_text.h"

#include <cstring>

#include "display/text_file_system.h"

namespace {

struct Entry {
  int number;
  const char* text;
};

// Every number the Windows file services give (windows_errors.cpp, windows/text_file_windows.cpp),
// and those the POSIX ones may give for a directory or a file that cannot be used.
constexpr Entry kLinuxTexts[] = {
    {1, "Operation not permitted"},
    {2, "No such file or directory"},
    {5, "Input/output error"},
    {9, "Bad file descriptor"},
    {12, "Cannot allocate memory"},
    {13, "Permission denied"},
    {17, "File exists"},
    {20, "Not a directory"},
    {21, "Is a directory"},
    {22, "Invalid argument"},
    {23, "Too many open files in system"},
    {24, "Too many open files"},
    {27, "File too large"},
    {30, "Read-only file system"},
    {31, "Too many links"},
    {36, "File name too long"},
    {40, "Too many levels of symbolic links"},
    {104, "Connection reset by peer"},
    {110, "Connection timed out"},
    {113, "No route to host"},
};

}  // namespace

std::string ErrorText(int number) {
  if (number == file_system::kFullDisk) return "No space left on device";
  for (const Entry& entry : kLinuxTexts)
    if (entry.number == number) return entry.text;
#ifdef _WIN32
  return "Unknown error " + std::to_string(number);
#else
  return std::strerror(number);
#endif
}
