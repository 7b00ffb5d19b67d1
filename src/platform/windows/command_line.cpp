// CommandLineToArgvW splits the command line by the same rules as the C runtime does for main.
#include "platform/windows/command_line.h"

// shellapi.h needs windows.h before it.
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "platform/windows/console_modes.h"

namespace {

std::string Utf8(const wchar_t* wide) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  // The length of -1 makes the size count the terminating null: "жук" gives 7, for a string of 6
  // bytes. An empty argument gives 1 and a failed conversion 0, and both become an empty string.
  if (size <= 1) return {};
  std::string text(static_cast<std::size_t>(size - 1), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), size, nullptr, nullptr);
  return text;
}

}  // namespace

char** Utf8Arguments(int& argc, char** argv) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  // `argc` is still untouched here, so it keeps matching the `argv` given back.
  if (wide == nullptr) return argv;
  static std::vector<std::string> arguments;
  static std::vector<char*> pointers;
  for (int i = 0; i < count; ++i) arguments.push_back(Utf8(wide[i]));
  LocalFree(wide);
  // Pointers are taken only once every string is in place: a growing vector moves its strings, and
  // a short one's characters can move with it.
  for (std::string& argument : arguments) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  argc = count;
  return pointers.data();
}

void WriteStandardError(std::string_view text) {
  const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode;
  if (!GetConsoleMode(error, &mode)) {
    WriteAllTo(error, text);
    return;
  }
  wchar_t wide[1024];
  while (!text.empty()) {
    // Whole characters only: a chunk never ends inside one.
    std::size_t take = std::min<std::size_t>(text.size(), 512);
    // With a two-byte character at 511 and 512, text[512] is a continuation byte, so `take` drops
    // to 511 and the character opens the next chunk.
    while (take < text.size() && take > 0 &&
           (static_cast<unsigned char>(text[take]) & 0xC0) == 0x80)
      --take;
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(take), wide,
                                           static_cast<int>(std::size(wide)));
    DWORD written;
    if (length > 0) WriteConsoleW(error, wide, static_cast<DWORD>(length), &written, nullptr);
    text.remove_prefix(take);
  }
}
