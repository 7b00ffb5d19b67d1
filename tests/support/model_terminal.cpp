// The model terminal: one pass over the bytes, a CSI sequence read up to its final byte, an OSC
// string up to BEL or ST, UTF-8 decoded into glyphs.
#include "model_terminal.h"

#include <algorithm>

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// One component of an X11 colour spec "rgb:r/g/b" (1 to 4 hex digits each) as 8 bits, or -1.
int Component(std::string_view digits) {
  // At most four digits keeps the arithmetic well inside an int: 65535 * 255 is about 16.7
  // million.
  if (digits.empty() || digits.size() > 4) return -1;
  int value = 0;
  for (char c : digits) {
    if (HexDigit(c) < 0) return -1;
    value = value * 16 + HexDigit(c);
  }
  const int most = (1 << (4 * static_cast<int>(digits.size()))) - 1;
  // Scales to 0-255 and rounds to nearest by adding half the divisor. "8" gives (8 * 255 + 7) / 15
  // = 136, "80" gives 128, and the largest value of any length gives 255.
  return (value * 255 + most / 2) / most;
}

// "rgb:rr/gg/bb" as "rgb(r,g,b)", or "" when it is not one.
std::string ParseColourSpec(std::string_view spec) {
  if (!spec.starts_with("rgb:")) return "";
  spec.remove_prefix(4);
  std::string out = "rgb(";
  for (int k = 0; k < 3; ++k) {
    // The third component takes all that is left, so a fourth one leaves a '/' in it and Component
    // refuses it. "rgb:ff/80/0" becomes "rgb(255,128,0)".
    const std::size_t slash = k < 2 ? spec.find('/') : spec.size();
    if (slash == std::string_view::npos) return "";
    const int value = Component(spec.substr(0, slash));
    if (value < 0) return "";
    out += std::to_string(value) + (k < 2 ? "," : ")");
    // After the last component slash + 1 is past the end, and remove_prefix must not take more
    // than there is.
    spec.remove_prefix(std::min(spec.size(), slash + 1));
  }
  return out;
}

// Splits at each semicolon and keeps empty fields, so the result has at least one element even for
// empty text. Osc relies on this when it reads fields[0]. The views point into the caller's bytes.
std::vector<std::string_view> Fields(std::string_view text) {
  std::vector<std::string_view> fields;
  for (;;) {
    const std::size_t semicolon = text.find(';');
    fields.push_back(text.substr(0, semicolon));
    if (semicolon == std::string_view::npos) return fields;
    text.remove_prefix(semicolon + 1);
  }
}

bool ToNumber(std::string_view field, int& n) {
  // Six digits at most, so the number cannot overflow an int. On false, n may hold a partial value
  // and must not be used.
  if (field.empty() || field.size() > 6) return false;
  n = 0;
  for (char c : field) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  return true;
}

}  // namespace

// The height is fixed at 25 rows, stored row by row. Cells start with the glyph '?', which tells a
// cell nobody wrote from one erased to a blank.
ModelTerminal::ModelTerminal(int columns_, bool strict_)
    : columns(columns_), strict(strict_), cells(static_cast<std::size_t>(25 * columns_)) {}

std::string ModelTerminal::Shown(const std::string& colour) const {
  if (!colour.starts_with("ansi:")) return colour;
  // The number comes from Sgr, which only makes 0 to 15, so it fits the palette. For an entry that
  // was not set the name "ansi:n" itself is returned.
  const std::string& entry = palette[static_cast<std::size_t>(std::stoi(colour.substr(5)))];
  return entry.empty() ? colour : entry;
}

// Cursor, colours and palette carry over from one call to the next, but the decoding state does
// not: an escape sequence or a UTF-8 character has to lie whole within one call.
void ModelTerminal::Play(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c == 0x1B) {
      // Each sequence handler gets the index of the ESC and returns the index just after the
      // sequence.
      i = Escape(bytes, i);
      continue;
    }
    ++i;
    if (c == '\r') {
      column = 1;
      wrap_pending = false;
    } else if (c == '\n') {
      LineFeed();
    } else if (c == '\b') {
      if (wrap_pending) errors.push_back("backspace with a wrap pending");
      column = std::max(column - 1, 1);
    } else if (c == 0) {
      // NUL: a fill byte, ignored.
    } else if (c < 0x20) {
      // CAN ends a sequence cut short; BEL rings. Only a whole session sends them.
      if (strict || (c != 0x18 && c != 0x07)) errors.push_back("control byte " + std::to_string(c));
    } else {
      char32_t glyph = c;
      // The lead byte tells how many continuation bytes follow, and the mask below keeps its
      // payload bits. E2 94 8C gives 2, then 0x94, then 0x250C, the glyph of a frame's corner.
      int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
      glyph = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
      for (; extra > 0 && i < bytes.size(); --extra, ++i)
        glyph = (glyph << 6) | (static_cast<unsigned char>(bytes[i]) & 0x3F);
      Print(glyph);
    }
  }
}

void ModelTerminal::LineFeed() {
  // Only the row changes; the column stays until a carriage return.
  if (row < 25) {
    ++row;
    return;
  }
  if (strict) {
    errors.push_back("line feed on the last row scrolls");
    return;
  }
  // Dropping the first row moves all others up by one. The new last row is made of default cells,
  // and the cursor stays on row 25.
  cells.erase(cells.begin(), cells.begin() + columns);
  cells.resize(static_cast<std::size_t>(25 * columns));
}

void ModelTerminal::Print(char32_t glyph) {
  // The wrap is deferred: a character in the last column leaves the cursor there, and only the
  // next character moves to the following line. A full row 25 therefore scrolls nothing until more
  // text comes.
  if (wrap_pending) {
    if (strict) errors.push_back("a character wraps to the next line");
    column = 1;
    wrap_pending = false;
    LineFeed();
  }
  // Csi reports a cursor off the screen but does not bring it back, so a column past the edge can
  // arrive here. The character is dropped, since its index would fall in the next row.
  if (column > columns) {
    errors.push_back("a character beyond the last column");
    return;
  }
  // Rows and columns count from 1: with 80 columns, row 2, column 1 is cell 80.
  ModelCell& cell = cells[static_cast<std::size_t>((row - 1) * columns + column - 1)];
  cell = ModelCell{glyph, foreground, background};
  if (column == columns)
    wrap_pending = true;
  else
    ++column;
}

std::size_t ModelTerminal::Escape(std::string_view bytes, std::size_t i) {
  if (i + 1 < bytes.size() && bytes[i + 1] == '[') return Csi(bytes, i);
  if (i + 1 < bytes.size() && bytes[i + 1] == ']') return Osc(bytes, i);
  if (!strict && i + 1 < bytes.size() && bytes[i + 1] == 'P') {  // a DCS query: up to its ST
    const std::size_t end = bytes.find("\x1b\\", i + 2);
    if (end != std::string_view::npos) {
      // Only this one DCS body gets a reply; others are skipped without an error.
      if (bytes.substr(i + 2, end - i - 2) == "$qm") replies += answers.colour_status;
      return end + 2;
    }
  }
  // ESC = and ESC >, the keypad's modes.
  if (strict || i + 1 >= bytes.size()) errors.push_back("an escape that is not CSI or OSC");
  // For a lone ESC at the end this index lies beyond the bytes, which ends the loop in Play.
  return i + 2;
}

std::size_t ModelTerminal::Csi(std::string_view bytes, std::size_t i) {
  std::size_t j = i + 2;
  std::string params;
  while (j < bytes.size() && (bytes[j] < 0x40 || bytes[j] > 0x7E)) params += bytes[j++];
  // A sequence cut short gets '?', which is no final byte the switch below knows.
  const char final = j < bytes.size() ? bytes[j] : '?';
  std::vector<int> n;
  std::string field;
  // The added semicolon closes the last field, so n is never empty: "1;31" gives {1, 31} and no
  // parameters give {-1}. Characters other than digits are left out of the numbers.
  for (char ch : params + ";") {
    if (ch == ';') {
      n.push_back(field.empty() ? -1 : std::stoi(field));
      field.clear();
    } else if (ch >= '0' && ch <= '9') {
      field += ch;
    }
  }
  // A missing, empty or zero parameter takes the fallback, so CSI H goes to row 1, column 1 and
  // CSI 0 A moves up one row.
  auto arg = [&](std::size_t k, int fallback) {
    return k < n.size() && n[k] > 0 ? n[k] : fallback;
  };
  // Passed over in both modes, before wrap_pending is cleared, so it cannot hide a wrap that is
  // due.
  if (params.starts_with("?2026")) return j + 1;
  if (!strict) {
    const std::string query = params + final;
    const std::string* answer = query == "?u"    ? &answers.keyboard_flags
                                : query == ">0q" ? &answers.version
                                : query == ">c"  ? &answers.secondary_attributes
                                                 : nullptr;
    // A known query with an empty answer also ends here: no reply, and no error.
    if (answer != nullptr) {
      replies += *answer;
      return j + 1;
    }
    // No return here: the switch still has to count this query.
    if (query == "c") replies += answers.device_attributes;
  }
  // The modes and the keyboard protocol (CSI ? ... h, CSI > 1 u, CSI 3 SP q, ...) change nothing
  // the model shows.
  if (!strict && (!params.empty() && (params[0] == '?' || params[0] == '>' || params[0] == '<' ||
                                      params[0] == '=' || params.back() == ' ')))
    return j + 1;
  wrap_pending = false;
  switch (final) {
    case 'H':
      row = arg(0, 1);
      column = arg(1, 1);
      break;
    case 'A':
      row -= arg(0, 1);
      break;
    case 'B':
      row += arg(0, 1);
      break;
    case 'C':
      column += arg(0, 1);
      break;
    case 'D':
      column -= arg(0, 1);
      break;
    case 'G':
      column = arg(0, 1);
      break;
    case 'd':
      row = arg(0, 1);
      break;
    case 'm':
      Sgr(n);
      break;
    case 'c':
      if (strict) errors.push_back("CSI " + params + final);
      ++device_attribute_queries;
      break;
    case 'J':
      // The whole screen, or from the cursor to the end, erased in the current background.
      if (!strict && (arg(0, 0) == 2 || arg(0, 0) == 0)) {
        // Index of the cursor's cell: with 80 columns, row 2, column 5 is 84.
        const std::size_t from =
            arg(0, 0) == 2 ? 0 : static_cast<std::size_t>((row - 1) * columns + column - 1);
        for (std::size_t k = from; k < cells.size(); ++k)
          cells[k] = ModelCell{U' ', "default", background};
        break;
      }
      // A strict J, or one with another parameter, fails the test under 'K' as well and ends as an
      // error in the default case.
      [[fallthrough]];
    case 'K':
      // From the cursor to the end of its line, erased in the current background.
      if (!strict && final == 'K' && arg(0, 0) == 0) {
        for (int k = column; k <= columns; ++k)
          cells[static_cast<std::size_t>((row - 1) * columns + k - 1)] =
              ModelCell{U' ', "default", background};
        break;
      }
      [[fallthrough]];
    default:
      errors.push_back("CSI " + params + final);
  }
  // One check after the switch serves all the movements, which do not clamp.
  if (row < 1 || row > 25 || column < 1 || column > columns)
    errors.push_back("cursor off the screen at CSI " + params + final);
  return j + 1;
}

std::size_t ModelTerminal::Osc(std::string_view bytes, std::size_t i) {
  std::size_t end = i + 2;
  std::size_t after = std::string_view::npos;
  for (; end < bytes.size(); ++end) {
    if (bytes[end] == '\a') {
      after = end + 1;
      break;
    }
    if (bytes[end] == '\x1b' && end + 1 < bytes.size() && bytes[end + 1] == '\\') {
      after = end + 2;
      break;
    }
  }
  if (after == std::string_view::npos) {
    // Nothing tells where the string should have stopped, so the rest of the bytes is consumed
    // with it.
    errors.push_back("an OSC string without its end");
    return bytes.size();
  }
  const std::vector<std::string_view> fields = Fields(bytes.substr(i + 2, end - i - 2));
  // A "4" with whole index;colour pairs has an odd number of fields: "4;1;?" has three. With an
  // even number it is reported in the last branch.
  if (fields[0] == "4" && fields.size() % 2 == 1) {
    for (std::size_t k = 1; k + 1 < fields.size() && (k == 1 || !first_entry_only); k += 2) {
      int entry;
      // Indices up to 255 are accepted, but only 0 to 15 are stored below; the others change
      // nothing the model keeps.
      if (!ToNumber(fields[k], entry) || entry > 255) {
        errors.push_back("OSC 4 with a bad entry");
        continue;
      }
      if (fields[k + 1] == "?") {
        // Recorded whether or not the terminal is set to answer.
        palette_queries.push_back(entry);
        if (answers.palette) replies += "\x1b]4;" + std::to_string(entry) + ";rgb:0000/0000/0000\a";
        continue;
      }
      const std::string colour = ParseColourSpec(fields[k + 1]);
      if (colour.empty()) errors.push_back("OSC 4 with a bad colour");
      if (entry < 16) palette[static_cast<std::size_t>(entry)] = colour;
    }
  } else if (fields[0] == "104") {
    if (fields.size() == 1 && !first_entry_only) palette.fill("");
    for (std::size_t k = 1; k < fields.size() && (k == 1 || !first_entry_only); ++k) {
      int entry;
      if (!ToNumber(fields[k], entry))
        errors.push_back("OSC 104 with a bad entry");
      else if (entry < 16)
        palette[static_cast<std::size_t>(entry)].clear();
    }
  } else {
    errors.push_back("OSC " + std::string(fields[0]));
  }
  return after;
}

void ModelTerminal::Sgr(const std::vector<int>& n) {
  for (std::size_t k = 0; k < n.size(); ++k) {
    const int p = n[k];
    // An extended colour takes its parameters with it, so that they are not read as codes of their
    // own: 38;2;255;128;0 sets "rgb(255,128,0)" and skips four, 48;5;17 sets "256:17" and skips
    // two.
    if (p == 38 || p == 48) {
      std::string& target = p == 38 ? foreground : background;
      if (n[k + 1] == 2) {
        target = "rgb(" + std::to_string(n[k + 2]) + "," + std::to_string(n[k + 3]) + "," +
                 std::to_string(n[k + 4]) + ")";
        k += 4;
      } else {
        target = "256:" + std::to_string(n[k + 2]);
        k += 2;
      }
    } else if ((p >= 30 && p <= 37) || (p >= 90 && p <= 97)) {
      // The bright codes follow the eight normal ones: 31 gives "ansi:1" and 91 gives "ansi:9".
      foreground = "ansi:" + std::to_string(p >= 90 ? p - 82 : p - 30);
    } else if ((p >= 40 && p <= 47) || (p >= 100 && p <= 107)) {
      background = "ansi:" + std::to_string(p >= 100 ? p - 92 : p - 40);
    } else if (!strict && (p == 0 || p == -1)) {
      // -1 is the empty parameter, as in a bare CSI m, which resets like 0. Strict mode reports
      // both.
      foreground = background = "default";
    } else if (!strict && p == 1) {
      // Bold: ANSI.SYS's bright foreground, which the model does not tell apart.
    } else {
      errors.push_back("SGR " + std::to_string(p));
    }
  }
}
