// The reader: a file's bytes matched line by line against the three layouts' tables, each
// answer taken from after its line's fixed text, every byte decoded from code page 437.
#include "inbox/application_reader.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <span>

#include "apps/application_layouts.h"
#include "display/cp437.h"

namespace {

// Each CP437 code as UTF-8, made once.
struct Utf8Table {
  std::array<std::array<char, 4>, 256> bytes;
  std::array<std::uint8_t, 256> length;
  Utf8Table() {
    for (std::size_t code = 0; code < 256; ++code)
      length[code] = static_cast<std::uint8_t>(
          cp437::ToUtf8(static_cast<std::uint8_t>(code), bytes[code].data()));
  }
};
const Utf8Table& Utf8() {
  static const Utf8Table table;
  return table;
}

void AppendDecoded(std::string& out, std::string_view cp437_bytes) {
  const Utf8Table& table = Utf8();
  for (char c : cp437_bytes) {
    const auto code = static_cast<std::uint8_t>(c);
    out.append(table.bytes[code].data(), table.length[code]);
  }
}

std::string Decoded(std::string_view cp437_bytes) {
  std::string out;
  out.reserve(cp437_bytes.size());
  AppendDecoded(out, cp437_bytes);
  return out;
}

std::string_view BaseName(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string Reason(int error) { return std::strerror(error); }

// How far the bytes follow `layout`: the number of its lines matched whole, and whether the
// bytes end there (possibly inside the next line's fixed text), having nothing else.
struct Match {
  std::size_t lines = 0;
  bool ended_early = false;  // the bytes stop inside the layout, at a point a cut save leaves
  bool whole = false;        // every line, each ended by 13, 10, and nothing after them
};

Match MatchLayout(std::string_view bytes, std::span<const FileLine> layout,
                  std::array<std::string_view, kAnswerSlots>& answers) {
  Match match;
  std::size_t at = 0;
  for (const FileLine& line : layout) {
    if (at == bytes.size()) {
      match.ended_early = true;
      return match;
    }
    std::size_t end = bytes.find("\r\n", at);
    const bool ended = end != std::string_view::npos;
    if (!ended) end = bytes.size();
    std::string_view piece = bytes.substr(at, end - at);
    // The bytes that stop inside this line may stop between its 13 and its 10.
    if (!ended && piece.ends_with('\r')) piece.remove_suffix(1);
    const std::string_view fixed = line.text;
    if (!piece.starts_with(fixed) || (line.slot == kNoAnswer && piece != fixed)) {
      match.ended_early = !ended && fixed.starts_with(piece);  // cut inside the fixed text
      return match;
    }
    if (line.slot != kNoAnswer)
      answers[static_cast<std::size_t>(line.slot)] = piece.substr(fixed.size());
    ++match.lines;
    if (!ended) {
      match.ended_early = true;
      return match;
    }
    at = end + 2;
  }
  match.whole = at == bytes.size();
  return match;
}

// The lead bytes of UTF-8: the bits that tell the length, the character's bytes, and the least
// code that needs that many (a smaller one is an overlong form).
struct Utf8Lead {
  unsigned char mask;
  unsigned char bits;
  std::size_t length;
  char32_t least;
};
constexpr Utf8Lead kUtf8Leads[] = {
    {0x80, 0x00, 1, 0}, {0xE0, 0xC0, 2, 0x80}, {0xF0, 0xE0, 3, 0x800}, {0xF8, 0xF0, 4, 0x10000}};

// The length of the UTF-8 character at `i`, its code in `c`; 0 where none begins there (a stray
// or cut byte, an overlong form, a surrogate, what lies beyond Unicode).
std::size_t Utf8CharacterAt(std::string_view text, std::size_t i, char32_t& c) {
  const auto b = static_cast<unsigned char>(text[i]);
  for (const Utf8Lead& lead : kUtf8Leads) {
    if ((b & lead.mask) != lead.bits) continue;
    if (i + lead.length > text.size()) return 0;
    c = b & static_cast<unsigned char>(~lead.mask);
    for (std::size_t k = 1; k < lead.length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return 0;
      c = (c << 6) | (next & 0x3F);
    }
    return c >= lead.least && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF) ? lead.length : 0;
  }
  return 0;
}

}  // namespace

std::string_view KindName(ApplicationKind kind) {
  switch (kind) {
    case kArtist:
      return "artist";
    case kCoder:
      return "coder";
    case kDistro:
      break;
  }
  return "distro";
}

bool ParseInboxApplication(std::string_view bytes, std::string_view name, InboxApplication& app,
                           std::string& error) {
  app.partial = IsPartialName(BaseName(name));
  for (ApplicationKind kind : {kArtist, kCoder, kDistro}) {
    const std::span<const FileLine> layout = FileLayout(kind);
    const std::string_view first = layout[0].text;
    if (!bytes.starts_with(first)) continue;
    std::array<std::string_view, kAnswerSlots> answers{};
    const Match match = MatchLayout(bytes, layout, answers);
    const std::string kind_name(KindName(kind));
    if (!match.whole && !(app.partial && match.ended_early)) {
      if (match.lines == layout.size() && match.ended_early)
        error =
            "not an application: the " + kind_name + " layout's last line is not ended by CR LF";
      else if (match.lines == layout.size())
        error = "not an application: something follows the " + kind_name + " layout's last line";
      else if (match.ended_early)
        error = "not an application: the " + kind_name + " layout ends after line " +
                std::to_string(match.lines) + " of " + std::to_string(layout.size());
      else
        error = "not an application: line " + std::to_string(match.lines + 1) + " is not the " +
                kind_name + " layout's";
      return false;
    }
    app.kind = kind;
    app.answers.clear();
    for (const FileLine& line : layout) {
      if (line.slot == kNoAnswer) continue;
      const std::string_view answer = answers[static_cast<std::size_t>(line.slot)];
      if (line.slot >= kFirstReasonSlot)
        app.why[static_cast<std::size_t>(line.slot - kFirstReasonSlot)] = Decoded(answer);
      else
        app.answers.emplace_back(std::string(LineLabel(line)), Decoded(answer));
    }
    return true;
  }
  error = "not an application: it has none of the three layouts";
  return false;
}

bool ReadApplicationBytes(const std::string& path, std::string& bytes, FileTime& modified,
                          std::string& error) {
  const int descriptor = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (descriptor < 0) {
    error = "cannot be read: " + Reason(errno);
    return false;
  }
  const std::string too_large =
      "not an application: larger than " + std::to_string(kMostApplicationSize / 1024) + " KiB";
  struct stat status {};
  bool read_whole = false;
  if (fstat(descriptor, &status) != 0) {
    error = "cannot be read: " + Reason(errno);
  } else if (!S_ISREG(status.st_mode)) {
    error = S_ISDIR(status.st_mode) ? "not an application: a directory"
                                    : "not an application: not a regular file";
  } else if (status.st_size > static_cast<off_t>(kMostApplicationSize)) {
    error = too_large;
  } else {
    // One byte more than the most, to see a file that grew since fstat.
    bytes.resize(kMostApplicationSize + 1);
    std::size_t length = 0;
    read_whole = true;
    while (length < bytes.size()) {
      const ssize_t n = read(descriptor, bytes.data() + length, bytes.size() - length);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        error = "cannot be read: " + Reason(errno);
        read_whole = false;
        break;
      }
      if (n == 0) break;
      length += static_cast<std::size_t>(n);
    }
    bytes.resize(length);
    if (read_whole && length > kMostApplicationSize) {
      error = too_large;
      read_whole = false;
    }
    modified = {static_cast<std::int64_t>(status.st_mtim.tv_sec),
                static_cast<std::int32_t>(status.st_mtim.tv_nsec)};
  }
  close(descriptor);
  return read_whole;
}

bool ReadInboxApplication(const std::string& path, InboxApplication& app, std::string& error) {
  app.file = path;
  std::string bytes;
  FileTime modified;
  if (!ReadApplicationBytes(path, bytes, modified, error)) return false;
  app.received = modified.seconds;
  app.received_nanoseconds = modified.nanoseconds;
  return ParseInboxApplication(bytes, path, app, error);
}

std::string_view AnswerOf(const InboxApplication& app, std::string_view label) {
  for (const auto& [key, answer] : app.answers)
    if (key == label) return answer;
  return {};
}

std::string_view ApplicantName(const InboxApplication& app) {
  return app.answers.empty() ? std::string_view() : std::string_view(app.answers.front().second);
}

std::string_view Abbreviation(const InboxApplication& app) {
  if (app.kind == kDistro) return {};
  for (const FileLine& line : FileLayout(app.kind))
    if (line.slot == kAbbreviationSlot) return AnswerOf(app, LineLabel(line));
  return {};
}

std::string ShowText(std::string_view cp437_bytes) {
  std::string out;
  out.reserve(cp437_bytes.size() + cp437_bytes.size() / 2);
  const Utf8Table& table = Utf8();
  for (std::size_t i = 0; i < cp437_bytes.size(); ++i) {
    const auto code = static_cast<std::uint8_t>(cp437_bytes[i]);
    // A line ends with 13, 10 (or a lone 10, in a file written elsewhere); a lone 13 would
    // take the terminal back over the line, so it is shown as its glyph.
    if (code == '\n' ||
        (code == '\r' && i + 1 < cp437_bytes.size() && cp437_bytes[i + 1] == '\n')) {
      out += '\n';
      i += code == '\r' ? 1 : 0;
      continue;
    }
    out.append(table.bytes[code].data(), table.length[code]);
  }
  if (!out.empty() && out.back() != '\n') out += '\n';
  return out;
}

bool IsApplicationName(std::string_view name) {
  return name.size() > kApplicationExtension.size() && name[0] != '.' &&
         name.ends_with(kApplicationExtension);
}

bool IsPartialName(std::string_view name) {
  if (!name.ends_with(kApplicationExtension)) return false;
  name.remove_suffix(kApplicationExtension.size());
  // A derived name: "_" and a number of at least four digits.
  std::size_t digits = 0;
  while (digits < name.size() && name[name.size() - 1 - digits] >= '0' &&
         name[name.size() - 1 - digits] <= '9')
    ++digits;
  if (digits >= 4 && digits < name.size() && name[name.size() - 1 - digits] == '_')
    name.remove_suffix(digits + 1);
  return name.ends_with(kPartialNamePart);
}

std::string VisibleName(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (std::size_t i = 0; i < name.size();) {
    char32_t c = 0;
    const std::size_t length = Utf8CharacterAt(name, i, c);
    if (length == 0) {
      out += '?';
      ++i;
      continue;
    }
    if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0))
      out += '?';
    else
      out.append(name.substr(i, length));
    i += length;
  }
  return out;
}

bool ReadInboxDirectory(const std::string& directory, InboxListing& listing, std::string& error) {
  DIR* dir = opendir(directory.c_str());
  if (dir == nullptr) {
    error = Reason(errno);
    return false;
  }
  const int dir_descriptor = dirfd(dir);
  // The files of the current directory by their names alone, as `ls` gives them.
  const std::string prefix = directory == "."           ? std::string()
                             : directory.ends_with('/') ? directory
                                                        : directory + "/";
  // readdir's end and its failure are told apart by errno, set to 0 before each call.
  for (errno = 0;; errno = 0) {
    const dirent* entry = readdir(dir);
    if (entry == nullptr) break;
    const std::string_view name = entry->d_name;
    if (!IsApplicationName(name)) continue;
    // Only regular files (also through a link); another entry is passed over silently. One that
    // cannot be looked at (a link that leads nowhere) is read below, which names it.
    if (entry->d_type != DT_REG) {
      struct stat status {};
      if (entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN) continue;
      if (fstatat(dir_descriptor, entry->d_name, &status, 0) == 0 && !S_ISREG(status.st_mode))
        continue;
    }
    InboxApplication app;
    std::string reason;
    if (ReadInboxApplication(prefix + entry->d_name, app, reason))
      listing.applications.push_back(std::move(app));
    else
      listing.errors.push_back(VisibleName(prefix + entry->d_name) + ": " + reason);
  }
  const int read_error = errno;
  closedir(dir);
  if (read_error != 0) {
    error = Reason(read_error);
    return false;
  }
  std::sort(listing.applications.begin(), listing.applications.end(),
            [](const InboxApplication& a, const InboxApplication& b) {
              if (a.received != b.received) return a.received < b.received;
              if (a.received_nanoseconds != b.received_nanoseconds)
                return a.received_nanoseconds < b.received_nanoseconds;
              return a.file < b.file;
            });
  std::sort(listing.errors.begin(), listing.errors.end());
  return true;
}
