// A new, empty directory for a test, under the system's directory for temporary files, on any
// system the tests run on.
#pragma once

#include <filesystem>
#include <string_view>

// Makes a directory named after `prefix` and a random part; the test removes it.
std::filesystem::path MakeTemporaryDirectory(std::string_view prefix);
