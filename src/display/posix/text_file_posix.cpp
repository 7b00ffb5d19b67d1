// The text files' file system on POSIX descriptors: every name relative to the directory files
// go to (the current one, or the inbox's descriptor), the no-replace rename for the inbox.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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
                inbox ? kInboxFileMode : 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno;
  // The umask may have taken the group's read away.
  if (inbox && fchmod(fd, kInboxFileMode) != 0) {
    const int error = errno;
    close(fd);
    unlinkat(directory, name, 0);
    return error;
  }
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

bool ProcessRuns(long number) {
  if (number <= 0 || number != static_cast<pid_t>(number)) return true;
  return kill(static_cast<pid_t>(number), 0) == 0 || errno != ESRCH;
}

void ListNames(const char* prefix, const char* suffix,
               void (*found)(const char* name, void* context), void* context) {
  const int fd = openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  DIR* listing = fdopendir(fd);
  if (listing == nullptr) {
    close(fd);
    return;
  }
  const std::size_t prefix_length = std::strlen(prefix);
  const std::size_t suffix_length = std::strlen(suffix);
  while (const struct dirent* entry = readdir(listing)) {
    const std::size_t length = std::strlen(entry->d_name);
    if (length >= prefix_length + suffix_length &&
        std::strncmp(entry->d_name, prefix, prefix_length) == 0 &&
        std::strcmp(entry->d_name + length - suffix_length, suffix) == 0)
      found(entry->d_name, context);
  }
  closedir(listing);
}

int OpenExisting(const char* name, Handle& handle) {
  const int fd = openat(directory, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return errno;
  struct stat found;
  if (fstat(fd, &found) != 0 || !S_ISREG(found.st_mode)) {
    close(fd);
    return EINVAL;
  }
  handle = fd;
  return 0;
}

long Read(Handle handle, char* buffer, std::size_t size) {
  ssize_t n;
  do {
    n = ::read(Descriptor(handle), buffer, size);
  } while (n < 0 && errno == EINTR);
  return static_cast<long>(n);
}

}  // namespace file_system
