// The reader against the writer: every kind's answers written by quindle-apply's own writer and
// read back field by field under the file's labels, a partial application and one a killed save
// cut, and what is no application turned away with its reason.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "apps/answers.h"
#include "apps/application_file.h"
#include "display/console.h"
#include "display/text_file.h"
#include "inbox/application_reader.h"
#include "memory_backend.h"
#include "screen_text.h"
#include "temporary_directory.h"

namespace {

using namespace std::string_literals;

using Labels = std::vector<std::string>;
// The order is the order of the slots: label i names Answers[i], which ExpectAnswers relies on.
// Slots 10 to 13 hold the reasons for every kind.
const Labels kArtistLabels = {"handle",        "real name",    "age",          "date of birth",
                              "2-letter abbr", "home phone #", "data phone #", "years bbs'ing",
                              "years drawing", "kinds of work"};
const Labels kCoderLabels = {"handle",        "real name",    "age",          "date of birth",
                             "2-letter abbr", "home phone #", "data phone #", "years bbs'ing",
                             "years coding",  "languages"};
// Six labels only, so slots 6 to 9, which Answer fills too, must not turn up in a distro
// application.
const Labels kDistroLabels = {"bbs name",     "sysop",          "sysop's real name",
                              "age of sysop", "sysop's home #", "bbs phone #"};

std::string Read(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void Write(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

class ReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = MakeTemporaryDirectory("quindle-reader");
    int error = 0;
    // WriteApplicationFile takes no path: the inbox set here is where it writes, and the tests
    // look for its files in dir.
    ASSERT_TRUE(UseInbox(dir.string(), error)) << error;
    StartConsole(backend);
  }
  void TearDown() override {
    UseCurrentDirectory();
    std::filesystem::remove_all(dir);
  }
  // Answers of their own in every slot, CP437: é (130), a comma and quotes, an escape, a
  // formula, and one left empty.
  static void Answer() {
    // The slot number in each text shows up a value read into the wrong slot; the lines after the
    // loop then replace four slots.
    for (std::size_t slot = 0; slot < Answers.size(); ++slot)
      Answers[slot].Assign("answer " + std::to_string(slot) + " caf\x82, \"q\"");
    Answers[0].Assign("=HYPERLINK(\"x\")");
    Answers[kAbbreviationSlot].Assign("\x82z");
    Answers[2].Clear();
    Answers[11].Assign("esc \x1B[31m bell \x07");
  }
  // What the reader must give for the slots of `labels` and the reason lines.
  static void ExpectAnswers(const InboxApplication& app, const Labels& labels) {
    // Ends this function before the loop below could index past app.answers; the calling test goes
    // on.
    ASSERT_EQ(app.answers.size(), labels.size());
    for (std::size_t i = 0; i < labels.size(); ++i) {
      EXPECT_EQ(app.answers[i].first, labels[i]);
      EXPECT_EQ(app.answers[i].second, Utf8(Answers[i].view())) << labels[i];
    }
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(app.why[i], Utf8(Answers[10 + i].view()));
  }
  MemoryBackend backend;
  std::filesystem::path dir;
};

TEST_F(ReaderTest, EveryKindReadsBackWhatTheWriterWrote) {
  const struct {
    ApplicationKind kind;
    const Labels& labels;
    const char* kind_name;
  } cases[] = {{kArtist, kArtistLabels, "artist"},
               {kCoder, kCoderLabels, "coder"},
               {kDistro, kDistroLabels, "distro"}};
  for (const auto& c : cases) {
    Answer();
    const std::string name(WriteApplicationFile(c.kind).view());
    InboxApplication app;
    std::string error;
    // The writer's name is CP437, like the answers, so it has to become UTF-8 to be a path: é is
    // byte 82 in the one and C3 A9 in the other.
    ASSERT_TRUE(ReadInboxApplication((dir / Utf8(name)).string(), app, error)) << error;
    EXPECT_EQ(app.kind, c.kind);
    EXPECT_EQ(KindName(app.kind), c.kind_name);
    EXPECT_FALSE(app.partial);
    ExpectAnswers(app, c.labels);
    EXPECT_EQ(app.answers[2].second, "") << "an empty answer";
    // Slot 0 is the handle or the bbs name, so one expectation serves every kind. The formula is
    // given as written; defusing belongs to the CSV export.
    EXPECT_EQ(ApplicantName(app), "=HYPERLINK(\"x\")");
    EXPECT_EQ(Abbreviation(app), c.kind == kDistro ? "" : "éz");
    EXPECT_EQ(app.why[1], "esc ←[31m bell •") << "control codes as their glyphs";
    struct stat status {};
    ASSERT_EQ(stat(app.file.c_str(), &status), 0);
    // The time received is the file's modification time in whole seconds; the stat above also
    // shows that app.file is a usable path.
    EXPECT_EQ(app.received, status.st_mtim.tv_sec);
  }
}

TEST_F(ReaderTest, APartialApplicationWholeOrCutReadsBack) {
  Answer();
  ASSERT_EQ(WritePartialApplicationFile(kCoder), 0);
  const std::filesystem::path path = dir / "\xC3\xA9z-coder-partial.app";
  InboxApplication app;
  std::string error;
  ASSERT_TRUE(ReadInboxApplication(path.string(), app, error)) << error;
  EXPECT_TRUE(app.partial);
  EXPECT_EQ(app.kind, kCoder);
  ExpectAnswers(app, kCoderLabels);

  // What a killed save leaves and the next start names partial: any beginning of the layout,
  // cut inside a fixed text, inside an answer or between 13 and 10.
  const std::string whole = Read(path);
  const std::size_t fourth_line = whole.find("\xB3 date");
  // In order: after the first line, after the letters dat of a label, one byte short of a line
  // end, between its 13 and 10, and before the last 10.
  for (std::size_t cut : {whole.find("\r\n") + 2, fourth_line + 5, fourth_line - 3, fourth_line - 1,
                          whole.size() - 1}) {
    // It is the name that allows a cut: the next test has such a text refused under a plain name.
    // Missing answers still get their labels, with empty values.
    ASSERT_TRUE(ParseInboxApplication(whole.substr(0, cut), "x-coder-partial_0002.app", app, error))
        << cut << ": " << error;
    EXPECT_TRUE(app.partial);
    EXPECT_EQ(app.answers.size(), kCoderLabels.size());
  }
  ASSERT_TRUE(
      ParseInboxApplication(whole.substr(0, fourth_line - 1), "x-coder-partial.app", app, error));
  EXPECT_EQ(app.answers[1].second, Utf8(Answers[1].view())) << "the 13 of a cut line end dropped";
  EXPECT_EQ(app.answers[3].second, "");
}

TEST(Reader, WhatIsNoApplicationIsTurnedAwayWithItsReason) {
  // Empties what an earlier test may have left, as this one does not use the fixture that fills
  // the slots.
  Answers = {};
  const std::string dir = MakeTemporaryDirectory("quindle-reader").string();
  int error_number = 0;
  ASSERT_TRUE(UseInbox(dir, error_number));
  MemoryBackend backend;
  StartConsole(backend);
  Answers[0].Assign("d");
  const std::string whole =
      Read(std::filesystem::path(dir) / std::string(WriteApplicationFile(kDistro).view()));
  UseCurrentDirectory();
  std::filesystem::remove_all(dir);
  const struct {
    std::string bytes;
    const char* name;
    const char* reason;
  } cases[] = {
      {"hello\r\n", "x-art.app", "not an application: it has none of the three layouts"},
      {"", "x-art-partial.app", "not an application: it has none of the three layouts"},
      {whole + "more", "distro.app",
       "not an application: something follows the distro layout's last line"},
      {whole.substr(0, 40), "distro.app",
       "not an application: the distro layout ends after line 1 of 13"},
      {whole.substr(0, 32) + "\xB3 bbs nam: x\r\n", "distro.app",
       "not an application: line 2 is not the distro layout's"},
      {whole.substr(0, 32) + "\xB3 bbs nam: x\r\n", "distro-partial.app",
       "not an application: line 2 is not the distro layout's"},
      {whole.substr(0, whole.size() - 2) + "\n", "distro.app",
       "not an application: line 13 is not the distro layout's"},
      {whole.substr(0, whole.size() - 2), "distro.app",
       "not an application: the distro layout's last line is not ended by CR LF"},
      {whole.substr(0, whole.size() - 1), "distro.app",
       "not an application: the distro layout's last line is not ended by CR LF"},
  };
  for (const auto& c : cases) {
    InboxApplication app;
    std::string error;
    EXPECT_FALSE(ParseInboxApplication(c.bytes, c.name, app, error)) << c.name;
    EXPECT_EQ(error, c.reason) << c.name << ": " << Utf8(c.bytes);
  }
}

TEST(Reader, ReadingAFileTellsWhyItCannot) {
  const std::filesystem::path dir = MakeTemporaryDirectory("quindle-reader");
  // One byte over the limit, so a check that is off by one shows.
  Write(dir / "big.app", std::string(kMostApplicationSize + 1, 'x'));
  // Asked for by name, a directory gets a reason; the listing in the next test passes over one
  // without a word.
  std::filesystem::create_directory(dir / "dir.app");
  const struct {
    std::string name;
    const char* reason;
  } cases[] = {
      {"missing.app", "cannot be read: No such file or directory"},
      {"big.app", "not an application: larger than 64 KiB"},
      {"dir.app", "not an application: a directory"},
  };
  for (const auto& c : cases) {
    InboxApplication app;
    std::string error;
    EXPECT_FALSE(ReadInboxApplication((dir / c.name).string(), app, error)) << c.name;
    EXPECT_EQ(error, c.reason) << c.name;
  }
  std::filesystem::remove_all(dir);
}

// In a directory what is no application is passed over silently, and a *.app entry that cannot
// be read is named, a link that leads nowhere too.
TEST(Reader, ADirectoryNamesWhatCannotBeReadAndPassesOverTheRest) {
  const std::filesystem::path dir = MakeTemporaryDirectory("quindle-reader");
  Write(dir / "notes.txt", "notes\n");
  Write(dir / ".hidden.app", "hello\r\n");
  Write(dir / "hello.app", "hello\r\n");
  std::filesystem::create_directory(dir / "folder.app");
  // A plain open of a pipe for reading waits for a writer, so a reader that tried it would hang
  // here.
  ASSERT_EQ(mkfifo((dir / "pipe.app").c_str(), 0600), 0);
  // Link targets are relative to the directory that holds the link. This one leads to a directory
  // and is passed over as folder.app is.
  std::filesystem::create_symlink("folder.app", dir / "to-folder.app");
  std::filesystem::create_symlink("nowhere.app", dir / "dangling.app");
  InboxListing listing;
  std::string error;
  ASSERT_TRUE(ReadInboxDirectory(dir.string(), listing, error)) << error;
  EXPECT_TRUE(listing.applications.empty());
  const std::string prefix = dir.string() + "/";
  // The list is compared whole, in order of name: dangling.app comes first though hello.app was
  // made earlier.
  EXPECT_EQ(listing.errors,
            (std::vector<std::string>{
                prefix + "dangling.app: cannot be read: No such file or directory",
                prefix + "hello.app: not an application: it has none of the three layouts"}));
  std::filesystem::remove_all(dir);
}

TEST(Reader, NamesTellApplicationsAndPartialOnes) {
  // Names are judged alone, with no file behind them. Partial means -partial at the end of the
  // stem, or before _ and four or more digits; partial.app has no hyphen before the word and so
  // does not count. A leading dot rules a name out, whatever its ending.
  const struct {
    const char* name;
    bool application;
    bool partial;
  } cases[] = {
      {"pg-art.app", true, false},
      {"_art.app", true, false},
      {"distro_0002.app", true, false},
      {"pg-art-partial.app", true, true},
      {"distro-partial_0002.app", true, true},
      {"distro-partial_12345.app", true, true},
      {"x-partial_02.app", true, false},  // not a derived name: fewer than four digits
      {"partial.app", true, false},
      {".quindle-apply-12-1.tmp", false, false},
      {".hidden.app", false, false},
      {".app", false, false},
      {"notes.txt", false, false},
      {"pg-art.app~", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsApplicationName(c.name), c.application) << c.name;
    EXPECT_EQ(IsPartialName(c.name), c.partial) << c.name;
  }
}

TEST(Reader, ShowTextIsUtf8WithNoControlCharacterLeft) {
  // 13 and 10 together make one line end and a lone 10 does too, while a lone 13 becomes its
  // glyph. Text without a last line end gets one, but empty text stays empty. The s suffix keeps
  // the bytes after the nul, where a plain literal would stop.
  const struct {
    std::string bytes;
    std::string shown;
  } cases[] = {
      {"\xDA\xC4 app\r\n\xB3 caf\x82\r\n", "┌─ app\n│ café\n"},
      {"no line end", "no line end\n"},
      {"esc \x1B[2J and \x9B", "esc ←[2J and ¢\n"},
      {"a lone \r, a lone \n, nul \0, del \x7F"s, "a lone ♪, a lone \n, nul  , del ⌂\n"},
      {"tab\tbell\x07", "tab○bell•\n"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ShowText(c.bytes), c.shown) << c.bytes;
}

TEST(Reader, VisibleNameLeavesNoControlCharacterNorBrokenUtf8) {
  // A whole control character becomes one mark, so C2 9B gives a single ?, but bytes that are not
  // valid UTF-8 give one each: ED A0 80 encodes the surrogate D800 and gives three. E0 80 AF is
  // too long a form of 2F, the slash, and is not taken for it.
  const struct {
    std::string name;
    const char* visible;
  } cases[] = {
      {"\xC3\xA9z-art.app", "éz-art.app"}, {"a\x1B[2Jb.app", "a?[2Jb.app"},
      {"tab\tand\nline", "tab?and?line"},  {"c1 \xC2\x9B here", "c1 ? here"},
      {"latin1 \xE9.app", "latin1 ?.app"}, {"overlong \xC0\xAF", "overlong ??"},
      {"cut \xE2\x94", "cut ??"},          {"1F600 \xF0\x9F\x98\x80", "1F600 😀"},
      {"D800 \xED\xA0\x80", "D800 ???"},   {"110000 \xF4\x90\x80\x80", "110000 ????"},
      {"2F \xE0\x80\xAF", "2F ???"},
  };
  for (const auto& c : cases) EXPECT_EQ(VisibleName(c.name), c.visible) << c.name;
}

}  // namespace
