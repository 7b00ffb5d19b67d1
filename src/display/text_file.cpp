// File operations on POSIX descriptors. Each write goes straight to the file, so a failure is
// seen by the check that follows it.
#include "display/text_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "display/console.h"

namespace {

int in_out_result = 0;

void Fail(int number) {
  if (in_out_result == 0) in_out_result = number;
}

void WriteAll(TextFile& file, const char* data, std::size_t size) {
  if (in_out_result != 0) return;
  if (file.descriptor < 0) return Fail(EBADF);
  while (size > 0) {
    ssize_t n = ::write(file.descriptor, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Fail(errno == ENOSPC || errno == EFBIG || errno == EDQUOT ? 101 : errno);
    if (n == 0) return Fail(101);
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

}  // namespace

void CreateTextFile(TextFile& file, std::string_view name) {
  if (in_out_result != 0) return;
  char path[256];
  if (name.empty() || name.size() >= sizeof path || name.find('\0') != std::string_view::npos)
    return Fail(ENOENT);
  std::memcpy(path, name.data(), name.size());
  path[name.size()] = '\0';
  int fd;
  do {
    fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return Fail(errno);
  file.descriptor = fd;
}

void WriteFileText(TextFile& file, std::string_view text) {
  WriteAll(file, text.data(), text.size());
}

void EndFileLine(TextFile& file) { WriteAll(file, "\r\n", 2); }

void CloseTextFile(TextFile& file) {
  if (file.descriptor < 0) return;
  int fd = file.descriptor;
  file.descriptor = -1;
  if (::close(fd) != 0 && errno != EINTR) Fail(errno);
}

int InOutResult() { return in_out_result; }

void CheckInOut(std::string_view place, std::string_view appendix) {
  if (in_out_result == 0) return;
  int number = in_out_result;
  in_out_result = 0;
  RunTimeError(number, place, appendix);
}
