// The three stored pictures: the texts, attributes and free regions that the menu, the forms and
// the animations draw over, and the picture tool's conversions between the text sources, the
// stored records and raw .bin pictures.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "display/console.h"
#include "display/cp437.h"
#include "memory_backend.h"
#include "screen_text.h"
#include "shell/main_menu.h"
#include "shell/pictures.h"

namespace {

// The attributes of columns `from` to `to` of a row as hex, two digits a cell.
std::string Attributes(const TextMemory& cells, int row, int from, int to) {
  std::string out;
  // Two hex digits and the terminating zero. Columns count from 1 and `to` is included, so 33 to
  // 51 gives 19 cells and 38 digits.
  char hex[3];
  for (int x = from; x <= to; ++x) {
    std::snprintf(hex, sizeof hex, "%02X", AttributeAt(cells, x, row));
    out += hex;
  }
  return out;
}

// Counts copies of the whole string, not bytes: a box character is several bytes in UTF-8, yet 76
// copies of it stand for 76 cells, and 19 copies of "0F" for 19 attributes.
std::string Repeat(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// The mask 0x70 keeps only the background bits, so a blank in 0F or 04 passes alike. The blink bit
// is left to the test of the headers.
bool BlankOnBlack(const TextMemory& cells, int x, int y) {
  return CharacterAt(cells, x, y) == ' ' && (AttributeAt(cells, x, y) & 0x70) == 0;
}

// These are filled before main runs, so the stored pictures must already be initialised by then,
// which constant data in the program is.
const TextMemory kTitle = Cells(TitleScreen);
const TextMemory kMenu = Cells(MenuScreen);
const TextMemory kExit = Cells(ExitScreen);

// The items' box is 22 columns wide, as the menu's text is with its two blanks on either side.
bool InItems(int x, int y) { return y >= 17 && y <= 19 && x >= 31 && x <= 52; }
// 19 columns, the exact length of "press [esc] to exit". Moving the hint means changing this range
// along with the literal ranges in the tests.
bool InHint(int x, int y) { return y == 22 && x >= 33 && x <= 51; }

TEST(Pictures, HeadersAreTheSameAndNoCellBlinks) {
  for (const ScreenImage* image : {&TitleScreen, &MenuScreen, &ExitScreen}) {
    EXPECT_EQ(image->width, 80);
    EXPECT_EQ(image->height, 25);
    // Two bytes a cell, character and attribute: 80 × 25 × 2 = 4000.
    EXPECT_EQ(image->length, 4000);
    const TextMemory cells = Cells(*image);
    for (int y = 1; y <= 25; ++y)
      for (int x = 1; x <= 80; ++x)
        EXPECT_EQ(AttributeAt(cells, x, y) & 0x80, 0) << "blinks at column " << x << ", row " << y;
  }
}

TEST(Pictures, TitleIsTheMenuWithTheEscapeHint) {
  for (int y = 1; y <= 25; ++y)
    for (int x = 1; x <= 80; ++x)
      if (!InHint(x, y)) {
        // Columns and rows count from 1, the cells from 0: column 33 of row 22 is cell 80 × 21 +
        // 32 = 1712.
        EXPECT_EQ(kTitle[static_cast<std::size_t>(80 * (y - 1) + x - 1)],
                  kMenu[static_cast<std::size_t>(80 * (y - 1) + x - 1)])
            << "column " << x << ", row " << y;
      }
  EXPECT_EQ(RowText(kTitle, 22, 33, 51), "press [esc] to exit");
  // Five cells of red for "press", light red for the blank and the opening bracket, white for
  // "esc", light red for the closing bracket, then eight of red for the rest: 19 in all.
  EXPECT_EQ(Attributes(kTitle, 22, 33, 51), "04040404040C0C0F0F0F0C0404040404040404");
  EXPECT_EQ(RowText(kMenu, 22, 33, 51), std::string(19, ' '));
  EXPECT_EQ(Attributes(kMenu, 22, 33, 51), Repeat("0F", 19));
}

// The first drawing of the menu over the menu picture changes no cell.
TEST(Pictures, MenuShowsTheItemsAsTheMenuDrawsThemWithTheFirstHighlighted) {
  // The console must run on the memory backend before anything is drawn. The picture goes in
  // first, as DrawMenu is expected to draw the same cells over it.
  MemoryBackend backend;
  StartConsole(backend);
  CopyToScreen(MenuScreen);
  DrawMenu(kArtist);
  // The item rows are compared as text and hex first, so that a failure shows what differs. The
  // comparison of the whole screen after them says only yes or no, but also catches a stray cell
  // elsewhere.
  for (int y = 17; y <= 19; ++y) {
    EXPECT_EQ(RowText(kMenu, y), RowText(ScreenCells(), y));
    EXPECT_EQ(Attributes(kMenu, y, 1, 80), Attributes(ScreenCells(), y, 1, 80));
  }
  EXPECT_TRUE(ScreenCells() == kMenu);
  EXPECT_EQ(RowText(kMenu, 17, 31, 52), "  apply as an artist  ");
  // The title shows the first item highlighted too: 4C is light red on red, over all 22 columns of
  // the box.
  EXPECT_EQ(Attributes(kTitle, 17, 31, 52), Repeat("4C", 22));
}

// Rows 16 to 23 hold the frame, the items and the hint and nothing else; the question window
// (columns 24 to 63 from row 17) and row 19 from column 53 are blank on black.
TEST(Pictures, LowerAreaHoldsOnlyTheFrameItemsAndHint) {
  const std::set<int> frame_columns = {2, 3, 22, 23, 24, 63, 64, 71, 72, 78, 79};
  // Converted to code page 437, where each of these is a single byte, so that a cell's character
  // can be looked up with find.
  const std::string shades(Cp437("░▒▓█▄▀▌▐■").view());
  for (const TextMemory* cells : {&kTitle, &kMenu}) {
    for (int y = 16; y <= 23; ++y) {
      for (int x = 1; x <= 80; ++x) {
        // Only the title may have text in the hint's place. In the menu those cells go through the
        // checks below and must be blank.
        if (InItems(x, y) || (cells == &kTitle && InHint(x, y))) continue;
        // The free region wins over the frame's columns: a frame character in column 24 or 63 is
        // allowed in row 16 only, and in row 19 none is allowed from column 53 on.
        bool free = (y >= 17 && x >= 24 && x <= 63) || (y == 19 && x >= 53);
        // A blank in a frame column is not taken for frame. It falls to the other branch and must
        // be on black.
        bool frame = !free && frame_columns.count(x) && CharacterAt(*cells, x, y) != ' ';
        if (frame) {
          EXPECT_NE(shades.find(static_cast<char>(CharacterAt(*cells, x, y))), std::string::npos)
              << "frame cell at column " << x << ", row " << y << ": " << RowText(*cells, y);
          EXPECT_EQ(AttributeAt(*cells, x, y), 0x04) << "column " << x << ", row " << y;
        } else {
          EXPECT_TRUE(BlankOnBlack(*cells, x, y)) << "column " << x << ", row " << y << ":\n"
                                                  << RowText(*cells, y) << "\n"
                                                  << Attributes(*cells, y, 1, 80);
        }
      }
    }
    EXPECT_EQ(RowText(*cells, 16, 2, 3).find(' '), std::string::npos) << "the frame's top";
    EXPECT_EQ(RowText(*cells, 24), " ▓" + Repeat("▄", 76) + "▓ ");
    EXPECT_EQ(Attributes(*cells, 24, 2, 79), Repeat("04", 78));
    EXPECT_EQ(RowText(*cells, 25), std::string(80, ' '));
  }
}

// The logo: red, dark grey and white, on black and on bands of light grey, brown and red that
// follow one another in that order from the top down.
TEST(Pictures, LogoKeepsItsColours) {
  // Gives a background its place from the top down: light grey 1, brown 2, red 3, and 0 for black
  // or a colour that the logo may not use.
  auto band = [](int background) {
    return background == 7 ? 1 : background == 6 ? 2 : background == 4 ? 3 : 0;
  };
  int non_blank = 0;
  for (int x = 1; x <= 80; ++x) {
    // The lowest band reached so far, kept for each column by itself. Backgrounds 7, 0, 6, 4
    // downwards pass, since black is skipped without a reset; 4 and then 6 fails, as 2 is less
    // than 3.
    int deepest = 0;
    for (int y = 1; y <= 15; ++y) {
      Byte a = AttributeAt(kMenu, x, y);
      if (CharacterAt(kMenu, x, y) != ' ') {
        ++non_blank;
        EXPECT_TRUE((a & 15) == 4 || (a & 15) == 8 || (a & 15) == 15) << x << "," << y;
      }
      int b = (a >> 4) & 7;
      EXPECT_TRUE(b == 0 || band(b) > 0) << "background " << b << " at " << x << "," << y;
      if (band(b) == 0) continue;
      EXPECT_GE(band(b), deepest) << "bands out of order at column " << x << ", row " << y;
      deepest = band(b);
    }
  }
  // Without this an empty picture would pass, as the colour checks above look only at cells that
  // hold something.
  EXPECT_GT(non_blank, 300);
}

TEST(Pictures, ExitShowsWhereToUpload) {
  EXPECT_EQ(RowText(kExit, 1, 1, 54), Repeat("─", 54));
  EXPECT_EQ(Attributes(kExit, 1, 1, 54), Repeat("01", 54));
  EXPECT_EQ(RowText(kExit, 1, 55, 63).find("─"), std::string::npos) << RowText(kExit, 1);
  EXPECT_EQ(RowText(kExit, 1, 64, 73), Repeat("─", 10));
  EXPECT_EQ(Attributes(kExit, 1, 64, 73), Repeat("01", 10));
  EXPECT_EQ(RowText(kExit, 1, 75, 80).find(' '), std::string::npos) << "the artist's signature";
  EXPECT_EQ(Attributes(kExit, 1, 75, 80), Repeat("09", 6));
  EXPECT_EQ(RowText(kExit, 2, 73, 80), "^Quindle");
  EXPECT_EQ(Attributes(kExit, 2, 73, 80), Repeat("09", 8));
  EXPECT_EQ(RowText(kExit, 3, 4, 22), "upload your app to:");
  EXPECT_EQ(Attributes(kExit, 3, 1, 36), Repeat("0F", 36));

  struct Site {
    int row;
    std::string suffix;
  };
  for (const Site& site : {Site{5, " whq."}, Site{8, " can. hq."}}) {
    EXPECT_NE(CharacterAt(kExit, 1, site.row), ' ') << "the site's name from column 1";
    // The number stands in the row below the site's name. Its trailing blanks are cut so that the
    // suffix can be compared at the very end.
    std::string number = RowText(kExit, site.row + 1, 1, 36);
    number.erase(number.find_last_not_of(' ') + 1);
    EXPECT_EQ(number.substr(0, 2), "  ");
    EXPECT_NE(std::string("+(0123456789").find(number[2]), std::string::npos) << number;
    // Must stop the test here: with a shorter text the unsigned subtraction below would wrap round
    // and substr would throw.
    ASSERT_GT(number.size(), site.suffix.size());
    EXPECT_EQ(number.substr(number.size() - site.suffix.size()), site.suffix) << number;
    EXPECT_EQ(Attributes(kExit, site.row, 1, 36), Repeat("0F", 36));
    EXPECT_EQ(Attributes(kExit, site.row + 1, 1, 36), Repeat("0F", 36));
  }

  std::string credits = RowText(kExit, 22, 1, 61);
  EXPECT_NE(credits[0], ' ');
  EXPECT_NE(credits.find("getinput"), std::string::npos) << credits;
  EXPECT_EQ(Attributes(kExit, 22, 1, 80), Repeat("0F", 80));
  EXPECT_EQ(RowText(kExit, 22, 62, 80), std::string(19, ' '));
  for (int y = 23; y <= 25; ++y) {
    EXPECT_EQ(RowText(kExit, y), std::string(80, ' '));
    EXPECT_EQ(Attributes(kExit, y, 1, 80), Repeat("0F", 80));
  }
}

// The drawing in columns 37 to 80 of rows 1 to 21 keeps to white, dark grey, green, blue, cyan,
// light red and brown (on black, blue, green, cyan or brown).
TEST(Pictures, ExitDrawingKeepsItsColours) {
  const std::set<int> foregrounds = {15, 8, 2, 1, 3, 12, 6};
  const std::set<int> backgrounds = {0, 1, 2, 3, 6};
  int drawn = 0;
  for (int y = 1; y <= 21; ++y) {
    for (int x = 37; x <= 80; ++x) {
      if ((y == 1 && (x < 55 || x > 63)) || (y == 2 && x >= 73)) continue;  // rule, signatures
      // The background is checked before blanks are skipped, because a blank cell still shows it.
      // A blank's foreground cannot be seen, so it is not checked.
      Byte a = AttributeAt(kExit, x, y);
      EXPECT_TRUE(backgrounds.count((a >> 4) & 7)) << "column " << x << ", row " << y;
      if (CharacterAt(kExit, x, y) == ' ') continue;
      ++drawn;
      EXPECT_TRUE(foregrounds.count(a & 15)) << "column " << x << ", row " << y;
    }
  }
  EXPECT_GT(drawn, 400);
}

// ---- The picture tool ----

std::filesystem::path ToolPath() {
  // The tool is looked for beside the running test program, whatever the working directory, so the
  // build must put both in one folder. The link under /proc ties this to Linux.
  return std::filesystem::read_symlink("/proc/self/exe").parent_path() / "picture_tool";
}

std::filesystem::path ArtPath(const char* name) {
  return std::filesystem::path(QUINDLE_SOURCE_DIR) / "src/shell/art" / name;
}

// Read as binary, so every byte comes back unchanged. A file that cannot be opened gives an empty
// string, not an error.
std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const std::filesystem::path& path, const std::string& data) {
  // The stream is a temporary that closes at the end of the statement, so the data is in the file
  // before the tool is started.
  std::ofstream(path, std::ios::binary) << data;
}

// `status` is what std::system returns, not a plain exit code, so the tests only compare it with
// 0.
struct ToolRun {
  int status;
  std::string errors;
};

// Gives each test a folder of its own, named by process and test so that parallel runs do not
// meet, and removes it afterwards. Run starts the real tool through the shell.
class PictureTool : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::path(::testing::TempDir()) /
           ("picture_tool_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  ToolRun Run(const std::vector<std::string>& args) {
    // Each argument stands in single quotes, which keeps blanks in paths whole; an argument must
    // not hold a single quote itself. The file "errors" is overwritten by each run, so tests
    // should not use that name.
    std::string command = "'" + ToolPath().string() + "'";
    for (const auto& arg : args) command += " '" + arg + "'";
    command += " 2>'" + (dir_ / "errors").string() + "'";
    int status = std::system(command.c_str());
    return {status, ReadAll(dir_ / "errors")};
  }
  std::string At(const char* name) { return (dir_ / name).string(); }

  std::filesystem::path dir_;
};

std::string RecordOf(const ScreenImage& image) {
  // The header is three 16-bit numbers, low byte first: width, height and length, 4000 being 0FA0h
  // and so A0 0F. They are written out here rather than taken from the image, so the expected
  // bytes do not depend on its fields.
  std::string out = {80, 0, 25, 0, static_cast<char>(4000 & 0xFF), static_cast<char>(4000 >> 8)};
  return out + std::string(image.cells.begin(), image.cells.end());
}

// The lines of a source that are not comments.
std::string Significant(const std::string& source) {
  // Empty lines are dropped as well, so two sources compare equal when only their comments and
  // spacing differ.
  std::istringstream in(source);
  std::string out, line;
  while (std::getline(in, line))
    if (!line.empty() && line[0] != ';') out += line + "\n";
  return out;
}

TEST_F(PictureTool, RoundTripsBetweenSourcesRecordsAndRawPictures) {
  ToolRun run = Run({"records", ArtPath("title.txt"), ArtPath("menu.txt"), ArtPath("exit.txt"),
                     At("pictures.rec")});
  ASSERT_EQ(run.status, 0) << run.errors;
  ASSERT_EQ(ReadAll(At("pictures.rec")),
            RecordOf(TitleScreen) + RecordOf(MenuScreen) + RecordOf(ExitScreen));

  const ScreenImage* images[] = {&TitleScreen, &MenuScreen, &ExitScreen};
  const char* names[] = {"title", "menu", "exit"};
  // The order matters after the loop too: raw.bin is left holding the exit picture, which the
  // SAUCE check then uses.
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(names[k]);
    // A name after the colon picks one picture out of the file of records.
    ASSERT_EQ(Run({"bin", At("pictures.rec") + ":" + names[k], At("raw.bin")}).status, 0);
    std::string raw = ReadAll(At("raw.bin"));
    ASSERT_EQ(raw, std::string(images[k]->cells.begin(), images[k]->cells.end()));
    // A cell of a raw picture: 160 bytes a row, character then attribute.
    EXPECT_EQ(static_cast<Byte>(raw[160 * 23 + 2 * 1]), images[k]->cells[2 * (80 * 23 + 1)]);

    // From raw to text and back must lose nothing, whichever picture it is.
    ASSERT_EQ(Run({"text", At("raw.bin"), At("again.txt")}).status, 0);
    ASSERT_EQ(Run({"bin", At("again.txt"), At("again.bin")}).status, 0);
    EXPECT_EQ(ReadAll(At("again.bin")), raw);
    if (k > 0) {  // the menu and exit sources are whole pictures in the tool's own layout
      const std::string source = ReadAll(ArtPath(k == 1 ? "menu.txt" : "exit.txt"));
      EXPECT_EQ(Significant(ReadAll(At("again.txt"))), Significant(source));
      // Redrawn as a .bin and turned back over its source, or written from the source itself,
      // the source keeps the words that open it, byte for byte.
      WriteAll(At("redrawn.txt"), source);
      ASSERT_EQ(Run({"text", At("raw.bin"), At("redrawn.txt")}).status, 0);
      EXPECT_EQ(ReadAll(At("redrawn.txt")), source);
      // copy.txt may still hold another text from an earlier step. The words must come from the
      // source being read, not from the file being replaced.
      ASSERT_EQ(Run({"text", ArtPath(k == 1 ? "menu.txt" : "exit.txt"), At("copy.txt")}).status, 0);
      EXPECT_EQ(ReadAll(At("copy.txt")), source);
      // So do words in paragraphs, and behind the byte-order mark an editor may put in front.
      const std::string paragraphs = "; the first paragraph\n\n; the second\n\n" + source;
      WriteAll(At("marked.txt"), "\xEF\xBB\xBF" + paragraphs);
      ASSERT_EQ(Run({"text", At("marked.txt"), At("copy.txt")}).status, 0);
      EXPECT_EQ(ReadAll(At("copy.txt")), paragraphs);
      // Here the words come from the file being replaced, since a raw picture has none. The
      // byte-order mark is not written back.
      ASSERT_EQ(Run({"text", At("raw.bin"), At("marked.txt")}).status, 0);
      EXPECT_EQ(ReadAll(At("marked.txt")), paragraphs);
    }
  }

  // An ANSI editor's SAUCE description after the cells is left out.
  std::string sauce(128, ' ');
  sauce.replace(0, 7, "SAUCE00");
  // In a SAUCE record this byte counts the comment lines. Left as a blank it would announce 32 of
  // them.
  sauce[104] = 0;
  // The byte 1Ah is the end-of-file mark that comes between the cells and the record.
  WriteAll(At("sauce.bin"), ReadAll(At("raw.bin")) + "\x1A" + sauce);
  ASSERT_EQ(Run({"bin", At("sauce.bin"), At("plain.bin")}).status, 0);
  EXPECT_EQ(ReadAll(At("plain.bin")), ReadAll(At("raw.bin")));
}

TEST_F(PictureTool, RejectsMalformedSourcesAtLineAndColumn) {
  auto whole = [](int broken_line, const std::string& replacement) {
    std::string out = "; a comment\ncharacters\n";
    for (int row = 1; row <= 25; ++row)
      out += (row + 2 == broken_line ? replacement : "|" + std::string(80, ' ') + "|") + "\n";
    out += "attributes\n";
    for (int row = 1; row <= 25; ++row)
      out += (row + 28 == broken_line ? replacement : "|" + Repeat("07", 80) + "|") + "\n";
    return out;
  };
  WriteAll(At("good.txt"), whole(0, ""));
  struct Case {
    std::string source;
    std::string message;
  };
  // Columns in the messages count characters, not bytes, with the opening bar as column 1. A row
  // of 79 is reported at its closing bar, column 81; a row of 81 at its first surplus character,
  // column 82. The block at column 79 would need columns 79 to 81.
  const Case cases[] = {
      {whole(5, "|" + std::string(79, ' ') + "|"),
       ":5:81: row 3 of the characters has 79 characters, expected 80"},
      {whole(3, "|" + std::string(81, 'x') + "|"),
       ":3:82: row 1 of the characters has 81 characters, expected 80"},
      {whole(4, "|ab€" + std::string(77, ' ') + "|"),
       ":4:4: U+20AC in row 2 of the characters is not in code page 437"},
      {whole(3, "|\t" + std::string(79, ' ') + "|"), ":3:2: control character 09h in row 1"},
      {whole(3, std::string(80, ' ') + "|"), ":3:1: expected row 1 of the characters between bars"},
      {whole(30, "|0707G7" + Repeat("07", 77) + "|"),
       ":30:6: 'G' in row 2 of the attributes is not a hex digit"},
      {whole(31, "|" + Repeat("07", 79) + "|"),
       ":31:160: row 3 of the attributes has 158 hex digits, expected 160"},
      {whole(0, "").substr(0, whole(0, "").find("attributes")),
       ":28:1: the source ends where \"attributes\" should be"},
      {whole(0, "") + "characters\n", ":54:1: unexpected text after the 25 rows of attributes"},
      {"cells\n", ":1:1: expected \"characters\" or \"base FILE\""},
      {"base good.txt\nat 79 1\n|abc|\n|070707|\n",
       ":2:1: the block at column 79, row 1 runs past column 80"},
      {"base good.txt\nat 1 1\n|abc|\n|0707|\n",
       ":4:6: the attributes of the block at column 1, row 1 has 4 hex digits, expected 6"},
  };
  for (const Case& c : cases) {
    WriteAll(At("bad.txt"), c.source);
    ToolRun run = Run({"bin", At("bad.txt"), At("bad.bin")});
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.errors.find(At("bad.txt") + c.message), std::string::npos)
        << "expected: " << c.message << "\ngot: " << run.errors;
    // A refused source must leave no output behind. No case writes bad.bin, so the check holds
    // anew for each.
    EXPECT_FALSE(std::filesystem::exists(At("bad.bin")));
  }
  // The unbroken source is accepted, which shows that the cases above fail for their one change
  // and not for the frame around it.
  EXPECT_EQ(Run({"bin", At("good.txt"), At("good.bin")}).status, 0);
}

}  // namespace
