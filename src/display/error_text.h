// The text of an error number the file services report (text_file_system.h): Linux's numbers,
// which the Windows build reports too, with Linux's texts, the same on both systems; 101 is the
// full disk, as the DOS program numbered it.
#pragma once

#include <string>

std::string ErrorText(int number);
