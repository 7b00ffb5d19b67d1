// The renderer. A cell needs drawing when its glyph or a colour it shows differs from the shadow
// (a blank shows no foreground). Cells go out in screen order; before each, the cheapest way
// there is chosen from an absolute position, relative moves, carriage return and line feed, or
// writing again the few unchanged cells in between when they already have the current colours.
#include "platform/renderer.h"

#include <cstring>

#include "display/cp437.h"

namespace {

std::size_t AppendNumber(int n, char* out) {
  char digits[12];
  std::size_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n > 0);
  for (std::size_t i = 0; i < count; ++i) out[i] = digits[count - 1 - i];
  return count;
}

std::size_t AppendText(std::string_view text, char* out) {
  std::memcpy(out, text.data(), text.size());
  return text.size();
}

// ESC [ n final, with n left out when it is 1 (the default of these sequences).
std::size_t AppendCsi(int n, char final, char* out) {
  std::size_t size = AppendText("\x1b[", out);
  if (n != 1) size += AppendNumber(n, out + size);
  out[size++] = final;
  return size;
}

std::size_t AppendRepeated(char c, int n, char* out) {
  for (int i = 0; i < n; ++i) out[i] = c;
  return static_cast<std::size_t>(n);
}

// The shortest vertical move from row `from` to row `to` (both known), keeping the column.
std::size_t AppendVerticalMove(int from, int to, char* out) {
  if (from == to) return 0;
  char best[16];
  std::size_t best_size;
  if (to > from) {
    best_size = AppendCsi(to - from, 'B', best);
    if (to - from < static_cast<int>(best_size)) best_size = AppendRepeated('\n', to - from, best);
  } else {
    best_size = AppendCsi(from - to, 'A', best);
  }
  char vpa[16];
  std::size_t vpa_size = AppendCsi(to, 'd', vpa);
  if (vpa_size < best_size) return AppendText({vpa, vpa_size}, out);
  return AppendText({best, best_size}, out);
}

// The shortest horizontal move from column `from` (0 = unknown) to `to`, keeping the row.
std::size_t AppendHorizontalMove(int from, int to, char* out) {
  if (from == to) return 0;
  if (to == 1) return AppendText("\r", out);
  char best[16];
  std::size_t best_size = AppendCsi(to, 'G', best);
  if (from > 0) {
    char relative[16];
    std::size_t relative_size;
    if (to > from) {
      relative_size = AppendCsi(to - from, 'C', relative);
    } else {
      relative_size = AppendCsi(from - to, 'D', relative);
      if (from - to < static_cast<int>(relative_size))
        relative_size = AppendRepeated('\b', from - to, relative);
    }
    if (relative_size <= best_size) return AppendText({relative, relative_size}, out);
  }
  return AppendText({best, best_size}, out);
}

// The 16 VGA text colours as 8-bit RGB, for the nearest-colour searches.
constexpr Byte kVgaRgb[16][3] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF}};
// The ANSI colour number of each VGA colour (VGA counts blue as bit 0, ANSI red).
constexpr Byte kVgaToAnsi[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

int Distance(int r1, int g1, int b1, int r2, int g2, int b2) {
  return (r1 - r2) * (r1 - r2) + (g1 - g2) * (g1 - g2) + (b1 - b2) * (b1 - b2);
}

// Colour n (16-255) of xterm's 256-colour palette.
void Xterm256Rgb(int n, int rgb[3]) {
  if (n >= 232) {
    rgb[0] = rgb[1] = rgb[2] = 8 + 10 * (n - 232);
    return;
  }
  constexpr int kLevels[6] = {0, 95, 135, 175, 215, 255};
  const int i = n - 16;
  rgb[0] = kLevels[i / 36];
  rgb[1] = kLevels[(i / 6) % 6];
  rgb[2] = kLevels[i % 6];
}

// Appends to the frame; every piece is built in a small buffer of its own first.
struct FrameWriter {
  Renderer& r;
  void Text(std::string_view s) { r.out.append(s); }
  void Char(char c) { r.out.push_back(c); }
  void Number(int n) {
    char digits[12];
    r.out.append(digits, AppendNumber(n, digits));
  }
  void Glyph(std::uint32_t glyph) {
    char utf8[4];
    r.out.append(utf8, cp437::ToUtf8(static_cast<Byte>(glyph), utf8));
  }
  void Colour(std::uint32_t code, bool background, ColourDepth depth) {
    char params[32];
    r.out.append(params, AppendColourParams(depth, code, background, params));
  }
};

// Cost in bytes of writing again cells from..to-1 of `row` as the terminal shows them, or -1
// when one of them would change (its colours are not the current ones).
int RewriteCost(const Renderer& r, int row, int from, int to) {
  int cost = 0;
  for (int column = from; column < to; ++column) {
    const Renderer::ShownCell& s = r.shown[static_cast<std::size_t>((row - 1) * 80 + column - 1)];
    if (s.glyph == Renderer::kUnknown || s.background != r.background ||
        (!IsBlank(s.glyph) && s.foreground != r.foreground))
      return -1;
    char utf8[4];
    cost += static_cast<int>(cp437::ToUtf8(static_cast<Byte>(s.glyph), utf8));
  }
  return cost;
}

void Rewrite(FrameWriter& w, int row, int from, int to) {
  for (int column = from; column < to; ++column) {
    Renderer::ShownCell& s = w.r.shown[static_cast<std::size_t>((row - 1) * 80 + column - 1)];
    w.Glyph(s.glyph);
    s.foreground = w.r.foreground;
  }
}

// Puts the terminal's cursor at (column, row) the cheapest way.
void MoveTo(FrameWriter& w, int column, int row) {
  Renderer& r = w.r;
  if (r.column == column && r.row == row) return;
  char move[32];
  const std::size_t move_size = AppendCursorMove(r.column, r.row, column, row, move);
  // Or: reach the row keeping the column (or at column 1 by carriage return), then write the
  // cells up to the target again. Only short stretches can win.
  int best_start = 0;
  std::size_t best_size = move_size;
  char vertical[16];
  std::size_t vertical_size = 0;
  if (r.row > 0) {
    vertical_size = AppendVerticalMove(r.row, row, vertical);
    for (int start : {r.column, 1}) {
      if (start <= 0 || start >= column || column - start > 6) continue;
      const int cost = RewriteCost(r, row, start, column);
      if (cost < 0) continue;
      const std::size_t size =
          vertical_size + (start == r.column ? 0 : 1) + static_cast<std::size_t>(cost);
      if (size < best_size) {
        best_size = size;
        best_start = start;
      }
    }
  }
  if (best_start == 0) {
    w.Text({move, move_size});
  } else {
    w.Text({vertical, vertical_size});
    if (best_start != r.column) w.Text("\r");
    Rewrite(w, row, best_start, column);
  }
  r.column = column;
  r.row = row;
}

// The depth the cells are drawn at: in palette mode the 16 indexed colours.
ColourDepth CellDepth(const Renderer& r) {
  return r.palette_mode && r.depth != ColourDepth::kLinuxPalette ? ColourDepth::k16 : r.depth;
}

void SetColours(FrameWriter& w, bool set_foreground, std::uint32_t foreground, bool set_background,
                std::uint32_t background) {
  if (!set_foreground && !set_background) return;
  const ColourDepth depth = CellDepth(w.r);
  w.Text("\x1b[");
  // The Linux console takes 90-97 as bold and 30-37, and the bold stays under a later 30-37:
  // a dark foreground after a bright (or unknown) one ends the bold first.
  if (depth == ColourDepth::kLinuxPalette && set_foreground && foreground < 8 &&
      (w.r.foreground == Renderer::kUnknown || w.r.foreground >= 8))
    w.Text("22;");
  if (set_foreground) w.Colour(foreground, false, depth);
  if (set_foreground && set_background) w.Text(";");
  if (set_background) w.Colour(background, true, depth);
  w.Text("m");
  if (set_foreground) w.r.foreground = foreground;
  if (set_background) w.r.background = background;
}

// The screen's 16 text colours: as 0xRRGGBB, and as the cells name them at the renderer's depth
// (in the indexed modes each VGA colour is its own ANSI colour; the palette carries the RGB).
struct TextColours {
  std::uint32_t rgb[16];
  std::uint32_t foreground[16];
  std::uint32_t background[8];
};

TextColours ScreenTextColours(const Renderer& r, const ScreenView& screen) {
  TextColours colours;
  const bool indexed = r.depth == ColourDepth::kLinuxPalette || r.palette_mode;
  for (int c = 0; c < 16; ++c) {
    const std::size_t reg = kTextColourRegister[static_cast<std::size_t>(c)];
    const Byte* v = &screen.palette[3 * reg];
    colours.rgb[c] = ColourCode(ColourDepth::kTrueColour, v[0], v[1], v[2]);
    colours.foreground[c] = indexed ? kVgaToAnsi[c] : ColourCode(r.depth, v[0], v[1], v[2]);
    if (c < 8) colours.background[c] = colours.foreground[c];
  }
  return colours;
}

constexpr char kHex[] = "0123456789abcdef";

// The Linux console's 16 colours that changed, as ESC ] P n rrggbb: one hex digit for the
// colour, six for its value, no terminator.
void WriteLinuxPalette(FrameWriter& w, const TextColours& colours) {
  for (int c = 0; c < 16; ++c) {
    std::uint32_t& shown = w.r.shown_palette[kVgaToAnsi[c]];
    if (shown == colours.rgb[c]) continue;
    shown = colours.rgb[c];
    w.Text("\x1b]P");
    w.Char(kHex[kVgaToAnsi[c]]);
    for (int shift = 20; shift >= 0; shift -= 4) w.Char(kHex[(colours.rgb[c] >> shift) & 0xF]);
  }
}

// Palette mode: OSC 4 ; n ; rgb:rr/gg/bb ST for every entry that changed, one entry a sequence:
// st obeys only the first pair of an OSC 4 that sets several. Only the entries the screen shows:
// a fade over a black screen sends nothing, and an entry comes up to date in the frame whose
// cells first show it, before them.
void WritePaletteEntries(FrameWriter& w, const ScreenView& screen, const TextColours& colours) {
  Renderer& r = w.r;
  bool shows[16] = {};
  for (const Cell& cell : screen.cells) {
    shows[(cell.attribute >> 4) & 0x07] = true;
    if (!IsBlank(cell.character)) shows[cell.attribute & 0x0F] = true;
  }
  bool set = false;
  for (int n = 0; n < 16; ++n) {
    const int c = kVgaToAnsi[n];  // the mapping is its own inverse
    const std::uint32_t rgb = colours.rgb[c];
    std::uint32_t& shown = r.shown_palette[static_cast<std::size_t>(n)];
    if (shown == rgb || !shows[c]) continue;
    shown = rgb;
    r.palette_entries_set = static_cast<std::uint16_t>(r.palette_entries_set | (1u << n));
    set = true;
    w.Text("\x1b]4;");
    w.Number(n);
    w.Text(";rgb:");
    for (int shift = 16; shift >= 0; shift -= 8) {
      w.Char(kHex[(rgb >> (shift + 4)) & 0xF]);
      w.Char(kHex[(rgb >> shift) & 0xF]);
      if (shift > 0) w.Char('/');
    }
    w.Text("\x1b\\");
  }
  // xterm (379) shows a palette change only once a byte comes after it, so a NUL, which
  // terminals ignore, follows: a fade step is seen when it is sent, not with the next one.
  if (set) w.Text({"\0", 1});
}

// The cells that look different from the shadow, in screen order.
void WriteCells(FrameWriter& w, const ScreenView& screen, const TextColours& colours) {
  Renderer& r = w.r;
  for (int i = 0; i < kScreenCells; ++i) {
    const Cell& cell = screen.cells[static_cast<std::size_t>(i)];
    Renderer::ShownCell& shown = r.shown[static_cast<std::size_t>(i)];
    const std::uint32_t fg = colours.foreground[cell.attribute & 0x0F];
    const std::uint32_t bg = colours.background[(cell.attribute >> 4) & 0x07];
    const bool blank = IsBlank(cell.character);
    if (shown.glyph == cell.character && shown.background == bg &&
        (blank || shown.foreground == fg))
      continue;
    const int column = i % kScreenColumns + 1;
    const int row = i / kScreenColumns + 1;
    MoveTo(w, column, row);
    SetColours(w, !blank && r.foreground != fg, fg, r.background != bg, bg);
    w.Glyph(cell.character);
    shown = Renderer::ShownCell{cell.character, r.foreground, bg};
    if (column < kScreenColumns)
      r.column = column + 1;
    else
      r.column = r.terminal_columns > kScreenColumns ? column + 1 : 0;
  }
}

}  // namespace

void InvalidateRenderer(Renderer& r) {
  r.shown.fill(Renderer::ShownCell{});
  r.shown_palette.fill(Renderer::kUnknown);
  r.column = r.row = 0;
  r.foreground = r.background = Renderer::kUnknown;
}

std::uint32_t ColourCode(ColourDepth depth, Byte red6, Byte green6, Byte blue6) {
  const int red = ComponentTo8Bit(red6 & 0x3F);
  const int green = ComponentTo8Bit(green6 & 0x3F);
  const int blue = ComponentTo8Bit(blue6 & 0x3F);
  if (depth == ColourDepth::kTrueColour)
    return static_cast<std::uint32_t>((red << 16) | (green << 8) | blue);
  int best = 0;
  int best_distance = 1 << 30;
  if (depth == ColourDepth::k256) {
    // Colours 0-15 follow the user's theme; the cube and the grey ramp are fixed.
    for (int n = 16; n < 256; ++n) {
      int rgb[3];
      Xterm256Rgb(n, rgb);
      const int distance = Distance(red, green, blue, rgb[0], rgb[1], rgb[2]);
      if (distance < best_distance) {
        best_distance = distance;
        best = n;
      }
    }
    return static_cast<std::uint32_t>(best);
  }
  for (int n = 0; n < 16; ++n) {
    const int distance = Distance(red, green, blue, kVgaRgb[n][0], kVgaRgb[n][1], kVgaRgb[n][2]);
    if (distance < best_distance) {
      best_distance = distance;
      best = n;
    }
  }
  return kVgaToAnsi[best];
}

std::size_t AppendColourParams(ColourDepth depth, std::uint32_t code, bool background, char* out) {
  std::size_t size = 0;
  switch (depth) {
    case ColourDepth::kTrueColour:
      size = AppendText(background ? "48;2;" : "38;2;", out);
      size += AppendNumber(static_cast<int>((code >> 16) & 0xFF), out + size);
      out[size++] = ';';
      size += AppendNumber(static_cast<int>((code >> 8) & 0xFF), out + size);
      out[size++] = ';';
      size += AppendNumber(static_cast<int>(code & 0xFF), out + size);
      return size;
    case ColourDepth::k256:
      size = AppendText(background ? "48;5;" : "38;5;", out);
      return size + AppendNumber(static_cast<int>(code), out + size);
    case ColourDepth::k16:
    case ColourDepth::kLinuxPalette:
      if (code >= 8)
        size = AppendText(background ? "10" : "9", out);
      else
        out[size++] = background ? '4' : '3';
      out[size++] = static_cast<char>('0' + code % 8);
      return size;
  }
  return 0;
}

std::size_t AppendCursorMove(int from_column, int from_row, int column, int row, char* out) {
  char best[32];
  std::size_t best_size = AppendText("\x1b[", best);
  if (row != 1) best_size += AppendNumber(row, best + best_size);
  if (column != 1) {
    best[best_size++] = ';';
    best_size += AppendNumber(column, best + best_size);
  }
  best[best_size++] = 'H';
  if (from_row > 0) {
    char relative[32];
    std::size_t size = AppendVerticalMove(from_row, row, relative);
    size += AppendHorizontalMove(from_column, column, relative + size);
    if (size < best_size) return AppendText({relative, size}, out);
  }
  return AppendText({best, best_size}, out);
}

void RenderScreen(Renderer& r, const ScreenView& screen) {
  constexpr std::string_view kBeginSync = "\x1b[?2026h";
  constexpr std::string_view kEndSync = "\x1b[?2026l";
  const TextColours colours = ScreenTextColours(r, screen);
  // Room for the synchronized output's start, put there only if the frame is large.
  r.out.assign(kBeginSync.size(), '\0');
  r.out_start = kBeginSync.size();
  FrameWriter w{r};
  if (r.depth == ColourDepth::kLinuxPalette)
    WriteLinuxPalette(w, colours);
  else if (r.palette_mode)
    WritePaletteEntries(w, screen, colours);
  WriteCells(w, screen, colours);
  MoveTo(w, screen.cursor_column, screen.cursor_row);

  if (r.Frame().size() > kSynchronizedFrameBytes) {
    r.out_start = 0;
    r.out.replace(0, kBeginSync.size(), kBeginSync);
    w.Text(kEndSync);
  }
}
