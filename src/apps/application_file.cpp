// The application file's writer, from the three layouts' tables (apps/application_layouts.h).
// The whole text is first put together in a fixed buffer, then written line by line, each line
// followed by the input/output check; a failure ends the program with that text shown after the
// report, so the candidate can still copy what was typed.
#include "apps/application_file.h"

#include <array>
#include <cstddef>
#include <cstring>
#include <span>
#include <string_view>

#include "apps/application_layouts.h"
#include "apps/questions.h"
#include "display/console.h"
#include "display/cp437.h"
#include "display/screen.h"
#include "display/text_file.h"

namespace {

constexpr std::string_view kPlace = "WriteApplicationFile";
constexpr std::string_view kPartialPlace = "WritePartialApplicationFile";

// The file's text, CP437, every line ended by 13, 10, and where each line's characters end.
struct FileText {
  std::array<char, kMostFileLines*(kLineTextSize + ShortString::kCapacity + 2)> bytes;
  std::size_t length = 0;
  std::size_t lines = 0;
  std::array<std::size_t, kMostFileLines> line_start;
  std::array<std::size_t, kMostFileLines> line_end;

  std::string_view Text() const { return {bytes.data(), length}; }
  std::string_view Line(std::size_t i) const {
    return Text().substr(line_start[i], line_end[i] - line_start[i]);
  }
  void Append(std::string_view s) {
    for (char c : s) bytes[length++] = c;
  }
};

// The lines of `layout` with their answers.
void BuildFileText(std::span<const FileLine> layout, FileText& text) {
  text.length = 0;
  text.lines = layout.size();
  for (std::size_t i = 0; i < layout.size(); ++i) {
    text.line_start[i] = text.length;
    text.Append(layout[i].text);
    if (layout[i].slot != kNoAnswer) text.Append(Answers[layout[i].slot]);
    text.line_end[i] = text.length;
    text.Append("\r\n");
  }
}

// The name as the file system takes it: UTF-8, as every name on this system is.
struct Path {
  std::array<char, 3 * ShortString::kCapacity> bytes;
  std::size_t length = 0;
  std::string_view view() const { return {bytes.data(), length}; }
};
Path PathOf(const ShortString& name) {
  Path path;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] < 0x80)
      path.bytes[path.length++] = static_cast<char>(name[i]);
    else
      path.length += cp437::ToUtf8(name[i], path.bytes.data() + path.length);
  }
  return path;
}

// The name the file took, as the screen shows it.
ShortString TakenName(const ShortString& name, const TextFile& file) {
  char taken[ShortString::kCapacity + 16];
  const std::size_t length = DerivedName(name, file.name_number, taken, sizeof taken);
  return ShortString(std::string_view(taken, length));
}

// A character no file name may hold on one of the systems the program runs on: '/' anywhere,
// and on Windows also '\', ':' (which names a stream of the file), '*', '?', '"', '<', '>', '|'
// and the control codes. Each becomes '_' on every system, so that an application has the same
// name wherever it is saved.
constexpr bool UnsafeInFileName(Byte c) {
  constexpr std::string_view kUnsafe = "/\\:*?\"<>|";
  return c < 32 || c == 127 || kUnsafe.find(static_cast<char>(c)) != std::string_view::npos;
}

// The abbreviation as part of a file name: an unsafe character becomes '_', and so does a '.'
// in front, which would hide the file from `ls` and from a glob such as `*.app`.
ShortString NamePrefix(ApplicationKind kind, const ShortString& abbreviation) {
  ShortString name;
  if (kind == kDistro) return ShortString(kDistroName);
  for (std::size_t i = 0; i < abbreviation.size(); ++i) {
    const bool hides = i == 0 && abbreviation[i] == '.';
    name.Append(hides || UnsafeInFileName(abbreviation[i]) ? Byte{'_'} : abbreviation[i]);
  }
  for (char c : kind == kArtist ? kArtistNamePart : kCoderNamePart)
    name.Append(static_cast<Byte>(c));
  // In an inbox a name never begins with '-' or a blank (an empty abbreviation, or one that
  // begins so), which `ls *.app` and most commands would take for an option or lose.
  if (InInbox() && (name[0] == '-' || name[0] == ' ')) name.Set(0, '_');
  return name;
}

// True when Windows takes `name` for one of its devices: its part before the first '.', blanks at
// its end left out, is CON, PRN, AUX, NUL, CONIN$, CONOUT$, or COM or LPT and a digit 1 to 9 or
// '²' (the one superscript digit CP437 has), in any case.
bool NamesADevice(const ShortString& name) {
  std::string_view base = name.view().substr(0, name.view().find('.'));
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  if (base.size() < 3 || base.size() > 7) return false;
  char upper[8] = {};
  for (std::size_t i = 0; i < base.size(); ++i)
    upper[i] = base[i] >= 'a' && base[i] <= 'z' ? static_cast<char>(base[i] - 'a' + 'A') : base[i];
  const std::string_view word(upper, base.size());
  if (word == "CON" || word == "PRN" || word == "AUX" || word == "NUL" || word == "CONIN$" ||
      word == "CONOUT$")
    return true;
  const auto last = static_cast<Byte>(word.back());
  return word.size() == 4 && (word.starts_with("COM") || word.starts_with("LPT")) &&
         ((last >= '1' && last <= '9') || last == 0xFD);
}

// The name with its extension; a name Windows would take for a device gets a '_' in front, on
// every system too.
ShortString WithExtension(ShortString name) {
  for (char c : kApplicationExtension) name.Append(static_cast<Byte>(c));
  if (NamesADevice(name)) name.Insert(0, '_');
  return name;
}

ShortString PartialName(ApplicationKind kind, const ShortString& abbreviation) {
  ShortString name = NamePrefix(kind, abbreviation);
  for (char c : kPartialNamePart) name.Append(static_cast<Byte>(c));
  return WithExtension(name);
}

// What a file left by a save cut short holds, read back: the layout its first line starts,
// whether it holds all of that layout, and the abbreviation when its line is there.
struct LeftText {
  bool recognised = false;
  bool whole = false;
  ApplicationKind kind = kArtist;
  ShortString abbreviation;
};

LeftText ReadLeftText(std::string_view text) {
  LeftText left;
  for (ApplicationKind kind : {kArtist, kCoder, kDistro}) {
    const std::span<const FileLine> layout = FileLayout(kind);
    std::size_t at = 0;
    std::size_t line = 0;
    bool ended = true;  // every line so far ended by 13, 10
    for (; line < layout.size() && at < text.size(); ++line) {
      std::size_t end = text.find("\r\n", at);
      ended = end != std::string_view::npos;
      if (!ended) end = text.size();
      const std::string_view piece = text.substr(at, end - at);
      const std::string_view fixed = layout[line].text;
      if (!piece.starts_with(fixed) || (layout[line].slot == kNoAnswer && piece != fixed)) break;
      if (layout[line].slot == kAbbreviationSlot) left.abbreviation = piece.substr(fixed.size());
      at = ended ? end + 2 : end;
    }
    if (line == 0) continue;
    left.recognised = true;
    left.kind = kind;
    left.whole = line == layout.size() && ended && at == text.size();
    return left;
  }
  return left;
}

}  // namespace

ShortString ApplicationFileName(ApplicationKind kind) {
  return WithExtension(NamePrefix(kind, Answers[kAbbreviationSlot]));
}

ShortString PartialApplicationFileName(ApplicationKind kind) {
  return PartialName(kind, Answers[kAbbreviationSlot]);
}

std::size_t LeftApplicationName(std::string_view text, char* name, std::size_t capacity) {
  const LeftText left = ReadLeftText(text);
  if (!left.recognised) return 0;
  const Path path = PathOf(left.whole ? WithExtension(NamePrefix(left.kind, left.abbreviation))
                                      : PartialName(left.kind, left.abbreviation));
  if (path.length > capacity) return 0;
  std::memcpy(name, path.bytes.data(), path.length);
  return path.length;
}

int TakeOverLeftApplications() { return TakeOverLeftFiles(LeftApplicationName); }

ShortString WriteApplicationFile(ApplicationKind kind) {
  FileText file_text;
  BuildFileText(FileLayout(kind), file_text);
  const std::string_view text = file_text.Text();
  const ShortString name = ApplicationFileName(kind);
  TextFile file;
  CreateTextFile(file, PathOf(name).view());
  CheckInOut(file, kPlace, text);
  for (std::size_t i = 0; i < file_text.lines; ++i) {
    WriteFileText(file, file_text.Line(i));
    EndFileLine(file);
    CheckInOut(file, kPlace, text);
  }
  CloseTextFile(file);
  CheckInOut(file, kPlace, text);
  return TakenName(name, file);
}

int WritePartialApplicationFile(ApplicationKind kind) {
  FileText file_text;
  BuildFileText(FileLayout(kind), file_text);
  TextFile file;
  CreateTextFile(file, PathOf(PartialApplicationFileName(kind)).view());
  WriteFileText(file, file_text.Text());
  CloseTextFile(file);
  const int error = InOutResult();
  if (error != 0) DiscardTextFile(file);
  ClearInOutResult();
  return error;
}

void PartialApplicationLost(ApplicationKind kind, int error) {
  FileText file_text;
  BuildFileText(FileLayout(kind), file_text);
  RunTimeError(error, kPartialPlace, file_text.Text());
}
