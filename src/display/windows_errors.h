// Windows' system error codes (the numbers GetLastError gives, as Microsoft's list of System
// Error Codes documents them) turned into the numbers Linux gives for the same failures, which
// the file services report on every system (text_file_system.h) and whose texts error_text.h
// holds. Pure, so tested on every system with the numbers given as documented; the Windows
// file services check them against windows.h. Spelt out here so that this file needs no
// Windows header.
#pragma once

#include <cstdint>

// Each kName is Windows' ERROR_NAME.
namespace windows_errors {

// Not there.
inline constexpr std::uint32_t kFileNotFound = 2;
inline constexpr std::uint32_t kPathNotFound = 3;
inline constexpr std::uint32_t kInvalidDrive = 15;
inline constexpr std::uint32_t kBadNetName = 67;  // the server answers; no share of that name
inline constexpr std::uint32_t kBadPathname = 161;
// Not allowed.
inline constexpr std::uint32_t kAccessDenied = 5;
inline constexpr std::uint32_t kSharingViolation = 32;
inline constexpr std::uint32_t kLockViolation = 33;
inline constexpr std::uint32_t kNetworkAccessDenied = 65;
// Taken, or not what it should be.
inline constexpr std::uint32_t kFileExists = 80;
inline constexpr std::uint32_t kAlreadyExists = 183;
// "The directory name is invalid.": a file where a directory should be.
inline constexpr std::uint32_t kDirectory = 267;
inline constexpr std::uint32_t kInvalidName = 123;
// A name too long.
inline constexpr std::uint32_t kBufferOverflow = 111;  // "The file name is too long."
// "The filename or extension is too long."
inline constexpr std::uint32_t kFilenameExcedRange = 206;
// Full, or too large.
inline constexpr std::uint32_t kHandleDiskFull = 39;
inline constexpr std::uint32_t kDiskFull = 112;
// "... the storage quota was exceeded.": a full quota, which Linux tells as a full disk too
// (mingw-w64's windows.h does not name it).
inline constexpr std::uint32_t kDiskQuotaExceeded = 1295;
inline constexpr std::uint32_t kFileTooLarge = 223;
// A read-only volume: "The media is write protected."
inline constexpr std::uint32_t kWriteProtect = 19;
// A share that cannot be reached, or is lost on the way.
inline constexpr std::uint32_t kRemNotList = 51;      // "Windows cannot find the network path."
inline constexpr std::uint32_t kBadNetpath = 53;      // "The network path was not found."
inline constexpr std::uint32_t kNetnameDeleted = 64;  // "... no longer available."
inline constexpr std::uint32_t kSemTimeout = 121;     // "The semaphore timeout period has expired."
inline constexpr std::uint32_t kNoNetOrBadPath = 1203;
inline constexpr std::uint32_t kNetworkUnreachable = 1231;
inline constexpr std::uint32_t kHostUnreachable = 1232;
// The program's own handles.
inline constexpr std::uint32_t kTooManyOpenFiles = 4;
inline constexpr std::uint32_t kInvalidHandle = 6;

}  // namespace windows_errors

// The number Linux gives for the failure Windows reports as `error`; Linux's input/output error
// for one it has no counterpart for.
int LinuxErrorNumber(std::uint32_t error);
