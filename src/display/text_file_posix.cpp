// The text files' file system on POSIX descriptors: every name relative to the directory files
// go to (the current one, or the inbox's descriptor), the no-replace rename for the inbox.
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "display/text_file_system.h"

namespace file_system {

namespace {

constexpr mode_t kInboxFileMode = 0640;  // the inbox's owner and group read; nobody else

int directory = AT_FDCWD;  // where files go

// A full disk or quota is the full disk's 101; a file size limit (EFBIG) keeps its own number.
int WriteError(int error) { return error == ENOSPC || error == EDQUOT ? kFullDisk : error; }

// Past a file size limit (ulimit -f) the system sends SIGXFSZ, which by default ends the program
// in the middle of the save; ignored, the write fails with EFBIG and the save fails as any other.
void LetWritesFailPastTheSizeLimit() { signal(SIGXFSZ, SIG_IGN); }

int Descriptor(Handle handle) { return static_cast<int>(handle); }

}  // namespace

int OpenInbox(const char* path) {
  int fd = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A drop box that its writers may not list is still usable.
  if (fd < 0 && errno == EACCES) fd = open(path, O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 || faccessat(AT_FDCWD, path, W_OK | X_OK, AT_EACCESS) != 0) {
    const int error = errno;
    if (fd >= 0) close(fd);
    return error;
  }
  CloseInbox();
  directory = fd;
  return 0;
}

void CloseInbox() {
  if (directory != AT_FDCWD) close(directory);
  directory = AT_FDCWD;
}

bool IsDirectory(const char* name) {
  struct stat found;
  return fstatat(directory, name, &found, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(found.st_mode);
}

int CreateNew(const char* name, bool inbox, Handle& handle) {
  LetWritesFailPastTheSizeLimit();
  int fd;
  do {
    fd = openat(directory, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
                inbox ? 0600 : 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno;
  handle = fd;
  return 0;
}

int Write(Handle handle, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(Descriptor(handle), data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return WriteError(errno);
    if (n == 0) return kFullDisk;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return 0;
}

int Flush(Handle handle) { return fsync(Descriptor(handle)) == 0 ? 0 : WriteError(errno); }

int SetInboxPermissions(Handle handle) {
  return fchmod(Descriptor(handle), kInboxFileMode) == 0 ? 0 : errno;
}

int Close(Handle handle) { return ::close(Descriptor(handle)) == 0 || errno == EINTR ? 0 : errno; }

int Replace(const char* from, const char* to) {
  return renameat(directory, from, directory, to) == 0 ? 0 : errno;
}

int TakeIfFree(const char* from, const char* to) {
  if (renameat2(directory, from, directory, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system without the no-replace rename: a second link claims the name just as
  // atomically, then the temporary one goes.
  if (linkat(directory, from, directory, to, 0) != 0) return errno;
  unlinkat(directory, from, 0);
  return 0;
}

void Remove(const char* name) { unlinkat(directory, name, 0); }

void FlushDirectory(const char* path) {
  const int fd = openat(directory, path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);  // some file systems cannot flush a directory; the file itself is already safe
  close(fd);
}

long ProcessNumber() { return static_cast<long>(getpid()); }

}  // namespace file_system
