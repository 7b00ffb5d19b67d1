// The application file's three layouts as constant tables of lines (a fixed text, and on answer
// lines the slot whose answer follows it), and the writer. The whole text is first put together
// in a fixed buffer, then written line by line, each line followed by the input/output check; a
// failure ends the program with that text shown after the report, so the candidate can still
// copy what was typed.
#include "apps/application_file.h"

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

#include "display/cp437.h"
#include "display/screen.h"
#include "display/text_file.h"

namespace {

constexpr int kNoAnswer = -1;
constexpr std::size_t kLineTextSize = 40;

struct FileLine {
  cp437::Text<kLineTextSize> text;
  int slot;  // the answer that follows the text, or kNoAnswer
};

template <std::size_t N>
consteval FileLine Line(const char (&utf8)[N], int slot = kNoAnswer) {
  const auto converted = cp437::Encode(utf8);
  if (converted.size() > kLineTextSize) throw "a file line's fixed text is too long";
  FileLine line{{}, slot};
  for (std::size_t i = 0; i < converted.size(); ++i) line.text.bytes[i] = converted.bytes[i];
  line.text.length = converted.size();
  return line;
}

constexpr std::array<FileLine, 17> kArtistFile = {
    Line("┌──────────quindle! artist app"),
    Line("│ handle ........... ", 0),
    Line("│ real name ........ ", 1),
    Line("│ age .............. ", 2),
    Line("│ date of birth .... ", 3),
    Line("│ 2-letter abbr .... ", 4),
    Line("│ home phone # ..... ", 5),
    Line("│ data phone # ..... ", 6),
    Line("│ years bbs'ing .... ", 7),
    Line("│ years drawing .... ", 8),
    Line("│ kinds of work .... ", 9),
    Line("│ why do you want to join quindle?:"),
    Line("│ -", 10),
    Line("│ -", 11),
    Line("│ -", 12),
    Line("│ -", 13),
    Line("└──────────quindle! artist app"),
};

// The coder file is the artist file with four lines of its own.
consteval std::array<FileLine, 17> CoderFile() {
  std::array<FileLine, 17> lines = kArtistFile;
  lines[0] = Line("┌──────────quindle! coder app");
  lines[9] = Line("│ years coding ..... ", 8);
  lines[10] = Line("│ languages ........ ", 9);
  lines[16] = Line("└──────────quindle! coder app");
  return lines;
}
constexpr std::array<FileLine, 17> kCoderFile = CoderFile();

constexpr std::array<FileLine, 13> kDistroFile = {
    Line("┌──────────quindle! distro app"),
    Line("│ bbs name ............. ", 0),
    Line("│ sysop ................ ", 1),
    Line("│ sysop's real name .... ", 2),
    Line("│ age of sysop ......... ", 3),
    Line("│ sysop's home # ....... ", 4),
    Line("│ bbs phone # .......... ", 5),
    Line("│ why do you want to join quindle?:"),
    Line("│ -", 10),
    Line("│ -", 11),
    Line("│ -", 12),
    Line("│ -", 13),
    Line("└──────────quindle! distro app"),
};

constexpr std::span<const FileLine> FileLayout(ApplicationKind kind) {
  switch (kind) {
    case kArtist:
      return kArtistFile;
    case kCoder:
      return kCoderFile;
    case kDistro:
      break;
  }
  return kDistroFile;
}

constexpr std::string_view kPlace = "WriteApplicationFile";

// The file's text, CP437, every line ended by 13, 10, and where each line's characters end.
constexpr std::size_t kMostLines = 17;
constexpr std::size_t kFileTextCapacity = kMostLines * (kLineTextSize + ShortString::kCapacity + 2);
std::array<char, kFileTextCapacity> file_text;
std::size_t file_text_length = 0;
std::array<std::size_t, kMostLines> line_start;
std::array<std::size_t, kMostLines> line_end;
static_assert(kArtistFile.size() <= kMostLines && kCoderFile.size() <= kMostLines &&
              kDistroFile.size() <= kMostLines);

void AppendToFileText(std::string_view s) {
  for (char c : s) file_text[file_text_length++] = c;
}

// Puts the lines of `layout` with their answers into file_text; returns the number of lines.
std::size_t BuildFileText(std::span<const FileLine> layout) {
  file_text_length = 0;
  for (std::size_t i = 0; i < layout.size(); ++i) {
    line_start[i] = file_text_length;
    AppendToFileText(layout[i].text);
    if (layout[i].slot != kNoAnswer) AppendToFileText(Answers[layout[i].slot]);
    line_end[i] = file_text_length;
    AppendToFileText("\r\n");
  }
  return layout.size();
}

// The name as the file system takes it: UTF-8, as every name on this system is.
std::array<char, 3 * ShortString::kCapacity> path;
std::string_view PathOf(const ShortString& name) {
  std::size_t length = 0;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] < 0x80)
      path[length++] = static_cast<char>(name[i]);
    else
      length += cp437::ToUtf8(name[i], path.data() + length);
  }
  return {path.data(), length};
}

}  // namespace

ShortString ApplicationFileName(ApplicationKind kind) {
  ShortString name;
  std::string_view suffix = "distro.app";
  if (kind != kDistro) {
    for (std::size_t i = 0; i < Answers[4].size(); ++i)
      name.Append(Answers[4][i] == '/' ? Byte{'_'} : Answers[4][i]);
    suffix = kind == kArtist ? "-art.app" : "-coder.app";
  }
  for (char c : suffix) name.Append(static_cast<Byte>(c));
  return name;
}

void WriteApplicationFile(ApplicationKind kind) {
  const std::size_t lines = BuildFileText(FileLayout(kind));
  const std::string_view text(file_text.data(), file_text_length);
  TextFile file;
  CreateTextFile(file, PathOf(ApplicationFileName(kind)));
  CheckInOut(kPlace, text);
  for (std::size_t i = 0; i < lines; ++i) {
    WriteFileText(file, text.substr(line_start[i], line_end[i] - line_start[i]));
    EndFileLine(file);
    CheckInOut(kPlace, text);
  }
  CloseTextFile(file);
  CheckInOut(kPlace, text);
}
