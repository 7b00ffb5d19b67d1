// The state file of `watch` on the file system.
#include "inbox/state_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// Remembers which file names were announced and under which identity, in a log that Open replays
// into a map. Record and Forget append one line each and sync it, while Keep writes the log anew
// from the map and renames it into place. The lock belongs to the opened file and not to its path,
// so Keep has to open and lock again after the rename. The last two functions choose a default
// path for a directory and stamp a file.
std::string SystemError(const std::string& what) { return what + ": " + std::strerror(errno); }

// Makes the folders above `path` that are missing, each with mode 0700.
bool MakeParents(const std::string& path, std::string& error) {
  // Starting at 1 skips the leading slash, which would give an empty folder name. "/a/b/c" makes
  // "/a" and "/a/b" and leaves "c" to open.
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    const std::string folder = path.substr(0, slash);
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
      error = SystemError(folder);
      return false;
    }
  }
  return true;
}

bool WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t written = write(fd, text.data() + done, text.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    done += static_cast<std::size_t>(written);
  }
  return true;
}

// The identity comes first because Open splits at the first space: a name may hold spaces, an
// identity may not.
std::string Line(const std::string& name, const std::string& identity) {
  return identity + ' ' + name + '\n';
}

}  // namespace

StateFile::~StateFile() {
  if (fd_ >= 0) close(fd_);
}

bool StateFile::OpenLocked(std::string& error) {
  const int fd = open(path_.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = SystemError(path_);
    return false;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    error = errno == EWOULDBLOCK ? path_ + ": another watch is using this state file"
                                 : SystemError(path_);
    close(fd);
    return false;
  }
  // The earlier descriptor goes only after the new one is locked, so a failure above leaves the
  // old file open and its lock held.
  if (fd_ >= 0) close(fd_);
  fd_ = fd;
  return true;
}

bool StateFile::Open(const std::string& path, std::string& error) {
  path_ = path;
  if (!MakeParents(path, error) || !OpenLocked(error)) return false;
  std::string text;
  char buffer[65536];
  ssize_t got;
  // Reading at the offset text.size() needs no file position and continues correctly after a short
  // read.
  while ((got = pread(fd_, buffer, sizeof buffer, static_cast<off_t>(text.size()))) > 0) {
    text.append(buffer, static_cast<std::size_t>(got));
  }
  if (got < 0) {
    error = SystemError(path_);
    return false;
  }
  // A line cut short by a crash while it was written has no line end: it never counted.
  for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
       start = end + 1) {
    const std::string line = text.substr(start, end - start);
    const std::size_t space = line.find(' ');
    if (space == std::string::npos || space == 0 || space + 1 == line.size()) continue;
    // Later lines win: "5 a" then "7 a" leaves identity 7 for "a", and a following "- a" removes
    // it.
    if (line.compare(0, space, "-") == 0) {
      announced_.erase(line.substr(space + 1));
    } else {
      announced_[line.substr(space + 1)] = line.substr(0, space);
    }
  }
  return true;
}

bool StateFile::Announced(const std::string& name, const std::string& identity) const {
  const auto found = announced_.find(name);
  return found != announced_.end() && found->second == identity;
}

bool StateFile::Record(const std::string& name, const std::string& identity, std::string& error) {
  if (!WriteAll(fd_, Line(name, identity)) || fdatasync(fd_) != 0) {
    error = SystemError(path_);
    return false;
  }
  // Set only once the line is synced, so the map does not claim an announcement that a restart
  // would not find.
  announced_[name] = identity;
  return true;
}

bool StateFile::Forget(const std::string& name, std::string& error) {
  // A name not in the map needs no removal line, so repeated calls do not lengthen the log.
  if (announced_.erase(name) == 0) return true;
  if (!WriteAll(fd_, Line(name, "-")) || fdatasync(fd_) != 0) {
    error = SystemError(path_);
    return false;
  }
  return true;
}

bool StateFile::Keep(
    const std::function<bool(const std::string& name, const std::string& identity)>& keep,
    std::string& error) {
  std::erase_if(announced_, [&](const auto& entry) { return !keep(entry.first, entry.second); });
  std::string text;
  for (const auto& [name, identity] : announced_) text += Line(name, identity);
  const std::string temporary = path_ + ".new";
  const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  // Synced before the rename, or a crash could leave the new name on a file whose contents never
  // reached the disk.
  bool written = fd >= 0 && WriteAll(fd, text) && fsync(fd) == 0;
  if (fd >= 0) written = close(fd) == 0 && written;
  if (!written || rename(temporary.c_str(), path_.c_str()) != 0) {
    error = SystemError(temporary);
    unlink(temporary.c_str());
    return false;
  }
  // The path now names the new file, while fd_ still holds the replaced one; without this, later
  // lines would go to a file that has no name.
  return OpenLocked(error);
}

std::string DefaultStatePath(const std::string& directory, std::string& error) {
  char* real = realpath(directory.c_str(), nullptr);
  if (real == nullptr) {
    error = SystemError(directory);
    return {};
  }
  const std::string path = real;
  free(real);
  std::string base;
  const char* state_home = std::getenv("XDG_STATE_HOME");
  const char* home = std::getenv("HOME");
  // A relative path is passed over as if the variable were not set.
  if (state_home != nullptr && state_home[0] == '/') {
    base = state_home;
  } else if (home != nullptr && home[0] == '/') {
    base = std::string(home) + "/.local/state";
  } else {
    error = "neither XDG_STATE_HOME nor HOME is set: give --state FILE";
    return {};
  }
  // Hashing the resolved path keeps directories with the same last name apart: "/a/inbox" and
  // "/b/inbox" both begin with "inbox-" but end in different digits.
  std::uint64_t hash = 14695981039346656037u;  // FNV-1a
  for (const unsigned char byte : path) hash = (hash ^ byte) * 1099511628211u;
  // Sixteen hex digits and the closing null.
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
  const std::string name = path == "/" ? "root" : path.substr(path.rfind('/') + 1);
  return base + "/quindle-inbox/" + name + '-' + hex;
}

// Device, inode and modification time together tell a replaced or rewritten file from the earlier
// one, even under the same name. The text holds no space, so it fits a log line as the identity. A
// failed stat gives an empty FileStamp.
FileStamp StampOf(const std::string& path) {
  struct stat found;
  if (stat(path.c_str(), &found) != 0) return {};
  char text[96];
  std::snprintf(text, sizeof text, "%llx:%llx:%lld.%09ld",
                static_cast<unsigned long long>(found.st_dev),
                static_cast<unsigned long long>(found.st_ino),
                static_cast<long long>(found.st_mtim.tv_sec), found.st_mtim.tv_nsec);
  return {text,
          static_cast<long long>(found.st_mtim.tv_sec) * 1'000'000'000 + found.st_mtim.tv_nsec};
}
