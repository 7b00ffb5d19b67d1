// File operations on POSIX descriptors, relative to the directory files go to. Each write goes
// straight to the temporary file, so a failure is seen by the check that follows it; the close
// flushes it to the disk before it takes its name.
#include "display/text_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "display/console.h"

namespace {

constexpr int kFullDisk = 101;
constexpr mode_t kInboxFileMode = 0640;  // the inbox's owner and group read; nobody else
constexpr int kMostTakes = 99999;

int in_out_result = 0;
int directory = AT_FDCWD;  // where files go
bool inbox = false;        // never replace an entry there
void (*save_step_hook)(std::string_view) = nullptr;

void Fail(int number) {
  if (in_out_result == 0) in_out_result = number;
}

int WriteError(int error) {
  return error == ENOSPC || error == EFBIG || error == EDQUOT ? kFullDisk : error;
}

void Step(std::string_view step) {
  if (save_step_hook != nullptr) save_step_hook(step);
}

// Copies `text` into `out` (capacity `capacity`) as a C string; false when it does not fit.
bool CopyName(std::string_view text, char* out, std::size_t capacity) {
  if (text.size() >= capacity || text.find('\0') != std::string_view::npos) return false;
  std::memcpy(out, text.data(), text.size());
  out[text.size()] = '\0';
  return true;
}

// The length of the directory part of `name`, its last '/' included; 0 when it has none.
std::size_t DirectoryPart(std::string_view name) {
  const std::size_t slash = name.rfind('/');
  return slash == std::string_view::npos ? 0 : slash + 1;
}

// Makes the file's directory entry last: after a rename, the directory is flushed too.
void FlushDirectoryOf(const char* name) {
  char path[TextFile::kNameCapacity];
  const std::size_t length = DirectoryPart(name);
  if (!CopyName(length == 0 ? std::string_view(".") : std::string_view(name, length), path,
                sizeof path))
    return;
  const int fd = openat(directory, path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);  // some file systems cannot flush a directory; the file itself is already safe
  close(fd);
}

void WriteAll(TextFile& file, const char* data, std::size_t size) {
  if (in_out_result != 0) return;
  if (file.descriptor < 0) return Fail(EBADF);
  while (size > 0) {
    ssize_t n = ::write(file.descriptor, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Fail(WriteError(errno));
    if (n == 0) return Fail(kFullDisk);
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  Step("write");
}

// Gives the closed temporary file the name `target`, never replacing an entry there. Returns 0,
// EEXIST when the name is taken, or the system's error number.
int TakeFreeName(const TextFile& file, const char* target) {
  if (renameat2(directory, file.temporary, directory, target, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system without the no-replace rename: a second link claims the name just as
  // atomically, then the temporary one goes.
  if (linkat(directory, file.temporary, directory, target, 0) != 0) return errno;
  unlinkat(directory, file.temporary, 0);
  return 0;
}

// Gives the closed temporary file its name: the name itself (replacing what is there) outside
// an inbox, the first free derived name in one.
void TakeName(TextFile& file) {
  if (!inbox) {
    if (renameat(directory, file.temporary, directory, file.name) != 0) return Fail(errno);
    file.take = 1;
  } else {
    char target[TextFile::kNameCapacity];
    int error = EEXIST;
    int take = 0;
    while (error == EEXIST && take < kMostTakes) {
      ++take;
      if (DerivedName(file.name, take, target, sizeof target) == 0) return Fail(ENAMETOOLONG);
      error = TakeFreeName(file, target);
    }
    if (error != 0) return Fail(error);
    file.take = take;
  }
  file.temporary[0] = '\0';
  FlushDirectoryOf(file.name);
}

}  // namespace

bool UseInbox(std::string_view path, int& error) {
  char name[TextFile::kNameCapacity];
  if (!CopyName(path, name, sizeof name)) {
    error = ENAMETOOLONG;
    return false;
  }
  int fd = open(name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A drop box that its writers may not list is still usable.
  if (fd < 0 && errno == EACCES) fd = open(name, O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 || faccessat(AT_FDCWD, name, W_OK | X_OK, AT_EACCESS) != 0) {
    error = errno;
    if (fd >= 0) close(fd);
    return false;
  }
  UseCurrentDirectory();
  directory = fd;
  inbox = true;
  return true;
}

bool InInbox() { return inbox; }

void UseCurrentDirectory() {
  if (inbox) close(directory);
  directory = AT_FDCWD;
  inbox = false;
}

void CreateTextFile(TextFile& file, std::string_view name) {
  file = TextFile{};
  if (in_out_result != 0) return;
  const std::size_t directory_length = DirectoryPart(name);
  if (name.size() == directory_length || !CopyName(name, file.name, sizeof file.name))
    return Fail(ENOENT);
  // A directory cannot be replaced by a file: say so now, as creating it would have.
  struct stat found;
  if (!inbox && fstatat(directory, file.name, &found, AT_SYMLINK_NOFOLLOW) == 0 &&
      S_ISDIR(found.st_mode))
    return Fail(EISDIR);
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const int length = snprintf(file.temporary, sizeof file.temporary,
                                "%.*s.quindle-apply-%ld-%u.tmp", static_cast<int>(directory_length),
                                name.data(), static_cast<long>(getpid()), ++counter);
    if (length < 0 || static_cast<std::size_t>(length) >= sizeof file.temporary) {
      errno = ENAMETOOLONG;
      break;
    }
    int fd;
    do {
      fd = openat(directory, file.temporary,
                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
                  inbox ? 0600 : 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0) {
      file.descriptor = fd;
      Step("create");
      return;
    }
    if (errno != EEXIST) break;  // a temporary name left behind: try the next
  }
  const int error = errno;
  file.temporary[0] = '\0';
  Fail(error);
}

void WriteFileText(TextFile& file, std::string_view text) {
  WriteAll(file, text.data(), text.size());
}

void EndFileLine(TextFile& file) { WriteAll(file, "\r\n", 2); }

void CloseTextFile(TextFile& file) {
  if (in_out_result != 0 || file.descriptor < 0) return;
  const int fd = file.descriptor;
  if (fsync(fd) != 0) return Fail(WriteError(errno));
  Step("flush");
  if (inbox && fchmod(fd, kInboxFileMode) != 0) return Fail(errno);
  file.descriptor = -1;
  if (::close(fd) != 0 && errno != EINTR) return Fail(errno);
  Step("close");
  TakeName(file);
}

void DiscardTextFile(TextFile& file) {
  if (file.descriptor >= 0) close(file.descriptor);
  file.descriptor = -1;
  if (file.temporary[0] != '\0') unlinkat(directory, file.temporary, 0);
  file.temporary[0] = '\0';
}

int InOutResult() { return in_out_result; }

void ClearInOutResult() { in_out_result = 0; }

void CheckInOut(TextFile& file, std::string_view place, std::string_view appendix) {
  if (in_out_result == 0) return;
  int number = in_out_result;
  in_out_result = 0;
  DiscardTextFile(file);
  RunTimeError(number, place, appendix);
}

std::size_t DerivedName(std::string_view name, int n, char* out, std::size_t capacity) {
  char number[16] = {};
  int number_length = 0;
  if (n > 1) number_length = snprintf(number, sizeof number, "_%04d", n);
  // The extension is what follows the last '.' of the last part of the name.
  const std::size_t base = DirectoryPart(name);
  std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot < base) dot = name.size();
  const std::size_t length = name.size() + static_cast<std::size_t>(number_length);
  if (length >= capacity) return 0;
  std::memcpy(out, name.data(), dot);
  std::memcpy(out + dot, number, static_cast<std::size_t>(number_length));
  std::memcpy(out + dot + number_length, name.data() + dot, name.size() - dot);
  out[length] = '\0';
  return length;
}

void SetSaveStepHook(void (*hook)(std::string_view step)) { save_step_hook = hook; }
