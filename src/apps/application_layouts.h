// The application file's three layouts as constant tables of lines (a fixed text, and on answer
// lines the slot whose answer follows it), and the pieces of its names: one set of tables that
// quindle-apply writes the files from and quindle-inbox reads them back with, so that a label
// changed here changes both.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

#include "apps/answers.h"
#include "apps/questions.h"
#include "display/cp437.h"

inline constexpr int kNoAnswer = -1;
inline constexpr std::size_t kLineTextSize = 40;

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

inline constexpr std::array<FileLine, 17> kArtistFile = {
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
inline constexpr std::array<FileLine, 17> kCoderFile = CoderFile();

inline constexpr std::array<FileLine, 13> kDistroFile = {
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

inline constexpr std::size_t kMostFileLines = 17;
static_assert(kArtistFile.size() <= kMostFileLines && kCoderFile.size() <= kMostFileLines &&
              kDistroFile.size() <= kMostFileLines);

// A file files every answer its form asks for, in the order asked, the reason lines last, and
// nothing else.
consteval bool FilesWhatItsFormAsks(std::span<const FileLine> layout,
                                    std::span<const Question> questions) {
  std::size_t filed = 0;
  for (const FileLine& line : layout) {
    if (line.slot == kNoAnswer) continue;
    const int asked = filed < questions.size()
                          ? questions[filed].slot
                          : kFirstReasonSlot + static_cast<int>(filed - questions.size());
    if (line.slot != asked) return false;
    ++filed;
  }
  return filed == questions.size() + kReasonLines;
}
static_assert(FilesWhatItsFormAsks(kArtistFile, ArtistQuestions) &&
              FilesWhatItsFormAsks(kCoderFile, CoderQuestions) &&
              FilesWhatItsFormAsks(kDistroFile, DistroQuestions));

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

// The label of an answer line, as the file spells it: the text between the frame's "│ " and the
// dots ("handle", "2-letter abbr", "sysop's home #"); empty on a reason line ("│ -") and on the
// lines without an answer. ASCII, so the same in CP437 and UTF-8.
constexpr std::string_view LineLabel(const FileLine& line) {
  if (line.slot == kNoAnswer || line.slot >= kFirstReasonSlot) return {};
  // By hand rather than with find, which GCC's sanitizers keep from constant evaluation.
  const std::string_view text = line.text;
  constexpr std::size_t kFrame = 2;  // "│ "
  std::size_t end = kFrame;
  while (end + 1 < text.size() && !(text[end] == ' ' && text[end + 1] == '.')) ++end;
  return text.substr(kFrame, end - kFrame);
}
static_assert(LineLabel(kArtistFile[5]) == "2-letter abbr" &&
              LineLabel(kDistroFile[5]) == "sysop's home #" && LineLabel(kArtistFile[12]).empty());

// The pieces of a file's name: the kinds' parts after the abbreviation ("xy-art.app") or in its
// place ("distro.app"), the mark of an unfinished application before the extension
// ("xy-art-partial.app"), and the extension every application's file ends with.
inline constexpr std::string_view kArtistNamePart = "-art";
inline constexpr std::string_view kCoderNamePart = "-coder";
inline constexpr std::string_view kDistroName = "distro";
inline constexpr std::string_view kPartialNamePart = "-partial";
inline constexpr std::string_view kApplicationExtension = ".app";
