/*
 * Draws random names until create_directory reports that it made one, which proves the directory
 * new and empty; after 100 taken names, or on a file system error, it throws.
 */
#include "temporary_directory.h"

#include <random>
#include <stdexcept>
#include <string>

std::filesystem::path MakeTemporaryDirectory(std::string_view prefix) {
  static std::mt19937_64 random{std::random_device{}()};
  const std::filesystem::path parent = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path dir =
        parent / (std::string(prefix) + "-" + std::to_string(random() % 1000000000));
    if (std::filesystem::create_directory(dir)) return dir;  // false: it was there already
  }
  throw std::runtime_error("no free name for a temporary directory");
}
