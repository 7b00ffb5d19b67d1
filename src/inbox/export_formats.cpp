// The formats, each appended to a string that the caller writes out in large blocks.
#include "inbox/export_formats.h"

#include <ctime>
#include <vector>

#include "apps/application_layouts.h"

namespace {

// Turns applications into JSON or CSV text, with the received time in the local time zone. A JSON
// object carries just the labels its own application has, while CSV needs the same columns for
// every kind: the header and the rows both walk CsvLabels and then the reason lines, so a change
// to one must be made in the other. File names pass through VisibleName in both formats; the
// answers arrive already decoded to UTF-8.
std::tm LocalTime(std::int64_t seconds) {
  const auto time = static_cast<std::time_t>(seconds);
  std::tm local{};
  localtime_r(&time, &local);
  return local;
}

// The CSV's answer columns: the labels of the artist, coder and distro files, in that order,
// each once.
const std::vector<std::string_view>& CsvLabels() {
  // Built on the first call and kept for the whole run as views, so the text LineLabel returns has
  // to live as long.
  static const std::vector<std::string_view> labels = [] {
    std::vector<std::string_view> out;
    for (ApplicationKind kind : {kArtist, kCoder, kDistro})
      for (const FileLine& line : FileLayout(kind)) {
        const std::string_view label = LineLabel(line);
        if (label.empty()) continue;
        bool seen = false;
        for (std::string_view known : out) seen = seen || known == label;
        if (!seen) out.push_back(label);
      }
    return out;
  }();
  return labels;
}

}  // namespace

std::string ReceivedMinute(std::int64_t seconds) {
  const std::tm local = LocalTime(seconds);
  char text[64];
  const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
  return std::string(text, length);
}

std::string ReceivedIso8601(std::int64_t seconds) {
  const std::tm local = LocalTime(seconds);
  char text[64];
  std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S%z", &local);
  // %z gives +0100; ISO 8601's extended form, as the date and time have it, is +01:00.
  std::string out(text, length);
  // The colon goes before the last two digits: 14:07:09+0100 becomes 14:07:09+01:00. The size test
  // keeps size() - 2 from wrapping on an empty result.
  if (out.size() >= 5) out.insert(out.size() - 2, ":");
  return out;
}

void AppendJsonString(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (char c : text) {
    // Where char is signed, a UTF-8 byte such as 0xC3 is negative and would pass for a control
    // character without this cast.
    const auto b = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (b < 0x20 || b == 0x7F) {
      out += "\\u00";
      out += kHex[b >> 4];
      out += kHex[b & 0xF];
    } else {
      out += c;
    }
  }
  out += '"';
}

void AppendJsonObject(std::string& out, const InboxApplication& app) {
  out += "{\"file\": ";
  AppendJsonString(out, VisibleName(app.file));
  out += ", \"kind\": ";
  AppendJsonString(out, KindName(app.kind));
  out += app.partial ? ", \"partial\": true" : ", \"partial\": false";
  out += ", \"received\": ";
  AppendJsonString(out, ReceivedIso8601(app.received));
  out += ", \"answers\": {";
  // An answer that a partial application lacks still appears here, as an empty string under its
  // label.
  for (std::size_t i = 0; i < app.answers.size(); ++i) {
    if (i > 0) out += ", ";
    AppendJsonString(out, app.answers[i].first);
    out += ": ";
    AppendJsonString(out, app.answers[i].second);
  }
  out += "}, \"why\": [";
  for (std::size_t i = 0; i < app.why.size(); ++i) {
    if (i > 0) out += ", ";
    AppendJsonString(out, app.why[i]);
  }
  out += "]}";
}

void AppendJsonArray(std::string& out, std::span<const InboxApplication> applications) {
  if (applications.empty()) {
    out += "[]\n";
    return;
  }
  out += "[\n";
  for (std::size_t i = 0; i < applications.size(); ++i) {
    out += "  ";
    AppendJsonObject(out, applications[i]);
    out += i + 1 < applications.size() ? ",\n" : "\n";
  }
  out += "]\n";
}

void AppendCsvCell(std::string& out, std::string_view text) {
  const bool formula =
      !text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos;
  const bool quoted = text.find_first_of(",\"\r\n") != std::string_view::npos;
  if (quoted) out += '"';
  // The apostrophe makes a spreadsheet take the cell as text, not as a formula. It stands inside
  // the quotes, as part of the value: =A1,"x" becomes "'=A1,""x""".
  if (formula) out += '\'';
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  if (quoted) out += '"';
}

void AppendCsvHeader(std::string& out) {
  out += "file,kind,partial,received";
  for (std::string_view label : CsvLabels()) {
    out += ',';
    AppendCsvCell(out, label);
  }
  for (int i = 1; i <= kReasonLines; ++i) out += ",why " + std::to_string(i);
  out += "\r\n";
}

void AppendCsvRow(std::string& out, const InboxApplication& app) {
  AppendCsvCell(out, VisibleName(app.file));
  out += ',';
  // Kind, partial and time skip AppendCsvCell because they hold no comma, quote or line end and
  // begin with a letter or digit.
  out += KindName(app.kind);
  out += app.partial ? ",true," : ",false,";
  out += ReceivedIso8601(app.received);
  for (std::string_view label : CsvLabels()) {
    out += ',';
    // A label this kind does not have gives an empty cell, which keeps the later columns under
    // their headings.
    AppendCsvCell(out, AnswerOf(app, label));
  }
  // Writes one cell for each element of `why`, so its size has to equal the kReasonLines the
  // header counts to.
  for (const std::string& line : app.why) {
    out += ',';
    AppendCsvCell(out, line);
  }
  out += "\r\n";
}
