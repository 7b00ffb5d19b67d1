// The state file of `watch`: the names it has announced, each with the identity of the file it
// announced (device, inode, modification time), so that a new file given a removed one's name is
// announced too. One "IDENTITY NAME" line each, appended and flushed after each command that
// ended with 0, and "- NAME" once the file has left the directory; at start, rewritten whole (a
// temporary file renamed over it) with only the names still in the directory. Made with mode 0600
// in a folder of mode 0700; a second watcher on the same state file is refused.
#pragma once

#include <functional>
#include <map>
#include <string>

class StateFile {
 public:
  StateFile() = default;
  StateFile(const StateFile&) = delete;
  StateFile& operator=(const StateFile&) = delete;
  ~StateFile();

  // Opens (or makes) the file and its folder and reads what it holds.
  bool Open(const std::string& path, std::string& error);
  bool Announced(const std::string& name, const std::string& identity) const;
  // Appends the name and flushes it to the disk.
  bool Record(const std::string& name, const std::string& identity, std::string& error);
  // Forgets the name of a file that has left the directory: a new file given it is new, even
  // one that the file system gave the same inode and time stamp.
  bool Forget(const std::string& name, std::string& error);
  // Keeps the names for which `keep` holds, rewriting the file.
  bool Keep(const std::function<bool(const std::string& name, const std::string& identity)>& keep,
            std::string& error);

 private:
  bool OpenLocked(std::string& error);

  std::string path_;
  int fd_ = -1;
  std::map<std::string, std::string> announced_;  // name -> identity
};

// $XDG_STATE_HOME/quindle-inbox/DIR-HASH ($HOME/.local/state without XDG_STATE_HOME): DIR the
// directory's own name, HASH a hash of its whole real path, so two inboxes of the same name keep
// two files. Empty, with the reason in `error`, when there is neither variable or no such
// directory.
std::string DefaultStatePath(const std::string& directory, std::string& error);

// What the state file keeps of a file: device, inode and modification time, as text (empty when
// the file cannot be looked at); and the modification time alone, which orders arrivals.
struct FileStamp {
  std::string identity;
  long long modified_ns = 0;
};
FileStamp StampOf(const std::string& path);
