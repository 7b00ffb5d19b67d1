// An application file read back: which of the three layouts it has, whether it is an unfinished
// application, when it came, and its answers under the file's own labels, decoded from code
// page 437 with the same tables quindle-apply writes the files from (apps/application_layouts.h).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "apps/answers.h"

struct InboxApplication {
  std::string file;  // the path as found or given
  ApplicationKind kind = kArtist;
  bool partial = false;                   // an unfinished application (the -partial name)
  std::int64_t received = 0;              // the file's modification time, seconds since the epoch
  std::int32_t received_nanoseconds = 0;  // and its part of a second, which orders a second's files
  // The file's own labels ("handle", "real name", ... "bbs name", "sysop", ...) and answers,
  // UTF-8, in the file's order; every character as code page 437 shows it, so that none is a
  // control character.
  std::vector<std::pair<std::string, std::string>> answers;
  std::array<std::string, 4> why;  // the four reason lines, UTF-8, as the answers
};

// The most an application's file may hold; a larger file is none.
inline constexpr std::size_t kMostApplicationSize = 65536;

struct FileTime {
  std::int64_t seconds = 0;
  std::int32_t nanoseconds = 0;
};
// A file's bytes (at most kMostApplicationSize) and its modification time; false with a
// one-line reason when it cannot be read, is no regular file, or is larger. Never waits on a
// FIFO nor takes a terminal.
bool ReadApplicationBytes(const std::string& path, std::string& bytes, FileTime& modified,
                          std::string& error);

// Reads and parses one file; false with a one-line reason in `error` when it cannot be read or
// has none of the three layouts. A partial application's file may end anywhere in its layout (a
// save cut short leaves one so); the answers it lacks are empty.
bool ReadInboxApplication(const std::string& path, InboxApplication& app, std::string& error);
// The same over bytes already read (CP437), for a file of that name.
bool ParseInboxApplication(std::string_view bytes, std::string_view name, InboxApplication& app,
                           std::string& error);

// "artist", "coder", "distro".
std::string_view KindName(ApplicationKind kind);
// The answer under `label`, or "" when the application has none of that label.
std::string_view AnswerOf(const InboxApplication& app, std::string_view label);
// The applicant's name: the handle, or the bbs name of a distro.
std::string_view ApplicantName(const InboxApplication& app);
// The 2-letter abbreviation (empty for a distro).
std::string_view Abbreviation(const InboxApplication& app);

// The file as `show` prints it: UTF-8, the frame in box-drawing characters, every line ended by
// a line feed (for 13, 10 or a lone 10), every other control character made visible and
// harmless (as code page 437 shows it: 27 as ←, a lone 13 as ♪, 0 as a blank), never raw.
std::string ShowText(std::string_view cp437_bytes);

// Whether a directory entry's name is one the tool considers at all (a visible *.app file; hidden
// temporary files never).
bool IsApplicationName(std::string_view name);
// Whether the name is an unfinished application's ("xy-art-partial.app",
// "xy-art-partial_0002.app").
bool IsPartialName(std::string_view name);

// A file name made harmless for a terminal or a line of text: invalid UTF-8 and every control
// character (C0, DEL, C1) as '?'.
std::string VisibleName(std::string_view name);

struct InboxListing {
  std::vector<InboxApplication> applications;  // oldest first, then by name
  std::vector<std::string> errors;             // "FILE: reason", one a file that is no application
};
// Every application in `directory`: its visible *.app regular files read, what is not an
// application passed over silently. False with the reason when the directory cannot be read.
bool ReadInboxDirectory(const std::string& directory, InboxListing& listing, std::string& error);
