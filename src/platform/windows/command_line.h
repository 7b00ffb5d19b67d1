// The command line's text on Windows in UTF-8, both ways: the C runtime gives main its arguments
// in the ANSI code page, in which a name such as C:\Users\Jürgen\жук cannot be written, and a
// console shows bytes in its own code page.
#pragma once

#include <string_view>

// The arguments of the program's command line (as Windows keeps it, in UTF-16) in UTF-8, for
// the options; `argc` is set to their number. They last until the program ends. The C runtime's
// `argv` is given back when the command line cannot be read.
char** Utf8Arguments(int& argc, char** argv);

// Writes UTF-8 text to standard error: as UTF-16 to a console, whatever its code page, and as
// it is to a file or a pipe.
void WriteStandardError(std::string_view text);
