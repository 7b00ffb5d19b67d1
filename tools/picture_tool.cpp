// The picture converter. The three screen pictures are drawn in text sources (src/shell/art/):
// 25 rows of 80 characters between bars, as UTF-8 of code page 437, then the attribute of each
// cell as two hex digits. At build time this tool compiles the sources into the stored picture
// records (width, height and length as little-endian words, then 4000 bytes of cells; title, menu
// and exit one after another) and the records into the C++ source that puts them in the program.
// It also converts any picture to and from the raw .bin form (character and attribute pairs,
// 160 bytes a row) that ANSI editors read and write, so the art can be redrawn there.
//
//   picture_tool records TITLE MENU EXIT OUT.rec   the three stored records
//   picture_tool cpp PICTURES.rec OUT.cpp          the C++ source defining the three pictures
//   picture_tool bin PICTURE OUT.bin               a picture as a raw .bin
//   picture_tool text PICTURE OUT.txt              a picture as a text source (the comment
//                                                  that opens PICTURE's source, or OUT's, kept)
//   picture_tool show PICTURE                      a picture in this terminal's colours
//
// PICTURE is a text source (NAME.txt), a raw picture (NAME.bin) or one record of a record file
// (NAME.rec:title, NAME.rec:menu or NAME.rec:exit). A fault in a source is reported with its line
// and column, and nothing is written.
//
// A text source is either a whole picture:
//
//   characters
//   |...80 characters...|        25 rows
//   attributes
//   |...160 hex digits...|       25 rows
//
// or a base picture with cells drawn over it, each block a row of characters and their attributes
// from the given column and row:
//
//   base menu.txt
//   at 33 22
//   |press [esc]|
//   |0404040404040C0F0F0F0C|
//
// Blank lines and lines that begin with ';' are comments. Codes 1 to 31 and 127 are written as
// their display glyphs (☺, ♥, ⌂ ...); code 0 is not representable and becomes a blank.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "display/cp437.h"

namespace {

constexpr int kColumns = 80;
constexpr int kRows = 25;
constexpr int kCellBytes = 2 * kColumns * kRows;
constexpr int kRecordBytes = 6 + kCellBytes;
constexpr std::array<const char*, 3> kPictureNames = {"title", "menu", "exit"};
constexpr std::array<const char*, 3> kPictureSymbols = {"TitleScreen", "MenuScreen", "ExitScreen"};

// Character, attribute, character, attribute, ... row by row from the top.
using Cells = std::array<std::uint8_t, kCellBytes>;

[[noreturn]] void Fail(const std::string& message) {
  std::fprintf(stderr, "picture_tool: %s\n", message.c_str());
  std::exit(1);
}

[[noreturn]] void FailAt(const std::string& file, int line, int column,
                         const std::string& message) {
  Fail(file + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " + message);
}

std::string Hex(unsigned value, int digits) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string s(static_cast<std::size_t>(digits), '0');
  for (int i = digits - 1; i >= 0; --i, value >>= 4)
    s[static_cast<std::size_t>(i)] = kDigits[value & 15];
  return s;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail("cannot read " + path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::string& path, std::string_view data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
  out.close();
  if (!out) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    Fail("cannot write " + path);
  }
}

// ---- Text sources ----

struct SourceLine {
  int number;  // from 1
  std::string_view text;
};

// The significant lines of a source (neither blank nor comments), read one after another.
struct Source {
  std::string path;
  std::string text;
  std::vector<SourceLine> lines;
  std::size_t next = 0;
  int line_count = 0;
};

void SplitLines(Source& source) {
  std::string_view rest = source.text;
  if (rest.substr(0, 3) == "\xEF\xBB\xBF") rest.remove_prefix(3);  // a byte-order mark
  while (!rest.empty()) {
    std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    ++source.line_count;
    if (line.find_first_not_of(" \t") == std::string_view::npos || line.front() == ';') continue;
    source.lines.push_back({source.line_count, line});
  }
}

// The next significant line; `what` names what the source must hold there.
SourceLine NextLine(Source& source, const std::string& what) {
  if (source.next == source.lines.size())
    FailAt(source.path, source.line_count + 1, 1, "the source ends where " + what + " should be");
  return source.lines[source.next++];
}

// The column (from 1) of byte `offset` of a line, counting characters.
int ColumnOf(std::string_view text, std::size_t offset) {
  int column = 1;
  for (std::size_t i = 0; i < offset && i < text.size(); ++i)
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++column;
  return column;
}

// Decodes one UTF-8 character at `i`, advancing `i`; -1 for a malformed sequence.
long DecodeUtf8(std::string_view text, std::size_t& i) {
  auto b = static_cast<unsigned char>(text[i++]);
  if (b < 0x80) return b;
  int extra = (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
  if (extra < 0) return -1;
  long c = b & (0x3F >> extra);
  for (int k = 0; k < extra; ++k) {
    if (i == text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) return -1;
    c = (c << 6) | (static_cast<unsigned char>(text[i++]) & 0x3F);
  }
  return c;
}

// The text between the bars of a row `|...|`.
std::string_view RowBody(const Source& source, const SourceLine& line, const std::string& what) {
  std::string_view t = line.text;
  if (t.front() != '|')
    FailAt(source.path, line.number, 1,
           "expected " + what + " between bars, found \"" + std::string(t) + "\"");
  if (t.size() < 2 || t.back() != '|')
    FailAt(source.path, line.number, ColumnOf(t, t.size()), what + " does not end with '|'");
  return t.substr(1, t.size() - 2);
}

// The CP437 codes of a row of characters; `count` of them, or any number when count is 0.
std::vector<std::uint8_t> CharacterRow(const Source& source, const SourceLine& line,
                                       const std::string& what, int count) {
  std::string_view body = RowBody(source, line, what);
  std::vector<std::uint8_t> codes;
  std::size_t i = 0;
  while (i < body.size()) {
    std::size_t start = i;
    long c = DecodeUtf8(body, i);
    int column = ColumnOf(line.text, start + 1);
    if (c < 0) FailAt(source.path, line.number, column, "malformed UTF-8 in " + what);
    if (c < 0x20 || c == 0x7F)
      FailAt(source.path, line.number, column,
             "control character " + Hex(static_cast<unsigned>(c), 2) + "h in " + what +
                 "; write codes 1 to 31 and 127 as their glyphs");
    int code = cp437::FromUnicode(static_cast<char32_t>(c));
    if (code < 0)
      FailAt(source.path, line.number, column,
             "U+" + Hex(static_cast<unsigned>(c), 4) + " in " + what + " is not in code page 437");
    codes.push_back(static_cast<std::uint8_t>(code));
  }
  if (count != 0 && static_cast<int>(codes.size()) != count)
    FailAt(source.path, line.number, 2 + std::min(static_cast<int>(codes.size()), count),
           what + " has " + std::to_string(codes.size()) + " characters, expected " +
               std::to_string(count));
  if (codes.empty()) FailAt(source.path, line.number, 2, what + " is empty");
  return codes;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The attributes of a row: two hex digits for each of `count` cells.
std::vector<std::uint8_t> AttributeRow(const Source& source, const SourceLine& line,
                                       const std::string& what, int count) {
  std::string_view body = RowBody(source, line, what);
  for (std::size_t i = 0; i < body.size(); ++i)
    if (HexValue(body[i]) < 0)
      FailAt(source.path, line.number, ColumnOf(line.text, i + 1),
             "'" + std::string(1, body[i]) + "' in " + what + " is not a hex digit");
  if (static_cast<int>(body.size()) != 2 * count)
    FailAt(source.path, line.number, 2 + std::min(static_cast<int>(body.size()), 2 * count),
           what + " has " + std::to_string(body.size()) + " hex digits, expected " +
               std::to_string(2 * count) + " (two for each cell)");
  std::vector<std::uint8_t> attributes;
  for (std::size_t i = 0; i < body.size(); i += 2)
    attributes.push_back(static_cast<std::uint8_t>(16 * HexValue(body[i]) + HexValue(body[i + 1])));
  return attributes;
}

void ExpectKeyword(Source& source, std::string_view keyword, const std::string& what) {
  SourceLine line = NextLine(source, "\"" + std::string(keyword) + "\"");
  if (line.text != keyword)
    FailAt(source.path, line.number, 1,
           "expected \"" + std::string(keyword) + "\" " + what + ", found \"" +
               std::string(line.text) + "\"");
}

Cells ReadSource(const std::string& path, int depth);

// A whole picture: the 25 rows of characters, then the 25 rows of attributes.
Cells ReadWholePicture(Source& source) {
  Cells cells{};
  for (int row = 1; row <= kRows; ++row) {
    std::string what = "row " + std::to_string(row) + " of the characters";
    auto codes = CharacterRow(source, NextLine(source, what), what, kColumns);
    for (int x = 0; x < kColumns; ++x)
      cells[static_cast<std::size_t>(2 * (kColumns * (row - 1) + x))] =
          codes[static_cast<std::size_t>(x)];
  }
  ExpectKeyword(source, "attributes", "after the 25 rows of characters");
  for (int row = 1; row <= kRows; ++row) {
    std::string what = "row " + std::to_string(row) + " of the attributes";
    auto attributes = AttributeRow(source, NextLine(source, what), what, kColumns);
    for (int x = 0; x < kColumns; ++x)
      cells[static_cast<std::size_t>(2 * (kColumns * (row - 1) + x) + 1)] =
          attributes[static_cast<std::size_t>(x)];
  }
  return cells;
}

// A base picture and the blocks drawn over it.
Cells ReadOverlay(Source& source, std::string_view base, int depth) {
  auto base_path = std::filesystem::path(source.path).parent_path() / std::string(base);
  Cells cells = ReadSource(base_path.string(), depth + 1);
  while (source.next < source.lines.size()) {
    SourceLine at = source.lines[source.next++];
    int column = 0, row = 0;
    char extra = 0;
    if (std::sscanf(std::string(at.text).c_str(), "at %d %d %c", &column, &row, &extra) != 2 ||
        column < 1 || column > kColumns || row < 1 || row > kRows)
      FailAt(source.path, at.number, 1,
             "expected \"at COLUMN ROW\" (column 1 to 80, row 1 to 25), found \"" +
                 std::string(at.text) + "\"");
    std::string where =
        "the block at column " + std::to_string(column) + ", row " + std::to_string(row);
    auto codes = CharacterRow(source, NextLine(source, "the characters of " + where),
                              "the characters of " + where, 0);
    int count = static_cast<int>(codes.size());
    if (column + count - 1 > kColumns)
      FailAt(source.path, at.number, 1, where + " runs past column 80");
    auto attributes = AttributeRow(source, NextLine(source, "the attributes of " + where),
                                   "the attributes of " + where, count);
    for (int i = 0; i < count; ++i) {
      auto cell = static_cast<std::size_t>(2 * (kColumns * (row - 1) + column - 1 + i));
      cells[cell] = codes[static_cast<std::size_t>(i)];
      cells[cell + 1] = attributes[static_cast<std::size_t>(i)];
    }
  }
  return cells;
}

Cells ReadSource(const std::string& path, int depth) {
  if (depth > 8) Fail(path + ": base pictures nest too deep (a base that names itself?)");
  Source source{path, ReadFile(path), {}, 0, 0};
  SplitLines(source);
  SourceLine first = NextLine(source, "\"characters\" or \"base FILE\"");
  Cells cells{};
  if (first.text == "characters") {
    cells = ReadWholePicture(source);
  } else if (first.text.substr(0, 5) == "base " && first.text.size() > 5) {
    return ReadOverlay(source, first.text.substr(5), depth);
  } else {
    FailAt(path, first.number, 1,
           "expected \"characters\" or \"base FILE\", found \"" + std::string(first.text) + "\"");
  }
  if (source.next < source.lines.size())
    FailAt(path, source.lines[source.next].number, 1,
           "unexpected text after the 25 rows of attributes");
  return cells;
}

// The tool's own opening comment of every source it writes, a line each.
constexpr std::array<std::string_view, 2> kSourceHeader = {
    "; A screen picture of quindle-apply: 25 rows of 80 characters between bars (UTF-8 of code",
    "; page 437), then each cell's attribute as two hex digits (background, foreground)."};

// What a source says of its picture: the comment and blank lines it opens with (after a
// byte-order mark), less the tool's own header.
std::string Description(std::string_view source) {
  if (source.starts_with("\xEF\xBB\xBF")) source.remove_prefix(3);
  std::string out;
  while (!source.empty()) {
    const std::size_t end = std::min(source.find('\n'), source.size());
    std::string_view line = source.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const bool blank = line.find_first_not_of(" \t") == std::string_view::npos;
    if (!blank && line.front() != ';') break;
    source.remove_prefix(std::min(end + 1, source.size()));
    if (line != kSourceHeader[0] && line != kSourceHeader[1]) out += std::string(line) + "\n";
  }
  return out;
}

// The description a new source of PICTURE keeps: the picture's own when it is a source, else the
// one that OUT held, so that a picture redrawn in an ANSI editor and turned back into its source
// keeps the words above it.
std::string KeptDescription(const std::string& picture, const std::string& out) {
  auto is_source = [](const std::string& name) {
    return name.size() >= 4 && name.compare(name.size() - 4, 4, ".txt") == 0;
  };
  if (is_source(picture)) return Description(ReadFile(picture));
  std::error_code error;
  if (std::filesystem::exists(out, error)) return Description(ReadFile(out));
  return "";
}

// A whole-picture source of `cells`, below `description`, with column rulers as comments.
std::string SourceText(const Cells& cells, const std::string& description) {
  std::string out = description;
  for (std::string_view line : kSourceHeader) out += std::string(line) + "\n";
  std::string ruler = ";", hex_ruler = ";";
  for (int x = 1; x <= kColumns; ++x) {
    std::string mark = x % 10 == 0 ? std::to_string(x) : x == 1 ? "1" : "";
    ruler += std::string(1, ' ');
    hex_ruler += "  ";
    if (!mark.empty()) {
      ruler.replace(ruler.size() - mark.size(), mark.size(), mark);
      hex_ruler.replace(hex_ruler.size() - mark.size(), mark.size(), mark);
    }
  }
  out += "characters\n" + ruler + "\n";
  int zeros = 0;
  for (int row = 0; row < kRows; ++row) {
    out += '|';
    for (int x = 0; x < kColumns; ++x) {
      std::uint8_t code = cells[static_cast<std::size_t>(2 * (kColumns * row + x))];
      if (code == 0) ++zeros;
      char utf8[4];
      out.append(utf8, cp437::ToUtf8(code, utf8));
    }
    out += "|\n";
  }
  out += "attributes\n" + hex_ruler + "\n";
  for (int row = 0; row < kRows; ++row) {
    out += '|';
    for (int x = 0; x < kColumns; ++x)
      out += Hex(cells[static_cast<std::size_t>(2 * (kColumns * row + x) + 1)], 2);
    out += "|\n";
  }
  if (zeros > 0)
    std::fprintf(stderr, "picture_tool: note: %d cells of code 0 are written as blanks\n", zeros);
  return out;
}

// ---- Raw pictures and records ----

// A raw picture: exactly 4000 bytes, or 4000 followed by the SAUCE description (with its comment
// block and end-of-file mark) that ANSI editors append.
Cells ReadBin(const std::string& path) {
  std::string data = ReadFile(path);
  std::size_t end = data.size();
  if (end >= 128 && data.compare(end - 128, 7, "SAUCE00") == 0) {
    std::size_t comments = static_cast<unsigned char>(data[end - 128 + 104]);
    end -= 128;
    if (comments > 0 && end >= 5 + 64 * comments &&
        data.compare(end - 5 - 64 * comments, 5, "COMNT") == 0)
      end -= 5 + 64 * comments;
    if (end > 0 && data[end - 1] == '\x1A') --end;
  }
  if (end != kCellBytes)
    Fail(path +
         ": a raw picture holds 4000 bytes (80 by 25 character and attribute pairs), this one " +
         std::to_string(end));
  Cells cells{};
  for (int i = 0; i < kCellBytes; ++i)
    cells[static_cast<std::size_t>(i)] =
        static_cast<std::uint8_t>(data[static_cast<std::size_t>(i)]);
  return cells;
}

std::string BinBytes(const Cells& cells) { return {cells.begin(), cells.end()}; }

std::string RecordBytes(const Cells& cells) {
  std::string out;
  for (int word : {kColumns, kRows, kCellBytes}) {
    out += static_cast<char>(word & 0xFF);
    out += static_cast<char>(word >> 8);
  }
  return out + BinBytes(cells);
}

// The three pictures of a record file, after checking its size and every header.
std::array<Cells, 3> ReadRecords(const std::string& path) {
  std::string data = ReadFile(path);
  if (data.size() != 3 * kRecordBytes)
    Fail(path + ": a record file holds three records of 4006 bytes (12018), this one " +
         std::to_string(data.size()));
  std::array<Cells, 3> pictures{};
  for (std::size_t k = 0; k < 3; ++k) {
    const char* record = data.data() + k * kRecordBytes;
    static constexpr std::array<const char*, 3> kFields = {"width", "height", "length"};
    static constexpr std::array<int, 3> kValues = {kColumns, kRows, kCellBytes};
    for (std::size_t f = 0; f < 3; ++f) {
      int value = static_cast<unsigned char>(record[2 * f]) |
                  static_cast<unsigned char>(record[2 * f + 1]) << 8;
      if (value != kValues[f])
        Fail(path + ": the " + kPictureNames[k] + " record has " + kFields[f] + " " +
             std::to_string(value) + ", expected " + std::to_string(kValues[f]));
    }
    for (int i = 0; i < kCellBytes; ++i)
      pictures[k][static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(record[6 + i]);
  }
  return pictures;
}

// A picture named on the command line: NAME.txt, NAME.bin or NAME.rec:title|menu|exit.
Cells ReadPicture(const std::string& name) {
  auto ends_with = [&](std::string_view s) {
    return name.size() >= s.size() && name.compare(name.size() - s.size(), s.size(), s) == 0;
  };
  if (ends_with(".txt")) return ReadSource(name, 0);
  if (ends_with(".bin")) return ReadBin(name);
  for (std::size_t k = 0; k < 3; ++k)
    if (ends_with(std::string(".rec:") + kPictureNames[k]))
      return ReadRecords(
          name.substr(0, name.size() - std::string_view(kPictureNames[k]).size() - 1))[k];
  Fail("cannot tell what kind of picture \"" + name +
       "\" is: name a NAME.txt, a NAME.bin or a NAME.rec:title (or :menu, :exit)");
}

// The C++ source that defines the three pictures from their records.
std::string CppSource(const std::array<Cells, 3>& pictures) {
  std::string out =
      "// The three screen pictures, generated at build time by picture_tool from the sources in\n"
      "// src/shell/art/. Do not edit: redraw the sources instead.\n"
      "#include \"shell/pictures.h\"\n";
  for (std::size_t k = 0; k < 3; ++k) {
    out += "\nconst ScreenImage " + std::string(kPictureSymbols[k]) + " = {80, 25, 4000, {{\n";
    for (int i = 0; i < kCellBytes; ++i) {
      out += i % 16 == 0 ? "    " : " ";
      out += "0x" + Hex(pictures[k][static_cast<std::size_t>(i)], 2) + ",";
      if (i % 16 == 15) out += "\n";
    }
    out += "}}};\n";
  }
  return out;
}

// The picture in this terminal's 16 colours, for a quick look while drawing.
void Show(const Cells& cells) {
  static constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};  // text colour to ANSI colour
  std::string out;
  for (int row = 0; row < kRows; ++row) {
    for (int x = 0; x < kColumns; ++x) {
      auto cell = static_cast<std::size_t>(2 * (kColumns * row + x));
      int attribute = cells[cell + 1];
      int fg = attribute & 15, bg = (attribute >> 4) & 7;
      out += "\x1b[0;" + std::to_string((fg > 7 ? 90 : 30) + kAnsi[fg & 7]) + ";" +
             std::to_string(40 + kAnsi[bg]) + (attribute & 0x80 ? ";5m" : "m");
      char utf8[4];
      out.append(utf8, cp437::ToUtf8(cells[cell], utf8));
    }
    out += "\x1b[0m\n";
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
}

[[noreturn]] void Usage() {
  std::fprintf(stderr,
               "usage: picture_tool records TITLE MENU EXIT OUT.rec\n"
               "       picture_tool cpp PICTURES.rec OUT.cpp\n"
               "       picture_tool bin PICTURE OUT.bin\n"
               "       picture_tool text PICTURE OUT.txt\n"
               "       picture_tool show PICTURE\n"
               "PICTURE: NAME.txt (text source), NAME.bin (raw) or NAME.rec:title|menu|exit\n");
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) Usage();
  const std::string& mode = args[0];
  if (mode == "records" && args.size() == 5) {
    std::string out;
    for (int k = 1; k <= 3; ++k) out += RecordBytes(ReadPicture(args[static_cast<std::size_t>(k)]));
    WriteFile(args[4], out);
  } else if (mode == "cpp" && args.size() == 3) {
    WriteFile(args[2], CppSource(ReadRecords(args[1])));
  } else if (mode == "bin" && args.size() == 3) {
    WriteFile(args[2], BinBytes(ReadPicture(args[1])));
  } else if (mode == "text" && args.size() == 3) {
    WriteFile(args[2], SourceText(ReadPicture(args[1]), KeptDescription(args[1], args[2])));
  } else if (mode == "show" && args.size() == 2) {
    Show(ReadPicture(args[1]));
  } else {
    Usage();
  }
  return 0;
}
