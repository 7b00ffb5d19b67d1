// The application file: the answers of a finished form as a small CP437 text file framed on its
// left with box-drawing characters, in the current directory, named after the abbreviation
// ("xy-art.app", "xy-coder.app") or "distro.app".
#pragma once

#include <cstddef>
#include <string_view>

#include "apps/answers.h"
#include "display/short_string.h"

// The file's name as the screen shows it (CP437): the abbreviation in slot 4 followed by
// "-art.app" or "-coder.app", or "distro.app". Made safe on every system the program runs on, so
// that it never reaches into another directory nor names a device: a character of the
// abbreviation that a Windows file name may not hold (/ \ : * ? " < > | and the control codes)
// becomes '_', a '.' in front (which hides a file on Linux) becomes '_', and a name Windows
// would take for a device (CON.-art.app, nul .-coder.app) gets a '_' in front. In an inbox a
// name that would begin with '-' or a blank (an empty abbreviation: "-art.app") begins with '_'
// instead ("_art.app"), so that no command takes it for an option.
ShortString ApplicationFileName(ApplicationKind kind);
// The same with "-partial" before ".app": the name of an application left unfinished.
ShortString PartialApplicationFileName(ApplicationKind kind);

// Writes the answers of `kind` into a file of that name, whole or not at all, and returns the
// name it took (in an inbox, the first free name derived from it). A failure ends the program
// through the runtime error, with the application's text shown after the report so that nothing
// typed is lost.
ShortString WriteApplicationFile(ApplicationKind kind);

// The name a file that a save cut short left in an inbox is to take (UTF-8, into `name`), from
// what it holds: a whole application its own name, any other beginning of one the partial
// application's name, both with the abbreviation the file gives. Its length, or 0 when `text` is
// no application's beginning.
std::size_t LeftApplicationName(std::string_view text, char* name, std::size_t capacity);
// Run at the start on an inbox: the temporary files of programs that died while saving take
// those names (TakeOverLeftFiles). The number taken over.
int TakeOverLeftApplications();

// Saves the answers given so far as an unfinished application of `kind` (the unanswered lines
// empty), in the same way but never ending the program: 0, or the error number when it could not
// be saved (and nothing of it is left).
int WritePartialApplicationFile(ApplicationKind kind);
// Ends the program as a failed save does, for the partial application that could not be saved:
// "Runtime error N at WritePartialApplicationFile." with its text after the report.
[[noreturn]] void PartialApplicationLost(ApplicationKind kind, int error);
