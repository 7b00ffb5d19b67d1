// The file system beneath the text files: the few operations a whole-or-nothing save needs,
// written once for POSIX (posix/text_file_posix.cpp) and once for Windows
// (windows/text_file_windows.cpp); text_file.cpp builds the save from them. Names are UTF-8 C
// strings relative to the directory files go to. An operation returns 0 or the error number the
// runtime error reports for the failure: the system's own on POSIX, and on Windows the number
// Linux gives for the same failure, so that a failed save looks the same on both.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>

namespace file_system {

inline constexpr int kFullDisk = 101;
#ifdef _WIN32
inline constexpr int kNoEntry = 2;
inline constexpr int kBadFile = 9;
inline constexpr int kExists = 17;
inline constexpr int kIsADirectory = 21;
inline constexpr int kNameTooLong = 36;
#else
inline constexpr int kNoEntry = ENOENT;
inline constexpr int kBadFile = EBADF;
inline constexpr int kExists = EEXIST;
inline constexpr int kIsADirectory = EISDIR;
inline constexpr int kNameTooLong = ENAMETOOLONG;
#endif

// An open file: a descriptor, or on Windows a HANDLE.
using Handle = std::intptr_t;
inline constexpr Handle kNoHandle = -1;

// Files go to the directory `path` from now on; 0, or why it cannot be used (missing, not a
// directory, not writable), the earlier directory then kept.
int OpenInbox(const char* path);
// Files go to the current directory again.
void CloseInbox();

// True when `name` is a directory itself (not a link to one).
bool IsDirectory(const char* name);
// Creates the file `name` for writing, only if nothing is there (never through a link); in an
// inbox with the inbox's permissions from the start, so that whatever it holds when its program
// dies the readers can read. kExists when the name is taken.
int CreateNew(const char* name, bool inbox, Handle& handle);
// Writes all of the bytes; kFullDisk when the disk (or the quota) is full, the system's EFBIG (27)
// past a file size limit.
int Write(Handle handle, const char* data, std::size_t size);
// Flushes what was written to the disk.
int Flush(Handle handle);
// Gives a file of an inbox its permissions: the owner and the inbox's group read it.
int SetInboxPermissions(Handle handle);
int Close(Handle handle);
// Gives the closed file `from` the name `to`, replacing what is there.
int Replace(const char* from, const char* to);
// Gives the closed file `from` the name `to` only if nothing is there: kExists when taken.
int TakeIfFree(const char* from, const char* to);
// Removes a file; a failure is ignored (it is only the temporary file of a failed save).
void Remove(const char* name);
// Makes a renamed entry in the directory `path` last, where the system needs that.
void FlushDirectory(const char* path);

// A number of this process, to keep the temporary names of programs saving at once apart.
long ProcessNumber();
// False only when no process of that number runs (one that cannot be asked about runs).
bool ProcessRuns(long number);

// Calls `found` with each name in the directory files go to that begins with `prefix` and ends
// with `suffix`; nothing when the directory cannot be listed (a drop box its writers may not
// read).
void ListNames(const char* prefix, const char* suffix,
               void (*found)(const char* name, void* context), void* context);
// Opens the regular file `name` (never through a link) to read it and to flush it.
int OpenExisting(const char* name, Handle& handle);
// Reads up to `size` bytes; the count (0 at the end), or -1 on a failure.
long Read(Handle handle, char* buffer, std::size_t size);

}  // namespace file_system
