// The application file: the answers of a finished form as a small CP437 text file framed on its
// left with box-drawing characters, in the current directory, named after the abbreviation
// ("xy-art.app", "xy-coder.app") or "distro.app".
#pragma once

#include "apps/answers.h"
#include "display/short_string.h"

// The file's name as the screen shows it (CP437): the abbreviation in slot 4 followed by
// "-art.app" or "-coder.app", or "distro.app". A '/' in the abbreviation becomes '_', so the name
// never reaches into another directory.
ShortString ApplicationFileName(ApplicationKind kind);

// Creates (or replaces) the file and writes the answers of `kind` into it, line by line. A
// failure ends the program through the runtime error, with the application's text shown after
// the report so that nothing typed is lost.
void WriteApplicationFile(ApplicationKind kind);
