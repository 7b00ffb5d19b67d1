// One table, Windows' number to Linux's: each failure where Linux's text says what happened to
// a user (a share that cannot be reached is "No route to host", not a missing file).
#include "display/windows_errors.h"

#include "display/text_file_system.h"

namespace {

namespace win = windows_errors;

// Linux's numbers beyond those the file services name themselves.
constexpr int kInputOutput = 5;
constexpr int kAccessDenied = 13;
constexpr int kNotADirectory = 20;
constexpr int kInvalid = 22;
constexpr int kTooManyFiles = 24;
constexpr int kFileTooLarge = 27;
constexpr int kReadOnlyFileSystem = 30;
constexpr int kConnectionReset = 104;
constexpr int kTimedOut = 110;
// Linux's "Network is unreachable" is 101, which is the full disk here, as the DOS program
// numbered it: a network that cannot be reached is told as a host that cannot be.
constexpr int kNoRouteToHost = 113;

struct Entry {
  std::uint32_t windows;
  int linux_number;
};

constexpr Entry kLinuxNumbers[] = {
    {win::kFileNotFound, file_system::kNoEntry},
    {win::kPathNotFound, file_system::kNoEntry},
    {win::kInvalidDrive, file_system::kNoEntry},
    {win::kBadNetName, file_system::kNoEntry},
    {win::kBadPathname, file_system::kNoEntry},
    {win::kAccessDenied, kAccessDenied},
    {win::kSharingViolation, kAccessDenied},
    {win::kLockViolation, kAccessDenied},
    {win::kNetworkAccessDenied, kAccessDenied},
    {win::kFileExists, file_system::kExists},
    {win::kAlreadyExists, file_system::kExists},
    {win::kDirectory, kNotADirectory},
    {win::kInvalidName, kInvalid},
    {win::kBufferOverflow, file_system::kNameTooLong},
    {win::kFilenameExcedRange, file_system::kNameTooLong},
    {win::kHandleDiskFull, file_system::kFullDisk},
    {win::kDiskFull, file_system::kFullDisk},
    {win::kDiskQuotaExceeded, file_system::kFullDisk},
    {win::kFileTooLarge, kFileTooLarge},
    {win::kWriteProtect, kReadOnlyFileSystem},
    {win::kRemNotList, kNoRouteToHost},
    {win::kBadNetpath, kNoRouteToHost},
    {win::kNoNetOrBadPath, kNoRouteToHost},
    {win::kNetworkUnreachable, kNoRouteToHost},
    {win::kHostUnreachable, kNoRouteToHost},
    {win::kNetnameDeleted, kConnectionReset},
    {win::kSemTimeout, kTimedOut},
    {win::kTooManyOpenFiles, kTooManyFiles},
    {win::kInvalidHandle, file_system::kBadFile},
};

}  // namespace

int LinuxErrorNumber(std::uint32_t error) {
  for (const Entry& entry : kLinuxNumbers)
    if (entry.windows == error) return entry.linux_number;
  return kInputOutput;
}
