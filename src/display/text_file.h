// Text files, saved whole or not at all: create, write, end a line with 13, 10, close, and the
// input/output check that turns a failure since the previous check into a runtime error. After a
// failure the following operations do nothing until the check.
//
// A file is written under a temporary name beside its own (created new, never through a link),
// flushed to the disk at the close, and only then given its name; a failure removes it. No file
// ever carries the name unless it holds everything written to it. Files go to the current
// directory, where a new file replaces one of the same name, or to an inbox, where nothing is
// ever replaced: a taken name gives way to the next free one derived from it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// Files go to the directory `path` from now on and never replace an entry there. False, with
// the system's error number, when it cannot be used: missing, not a directory, not writable.
bool UseInbox(std::string_view path, int& error);
bool InInbox();
// Files go to the current directory again, replacing a file of the same name.
void UseCurrentDirectory();

struct TextFile {
  static constexpr std::size_t kNameCapacity = 1024;
  // The open file: a descriptor, or on Windows a HANDLE; -1 when none.
  std::intptr_t descriptor = -1;
  // The name asked for, and the temporary file's name (empty once it is gone); both relative to
  // the directory files go to, in the file system's encoding.
  char name[kNameCapacity] = {};
  char temporary[kNameCapacity] = {};
  // The closed file's name is DerivedName(name, name_number): 1 the name asked for.
  int name_number = 0;
};

void CreateTextFile(TextFile& file, std::string_view name);
void WriteFileText(TextFile& file, std::string_view text);
void EndFileLine(TextFile& file);
// Flushes the file to the disk, closes it and gives it its name (in an inbox, the first free
// one of the names derived from it).
void CloseTextFile(TextFile& file);
// Closes the file and removes it, keeping every file that was there before.
void DiscardTextFile(TextFile& file);

// The error number of the first failure since the last check, 0 if none: the operating system's
// error number, or 101 for a write that did not complete (a full disk).
int InOutResult();
// Forgets a failure without a runtime error (for saves whose failure must not end the program).
void ClearInOutResult();

// Ends the program through RunTimeError (with `appendix` after the report) when a file operation
// has failed since the previous check; the file is discarded first.
void CheckInOut(TextFile& file, std::string_view place, std::string_view appendix = {});

// The n-th name derived from `name` for an inbox: the name itself for n = 1, otherwise "_" and n
// in at least four digits before the extension ("xy-art_0002.app"), so that the names of one
// application kind and abbreviation sort in the order they were taken. Works on any encoding in
// which '.' and the digits are single bytes (CP437 and UTF-8 alike). Returns the length written
// to `out`, or 0 when it does not fit.
std::size_t DerivedName(std::string_view name, int n, char* out, std::size_t capacity);

// A program that dies in the middle of a save into an inbox leaves its temporary file behind.
// The next program started on the inbox takes such a file over once the process named in it is
// gone: `name_for` is given what the file holds (CP437, at most kMostLeftFileSize bytes) and
// writes the name it is to take into `name`, returning its length, or 0 to leave the file as it
// is (it is not what a save writes). The file then takes the first free name derived from that,
// as a save does; a file that holds nothing is removed. Returns the number of files named.
inline constexpr std::size_t kMostLeftFileSize = 16384;
using LeftFileNamer = std::size_t (*)(std::string_view text, char* name, std::size_t capacity);
int TakeOverLeftFiles(LeftFileNamer name_for);

// For tests: called after each step of a save (create, every write, flush, close), with the
// step's name; lets a test end the process in the middle of a save.
void SetSaveStepHook(void (*hook)(std::string_view step));
