// The text files' file system on Windows: wide-character names (UTF-8 turned to UTF-16), files
// created new with CreateFileW (always binary: the bytes are those written, as on Linux), flushed
// with FlushFileBuffers, and named with MoveFileExW, which replaces the file of that name outside
// an inbox and, inside one, fails when the name is taken, claiming a free name at once. Windows'
// error codes become the numbers Linux gives for the same failures (windows_errors.h).
#include <windows.h>

#include <cstring>

#include "display/text_file.h"
#include "display/text_file_system.h"
#include "display/windows_errors.h"

namespace file_system {

namespace {

// Linux's numbers the operations below give themselves.
constexpr int kNotADirectory = 20;
constexpr int kInvalid = 22;

// Windows' numbers as windows_errors.h spells them are those of windows.h.
namespace win = windows_errors;
static_assert(
    win::kFileNotFound == ERROR_FILE_NOT_FOUND && win::kPathNotFound == ERROR_PATH_NOT_FOUND &&
    win::kInvalidDrive == ERROR_INVALID_DRIVE && win::kBadNetName == ERROR_BAD_NET_NAME &&
    win::kBadPathname == ERROR_BAD_PATHNAME && win::kAccessDenied == ERROR_ACCESS_DENIED &&
    win::kSharingViolation == ERROR_SHARING_VIOLATION &&
    win::kLockViolation == ERROR_LOCK_VIOLATION &&
    win::kNetworkAccessDenied == ERROR_NETWORK_ACCESS_DENIED &&
    win::kFileExists == ERROR_FILE_EXISTS && win::kAlreadyExists == ERROR_ALREADY_EXISTS &&
    win::kDirectory == ERROR_DIRECTORY && win::kInvalidName == ERROR_INVALID_NAME &&
    win::kBufferOverflow == ERROR_BUFFER_OVERFLOW &&
    win::kFilenameExcedRange == ERROR_FILENAME_EXCED_RANGE &&
    win::kHandleDiskFull == ERROR_HANDLE_DISK_FULL && win::kDiskFull == ERROR_DISK_FULL &&
    win::kFileTooLarge == ERROR_FILE_TOO_LARGE && win::kWriteProtect == ERROR_WRITE_PROTECT &&
    win::kRemNotList == ERROR_REM_NOT_LIST && win::kBadNetpath == ERROR_BAD_NETPATH &&
    win::kNetnameDeleted == ERROR_NETNAME_DELETED && win::kSemTimeout == ERROR_SEM_TIMEOUT &&
    win::kNoNetOrBadPath == ERROR_NO_NET_OR_BAD_PATH &&
    win::kNetworkUnreachable == ERROR_NETWORK_UNREACHABLE &&
    win::kHostUnreachable == ERROR_HOST_UNREACHABLE &&
    win::kTooManyOpenFiles == ERROR_TOO_MANY_OPEN_FILES &&
    win::kInvalidHandle == ERROR_INVALID_HANDLE);

constexpr std::size_t kWideCapacity = 2 * TextFile::kNameCapacity + 2;

// The inbox, as the prefix of every name in it (ending in a separator); empty for the current
// directory.
wchar_t inbox[kWideCapacity] = {};
std::size_t inbox_length = 0;

int LastError() { return LinuxErrorNumber(GetLastError()); }

// `name` as UTF-16 after `prefix` (prefix_length characters) in `out`; false when it is not
// UTF-8 or does not fit.
bool Widen(const char* name, const wchar_t* prefix, std::size_t prefix_length, wchar_t* out) {
  std::memcpy(out, prefix, prefix_length * sizeof(wchar_t));
  const int length =
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name, -1, out + prefix_length,
                          static_cast<int>(kWideCapacity - prefix_length));
  return length > 0;
}

// The name in the directory files go to.
bool Path(const char* name, wchar_t* out) { return Widen(name, inbox, inbox_length, out); }

HANDLE FileHandle(Handle handle) { return reinterpret_cast<HANDLE>(handle); }

}  // namespace

int OpenInbox(const char* path) {
  wchar_t directory[kWideCapacity];
  if (!Widen(path, L"", 0, directory)) return kNameTooLong;
  std::size_t length = wcslen(directory);
  if (length == 0) return kNoEntry;
  const DWORD attributes = GetFileAttributesW(directory);
  if (attributes == INVALID_FILE_ATTRIBUTES) return LastError();
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return kNotADirectory;
  if (directory[length - 1] != L'\\' && directory[length - 1] != L'/') {
    if (length + 1 >= kWideCapacity - TextFile::kNameCapacity) return kNameTooLong;
    directory[length++] = L'\\';
    directory[length] = L'\0';
  }
  // Whether files can be made there only trying tells: a file that is gone when it is closed.
  wchar_t probe[kWideCapacity];
  if (!Widen(".quindle-apply-probe.tmp", directory, length, probe)) return kNameTooLong;
  const HANDLE file = CreateFileW(probe, GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) return LastError();
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  std::memcpy(inbox, directory, (length + 1) * sizeof(wchar_t));
  inbox_length = length;
  return 0;
}

void CloseInbox() {
  inbox[0] = L'\0';
  inbox_length = 0;
}

bool IsDirectory(const char* name) {
  wchar_t path[kWideCapacity];
  if (!Path(name, path)) return false;
  const DWORD attributes = GetFileAttributesW(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

int CreateNew(const char* name, bool, Handle& handle) {
  wchar_t path[kWideCapacity];
  if (!Path(name, path)) return kNameTooLong;
  // CREATE_NEW fails on any entry of that name, a link included, so nothing is written through.
  const HANDLE file =
      CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return LastError();
  handle = reinterpret_cast<Handle>(file);
  return 0;
}

int Write(Handle handle, const char* data, std::size_t size) {
  while (size > 0) {
    const DWORD chunk = size > (1u << 20) ? (1u << 20) : static_cast<DWORD>(size);
    DWORD written = 0;
    if (!WriteFile(FileHandle(handle), data, chunk, &written, nullptr)) return LastError();
    if (written == 0) return kFullDisk;
    data += written;
    size -= written;
  }
  return 0;
}

int Flush(Handle handle) { return FlushFileBuffers(FileHandle(handle)) ? 0 : LastError(); }

// Who may read a file is the inbox directory's access list, which its files take on.
int SetInboxPermissions(Handle) { return 0; }

int Close(Handle handle) { return CloseHandle(FileHandle(handle)) ? 0 : LastError(); }

int Replace(const char* from, const char* to) {
  wchar_t old_path[kWideCapacity];
  wchar_t new_path[kWideCapacity];
  if (!Path(from, old_path) || !Path(to, new_path)) return kNameTooLong;
  return MoveFileExW(old_path, new_path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
             ? 0
             : LastError();
}

int TakeIfFree(const char* from, const char* to) {
  wchar_t old_path[kWideCapacity];
  wchar_t new_path[kWideCapacity];
  if (!Path(from, old_path) || !Path(to, new_path)) return kNameTooLong;
  return MoveFileExW(old_path, new_path, MOVEFILE_WRITE_THROUGH) ? 0 : LastError();
}

void Remove(const char* name) {
  wchar_t path[kWideCapacity];
  if (Path(name, path)) DeleteFileW(path);
}

// MOVEFILE_WRITE_THROUGH has made the new name last already.
void FlushDirectory(const char*) {}

long ProcessNumber() { return static_cast<long>(GetCurrentProcessId()); }

bool ProcessRuns(long number) {
  if (number <= 0) return true;
  const HANDLE process =
      OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(number));
  if (process == nullptr) return GetLastError() != ERROR_INVALID_PARAMETER;
  DWORD code = 0;
  const bool runs = !GetExitCodeProcess(process, &code) || code == STILL_ACTIVE;
  CloseHandle(process);
  return runs;
}

void ListNames(const char* prefix, const char* suffix,
               void (*found)(const char* name, void* context), void* context) {
  char pattern_utf8[TextFile::kNameCapacity];
  const std::size_t prefix_length = std::strlen(prefix);
  const std::size_t suffix_length = std::strlen(suffix);
  if (prefix_length + suffix_length + 2 > sizeof pattern_utf8) return;
  std::memcpy(pattern_utf8, prefix, prefix_length);
  pattern_utf8[prefix_length] = '*';
  std::memcpy(pattern_utf8 + prefix_length + 1, suffix, suffix_length + 1);
  wchar_t pattern[kWideCapacity];
  if (!Path(pattern_utf8, pattern)) return;
  WIN32_FIND_DATAW entry;
  const HANDLE listing = FindFirstFileW(pattern, &entry);
  if (listing == INVALID_HANDLE_VALUE) return;
  do {
    char name[TextFile::kNameCapacity];
    if (WideCharToMultiByte(CP_UTF8, 0, entry.cFileName, -1, name, sizeof name, nullptr, nullptr) >
        0)
      found(name, context);
  } while (FindNextFileW(listing, &entry));
  FindClose(listing);
}

int OpenExisting(const char* name, Handle& handle) {
  wchar_t path[kWideCapacity];
  if (!Path(name, path)) return kNameTooLong;
  // A link is opened as itself, and then is no regular file.
  const HANDLE file = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return LastError();
  BY_HANDLE_FILE_INFORMATION information;
  if (!GetFileInformationByHandle(file, &information) ||
      (information.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
    CloseHandle(file);
    return kInvalid;
  }
  handle = reinterpret_cast<Handle>(file);
  return 0;
}

long Read(Handle handle, char* buffer, std::size_t size) {
  DWORD got = 0;
  const DWORD chunk = size > (1u << 20) ? (1u << 20) : static_cast<DWORD>(size);
  return ReadFile(FileHandle(handle), buffer, chunk, &got, nullptr) ? static_cast<long>(got) : -1;
}

}  // namespace file_system
