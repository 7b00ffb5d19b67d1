// The application file's name, the same on every system: a character of the abbreviation that a
// Windows file name may not hold becomes '_', a name that Windows takes for a device gets a '_' in
// front, and the file is saved under exactly that name, on Windows as on Linux.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "apps/answers.h"
#include "apps/application_file.h"
#include "display/console.h"
#include "display/cp437.h"
#include "memory_backend.h"
#include "screen_text.h"
#include "temporary_directory.h"

namespace {

struct Case {
  std::string abbreviation;  // CP437
  ApplicationKind kind;
  std::string name;  // CP437
};

void Abbreviate(const std::string& abbreviation) {
  for (ShortString& answer : Answers) answer.Clear();
  Answers[kAbbreviationSlot].Assign(abbreviation);
}

void ExpectNames(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    Abbreviate(c.abbreviation);
    EXPECT_EQ(ApplicationFileName(c.kind).view(), c.name)
        << "abbreviation [" << c.abbreviation << "]";
  }
}

TEST(ApplicationFileName, CharactersAWindowsNameMayNotHoldBecomeUnderscores) {
  ExpectNames({
      {"ab", kArtist, "ab-art.app"},
      {"a/", kArtist, "a_-art.app"},
      {"\\", kCoder, "_-coder.app"},
      {"c:", kArtist, "c_-art.app"},
      {"*?", kArtist, "__-art.app"},
      {"\"<", kCoder, "__-coder.app"},
      {">|", kArtist, "__-art.app"},
      {"\x01\x7F", kArtist, "__-art.app"},
      // A '.' in front would hide the file; one further in is kept.
      {".x", kArtist, "_x-art.app"},
      {"..", kArtist, "_.-art.app"},
      {". ", kCoder, "_ -coder.app"},
      {"x.", kArtist, "x.-art.app"},
      {"\x8E\xDB", kArtist, "\x8E\xDB-art.app"},  // CP437 beyond ASCII is kept
      {"a/", kDistro, "distro.app"},
  });
}

TEST(ApplicationFileName, ANameWindowsTakesForADeviceGetsAnUnderscoreInFront) {
  ExpectNames({
      {"con.", kArtist, "_con.-art.app"},
      {"NUL.", kCoder, "_NUL.-coder.app"},
      {"Aux  .", kArtist, "_Aux  .-art.app"},  // blanks before the dot do not count
      {"prn.x", kArtist, "_prn.x-art.app"},
      {"com1.", kArtist, "_com1.-art.app"},
      {"LPT9.", kCoder, "_LPT9.-coder.app"},
      {"com\xFD.", kArtist, "_com\xFD.-art.app"},  // COM²
      {"conout$.", kArtist, "_conout$.-art.app"},
      // Not devices: the part before the first dot is longer, or no device's name.
      {"con", kArtist, "con-art.app"},
      {"com0.", kArtist, "com0.-art.app"},
      {"com10.", kArtist, "com10.-art.app"},
      {"console.", kArtist, "console.-art.app"},
      {"nul_.", kCoder, "nul_.-coder.app"},
  });
  Abbreviate("prn.");
  EXPECT_EQ(PartialApplicationFileName(kArtist).view(), "_prn.-art-partial.app");
  Abbreviate("c?");
  EXPECT_EQ(PartialApplicationFileName(kCoder).view(), "c_-coder-partial.app");
  Abbreviate(".x");
  EXPECT_EQ(PartialApplicationFileName(kArtist).view(), "_x-art-partial.app");
}

TEST(ApplicationFileName, EachFileIsSavedUnderTheNameShown) {
  const auto dir = MakeTemporaryDirectory("quindle-names");
  const auto old_dir = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  MemoryBackend backend;
  StartConsole(backend);
  std::vector<std::string> expected;
  for (const char* abbreviation :
       {"a:", "b*", "c?", "d\\", "e\"", "f<", "g>", "h|", "con.", "Lpt1.", "\x8E."}) {
    Abbreviate(abbreviation);
    try {
      const ShortString shown = WriteApplicationFile(kArtist);
      EXPECT_EQ(shown.view(), ApplicationFileName(kArtist).view());
      expected.push_back(Utf8(shown.view()));
    } catch (const ProgramEnded& end) {
      ADD_FAILURE() << "abbreviation [" << abbreviation << "]: " << end.report;
    }
  }
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::u8string name = entry.path().filename().u8string();
    found.emplace_back(name.begin(), name.end());
  }
  std::filesystem::current_path(old_dir);
  std::filesystem::remove_all(dir);
  std::sort(expected.begin(), expected.end());
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, expected);
}

}  // namespace
