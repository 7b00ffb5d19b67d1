// The application file: the three layouts byte for byte, answers above 127 kept as they are,
// a file of the same name replaced, the abbreviation kept from reaching into other directories,
// and failures that end the program with the report, its exit code and the application's text.
// Every test runs in a fresh temporary directory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "apps/answers.h"
#include "apps/application_file.h"
#include "display/console.h"
#include "display/cp437.h"
#include "memory_backend.h"
#include "temporary_directory.h"
#include "unprivileged.h"

namespace {

// UTF-8 text to CP437 bytes, for writing expected file lines readably.
std::string ToCp437(std::string_view utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    auto b = static_cast<unsigned char>(utf8[i]);
    // Number of continuation bytes after the lead byte. The mask below shrinks with it: 0x1F for
    // one, 0x0F for two, 0x07 for three. The text must hold whole sequences, as the literals here
    // do.
    int extra = b < 0x80 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
    char32_t c = extra == 0 ? b : b & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k)
      c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    i += static_cast<std::size_t>(extra) + 1;
    int code = cp437::FromUnicode(c);
    // A character outside the code page fails the test here, so a mistyped expected line is not
    // taken for a fault of the writer.
    EXPECT_GE(code, 0) << "not in code page 437: " << utf8;
    out += static_cast<char>(code);
  }
  return out;
}

// Lines in UTF-8 to the file's bytes: CP437, every line ended by 13, 10.
std::string FileText(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& line : lines) out += ToCp437(line) + "\r\n";
  return out;
}

std::string Read(const std::string& path) {
  // Binary, so that 13, 10 arrives unchanged. A file that cannot be opened reads as "", and the
  // comparison in the test then fails.
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The files in the current directory, by name.
std::vector<std::string> Files() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator("."))
    names.push_back(entry.path().filename().string());
  // The order of a directory listing is unspecified, so the names are sorted to compare with a
  // fixed list. Subdirectories are listed too.
  std::sort(names.begin(), names.end());
  return names;
}

void SetAnswers(const std::vector<std::pair<int, std::string>>& answers) {
  // Answers is shared by all tests and by the three kinds, so each slot is emptied first; a slot
  // that is not named stays empty.
  for (ShortString& answer : Answers) answer.Clear();
  for (const auto& [slot, text] : answers) Answers[static_cast<std::size_t>(slot)].Assign(text);
}

// Runs in a temporary directory of its own, the console on the in-memory machine.
class ApplicationFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartConsole(backend);
    SetAnswers({});
    dir = MakeTemporaryDirectory("quindle-appfile").string();
    // Must be read before the change of directory. The tests and the writer use relative names, so
    // the working directory decides where the files go.
    old_dir = std::filesystem::current_path();
    std::filesystem::current_path(dir);
  }
  void TearDown() override {
    // The directory is left before it is removed, and the process is back where the next test
    // expects it.
    std::filesystem::current_path(old_dir);
    // One test takes away the write permission, without which the files inside could not be
    // removed.
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
    std::filesystem::remove_all(dir);
  }
  // How the program ended while the file was written; code -1 when it did not.
  ProgramEnded WriteExpectingTheEnd(ApplicationKind kind) {
    // Only ProgramEnded is caught; any other exception goes on to the test framework and fails the
    // test.
    try {
      WriteApplicationFile(kind);
    } catch (const ProgramEnded& end) {
      return end;
    }
    return ProgramEnded{-1, "", ""};
  }
  MemoryBackend backend;
  std::filesystem::path dir;
  std::filesystem::path old_dir;
};

// The tests add answers to copies of this list by index: 1 is the handle, 5 the abbreviation and
// 12 to 15 the lines under the question. The blank at the end of each label is part of the file.
const std::vector<std::string> kEmptyArtistFile = {
    "┌──────────quindle! artist app",
    "│ handle ........... ",
    "│ real name ........ ",
    "│ age .............. ",
    "│ date of birth .... ",
    "│ 2-letter abbr .... ",
    "│ home phone # ..... ",
    "│ data phone # ..... ",
    "│ years bbs'ing .... ",
    "│ years drawing .... ",
    "│ kinds of work .... ",
    "│ why do you want to join quindle?:",
    "│ -",
    "│ -",
    "│ -",
    "│ -",
    "└──────────quindle! artist app",
};

// The same indices as the artist's list. The two labels that differ have equal width, so only the
// shorter word in both frame lines changes the size: 351 - 2 = 349 bytes.
const std::vector<std::string> kEmptyCoderFile = {
    "┌──────────quindle! coder app",
    "│ handle ........... ",
    "│ real name ........ ",
    "│ age .............. ",
    "│ date of birth .... ",
    "│ 2-letter abbr .... ",
    "│ home phone # ..... ",
    "│ data phone # ..... ",
    "│ years bbs'ing .... ",
    "│ years coding ..... ",
    "│ languages ........ ",
    "│ why do you want to join quindle?:",
    "│ -",
    "│ -",
    "│ -",
    "│ -",
    "└──────────quindle! coder app",
};

const std::vector<std::string> kEmptyDistroFile = {
    "┌──────────quindle! distro app",
    "│ bbs name ............. ",
    "│ sysop ................ ",
    "│ sysop's real name .... ",
    "│ age of sysop ......... ",
    "│ sysop's home # ....... ",
    "│ bbs phone # .......... ",
    "│ why do you want to join quindle?:",
    "│ -",
    "│ -",
    "│ -",
    "│ -",
    "└──────────quindle! distro app",
};

struct EmptyCase {
  ApplicationKind kind;
  const char* name;
  const std::vector<std::string>* lines;
  // Size in code page 437, where a frame character is one byte. For the distro: two frame lines of
  // 32, six labels of 27, the question's 37 and four lines of 5 make 283, each with its 13, 10.
  std::size_t bytes;
};

TEST_F(ApplicationFileTest, WithEveryAnswerEmptyEachLineIsItsLabelAlone) {
  const EmptyCase cases[] = {
      {kArtist, "-art.app", &kEmptyArtistFile, 351},
      {kCoder, "-coder.app", &kEmptyCoderFile, 349},
      {kDistro, "distro.app", &kEmptyDistroFile, 283},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // With an empty abbreviation the name starts with its hyphen.
    EXPECT_EQ(ApplicationFileName(c.kind).view(), c.name);
    WriteApplicationFile(c.kind);
    const std::string bytes = Read(c.name);
    EXPECT_EQ(bytes, FileText(*c.lines));
    EXPECT_EQ(bytes.size(), c.bytes);
  }
  // The three names differ, so no file replaces another, and the exact list also shows that
  // nothing else was left behind.
  EXPECT_EQ(Files(), (std::vector<std::string>{"-art.app", "-coder.app", "distro.app"}));
}

TEST_F(ApplicationFileTest, TheFrameIsCodePage437AndNothingFollowsTheLastLine) {
  WriteApplicationFile(kDistro);
  const std::string bytes = Read("distro.app");
  // Raw bytes, not passed through ToCp437, so the frame is checked apart from that helper: a
  // corner, ten lines and the first letter. The 'q' is no hex digit and so ends the last escape.
  EXPECT_EQ(bytes.substr(0, 12), "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4q");
  const std::string tail =
      "\r\n\xB3 -\r\n\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4quindle! distro app\r\n";
  // Compares the very end of the file, so a single extra byte after the last 13, 10 would shift
  // the text and fail.
  EXPECT_EQ(bytes.substr(bytes.size() - tail.size()), tail);
}

struct FilledCase {
  ApplicationKind kind;
  // Pairs of a slot in Answers and its text.
  std::vector<std::pair<int, std::string>> answers;
  const char* name;
  std::vector<std::string> lines;
};

// Slots 10 to 13 hold the four lines under the question for each kind; the labels take slots from
// 0 on. Slots a kind does not use are filled as well, 14 and 18 for the artist, 6 and 9 for the
// distro, to show that their text stays out of the file.
TEST_F(ApplicationFileTest, EachAnswerFollowsItsLabel) {
  const FilledCase cases[] = {
      {kArtist,
       {{0, "pixel ghost"},
        {1, "ann lee"},
        {2, "17"},
        {3, "01-02-79"},
        {4, "pg"},
        {5, "555-0101"},
        {6, "555-0102"},
        {7, "3"},
        {8, "12"},
        {9, "ansi, ascii"},
        {10, "one"},
        {11, "two"},
        {12, "three"},
        {13, "four"},
        {14, "never"},
        {18, "used"}},
       "pg-art.app",
       {"┌──────────quindle! artist app", "│ handle ........... pixel ghost",
        "│ real name ........ ann lee", "│ age .............. 17", "│ date of birth .... 01-02-79",
        "│ 2-letter abbr .... pg", "│ home phone # ..... 555-0101", "│ data phone # ..... 555-0102",
        "│ years bbs'ing .... 3", "│ years drawing .... 12", "│ kinds of work .... ansi, ascii",
        "│ why do you want to join quindle?:", "│ -one", "│ -two", "│ -three", "│ -four",
        "└──────────quindle! artist app"}},
      {kCoder,
       {{0, "nul"}, {4, "nl"}, {8, "6"}, {9, "asm, pascal"}, {13, "  spaces kept  "}},
       "nl-coder.app",
       {"┌──────────quindle! coder app", "│ handle ........... nul", "│ real name ........ ",
        "│ age .............. ", "│ date of birth .... ", "│ 2-letter abbr .... nl",
        "│ home phone # ..... ", "│ data phone # ..... ", "│ years bbs'ing .... ",
        "│ years coding ..... 6", "│ languages ........ asm, pascal",
        "│ why do you want to join quindle?:", "│ -", "│ -", "│ -", "│ -  spaces kept  ",
        "└──────────quindle! coder app"}},
      {kDistro,
       {{0, "the dark side"},
        {1, "sys"},
        {2, "bo"},
        {3, "40"},
        {4, "555-0199"},
        {5, "555-0200"},
        {6, "not"},
        {9, "used"},
        {10, "carry us"}},
       "distro.app",
       {"┌──────────quindle! distro app", "│ bbs name ............. the dark side",
        "│ sysop ................ sys", "│ sysop's real name .... bo",
        "│ age of sysop ......... 40", "│ sysop's home # ....... 555-0199",
        "│ bbs phone # .......... 555-0200", "│ why do you want to join quindle?:", "│ -carry us",
        "│ -", "│ -", "│ -", "└──────────quindle! distro app"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetAnswers(c.answers);
    WriteApplicationFile(c.kind);
    EXPECT_EQ(Read(c.name), FileText(c.lines));
  }
}

TEST_F(ApplicationFileTest, AnswersAbove127AreWrittenAsTheSameBytes) {
  // These bytes are code page 437 already and not valid UTF-8, so below only the labels go through
  // ToCp437 and the answers are appended raw.
  SetAnswers({{0, "\x80\xE1\xFF"}, {4, "\x8E\xDB"}, {10, "\xB0\xB1\xB2 caf\x82"}});
  // The name is UTF-8 on this system, the content stays code page 437.
  WriteApplicationFile(kArtist);
  const std::string name = "Ä█-art.app";
  EXPECT_EQ(Files(), std::vector<std::string>{name});
  const std::string bytes = Read(name);
  EXPECT_NE(bytes.find(ToCp437("│ handle ........... ") + "\x80\xE1\xFF\r\n"), std::string::npos);
  EXPECT_NE(bytes.find(ToCp437("│ 2-letter abbr .... ") + "\x8E\xDB\r\n"), std::string::npos);
  EXPECT_NE(bytes.find(ToCp437("│ -") + "\xB0\xB1\xB2 caf\x82\r\n"), std::string::npos);
  // The name the function returns is still code page 437; only the name on disk is UTF-8.
  EXPECT_EQ(ApplicationFileName(kArtist).view(), "\x8E\xDB-art.app");
}

TEST_F(ApplicationFileTest, AFileOfTheSameNameIsReplaced) {
  // Longer than the new file, which has 349 + 6 + 2 = 357 bytes, so writing over it without
  // cutting it off would leave some x's at the end.
  std::ofstream("zz-coder.app") << std::string(2000, 'x');
  SetAnswers({{4, "zz"}, {0, "second"}});
  WriteApplicationFile(kCoder);
  std::vector<std::string> expected = kEmptyCoderFile;
  expected[1] += "second";
  expected[5] += "zz";
  EXPECT_EQ(Read("zz-coder.app"), FileText(expected));

  // The same with two files from the program itself: the second is shorter, and must not keep the
  // tail of the first.
  SetAnswers({{0, "a much longer bbs name than the next"}});
  WriteApplicationFile(kDistro);
  SetAnswers({});
  WriteApplicationFile(kDistro);
  EXPECT_EQ(Read("distro.app"), FileText(kEmptyDistroFile));
  EXPECT_EQ(Files(), (std::vector<std::string>{"distro.app", "zz-coder.app"}));
}

TEST_F(ApplicationFileTest, TheAbbreviationNeverTakesTheFileIntoAnotherDirectory) {
  struct Case {
    const char* abbreviation;
    ApplicationKind kind;
    const char* name;
  };
  // Gives "a/" a real directory to reach. Without it a name like "a/-art.app" could not be created
  // anyway, and the check that "a" stays empty would prove nothing.
  std::filesystem::create_directory("a");
  const Case cases[] = {
      {"a/", kArtist, "a_-art.app"}, {"/", kCoder, "_-coder.app"}, {"//", kArtist, "__-art.app"},
      {"..", kArtist, "_.-art.app"}, {".", kArtist, "_-art.app"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.abbreviation);
    SetAnswers({{4, c.abbreviation}});
    // A slash becomes '_' wherever it stands, a dot only in front: ".." gives "_.".
    EXPECT_EQ(ApplicationFileName(c.kind).view(), c.name);
    WriteApplicationFile(c.kind);
    EXPECT_TRUE(std::filesystem::is_regular_file(c.name));
    // The file keeps the abbreviation as typed.
    EXPECT_NE(Read(c.name).find(ToCp437("│ 2-letter abbr .... ") + c.abbreviation + "\r\n"),
              std::string::npos);
  }
  EXPECT_TRUE(std::filesystem::is_empty("a"));
  // "a" is the directory made above, since Files lists directories too.
  EXPECT_EQ(Files(), (std::vector<std::string>{"_-art.app", "_-coder.app", "_.-art.app",
                                               "__-art.app", "a", "a_-art.app"}));
  EXPECT_FALSE(std::filesystem::exists(dir.parent_path() / "-art.app"));
}

// A failure ends the program with the report and the error number as its exit code, and shows the
// application's text after the report.
TEST_F(ApplicationFileTest, AFullDiskEndsWith101AndTheApplicationsText) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs to fill needs root";
  std::filesystem::create_directory("full");
  // The file system holds only two blocks of 4096 bytes. An ASSERT, because without the mount the
  // filler would go to the ordinary disk and the write would not fail.
  ASSERT_EQ(mount("tmpfs", "full", "tmpfs", 0, "size=8k"), 0) << std::strerror(errno);
  // Entered after the mount, so relative names land on the small file system. From here to the
  // umount nothing may return early, or the mount would stay behind and be in the way of TearDown.
  std::filesystem::current_path("full");
  {
    // Everything the file system has, taken.
    std::ofstream filler("filler", std::ios::binary);
    const std::string block(4096, 'x');
    // Flushing each block makes a failed write show at once and end the loop. 64 blocks are 256
    // KiB, far more than the 8 KiB there are.
    for (int i = 0; i < 64 && filler; ++i) filler.write(block.data(), block.size()).flush();
  }
  std::ofstream("fd-art.app") << "";  // an earlier, empty file of that name
  SetAnswers({{4, "fd"}, {10, "please keep this"}});
  const ProgramEnded end = WriteExpectingTheEnd(kArtist);
  // Listed before the umount, after which these files are gone.
  const auto left = Files();
  // A file system that is still a working directory is busy and cannot be unmounted.
  std::filesystem::current_path(dir);
  umount("full");
  EXPECT_EQ(end.code, 101);
  EXPECT_EQ(end.report, "Runtime error 101 at WriteApplicationFile.");
  std::vector<std::string> expected = kEmptyArtistFile;
  expected[5] += "fd";
  expected[12] += "please keep this";
  // The appendix is the complete text the file would have had, so the applicant's answers are not
  // lost with the failed write.
  EXPECT_EQ(end.appendix, FileText(expected));
  // The file of that name is still there, and no other file remains beside it.
  EXPECT_EQ(left, (std::vector<std::string>{"fd-art.app", "filler"}));
}

TEST_F(ApplicationFileTest, ANameTakenByADirectoryEndsWithTheSystemsErrorNumber) {
  // The distro's name does not depend on an answer, so a directory can take it beforehand; opening
  // it for writing then fails with EISDIR.
  std::filesystem::create_directory("distro.app");
  SetAnswers({{0, "board"}});
  const ProgramEnded end = WriteExpectingTheEnd(kDistro);
  EXPECT_EQ(end.code, EISDIR);
  EXPECT_EQ(end.report, "Runtime error " + std::to_string(EISDIR) + " at WriteApplicationFile.");
  std::vector<std::string> expected = kEmptyDistroFile;
  expected[1] += "board";
  EXPECT_EQ(end.appendix, FileText(expected));
}

// As an unprivileged user (nobody, when the tests run as root, who may write anywhere).
TEST_F(ApplicationFileTest, ADirectoryWithoutWritePermissionEndsWithTheSystemsErrorNumber) {
  if (geteuid() == 0) {
    // Makes nobody the owner, so that the owner permissions set next are the ones that apply to
    // the child.
    ASSERT_EQ(chown(dir.c_str(), kNobody, kNobody), 0);
  }
  // Reading and entering stay allowed, so the directory can still be listed; only creating a file
  // in it fails.
  std::filesystem::permissions(
      dir, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  SetAnswers({{4, "ro"}});
  std::vector<std::string> expected = kEmptyCoderFile;
  expected[5] += "ro";
  // The check runs in a forked child, whose memory and test failures do not come back to this
  // process. So the results are compared inside and returned as text, one line for each difference
  // and "" when all three match.
  EXPECT_EQ(AsUnprivilegedUser([&]() -> std::string {
              const ProgramEnded end = WriteExpectingTheEnd(kCoder);
              return Unless("code", end.code, EACCES) +
                     Unless(
                         "report", end.report,
                         "Runtime error " + std::to_string(EACCES) + " at WriteApplicationFile.") +
                     Unless("appendix", end.appendix, FileText(expected));
            }),
            "");
  // Looked at by the parent after the child has ended: the failed write left no file, not even a
  // partial one.
  EXPECT_TRUE(Files().empty());
}

}  // namespace
