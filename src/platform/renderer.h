// The renderer: turns the console's screen (text memory, cursor, colour block) into the bytes
// that bring a terminal from what it shows to that screen. It keeps a shadow of the terminal's
// cells, cursor and colours, and sends only the cells that look different, with the shortest
// cursor moves and only the colour changes a cell needs. No I/O: the caller writes the bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "display/screen.h"

// How colours reach the terminal: 24-bit, the nearest of xterm's 256, the nearest of 16, or the
// Linux console's 16 with its palette programmed to the colour block (ESC ] P), which shows
// the fades and the VGA colours exactly.
enum class ColourDepth { kTrueColour, k256, k16, kLinuxPalette };

// Frames of more bytes than this are wrapped in synchronized output (CSI ? 2026 h ... l). A
// smaller frame goes out in one write that the terminal takes in at once anyway.
inline constexpr std::size_t kSynchronizedFrameBytes = 512;

struct Renderer {
  static constexpr std::uint32_t kUnknown = 0xFFFFFFFF;
  struct ShownCell {
    std::uint32_t glyph = kUnknown;       // the CP437 code shown, kUnknown when not known
    std::uint32_t foreground = kUnknown;  // a colour as ColourCode gives it
    std::uint32_t background = kUnknown;
  };

  ColourDepth depth = ColourDepth::kTrueColour;
  // Palette mode, on a terminal that lets its palette be set: cells name the 16 indexed colours
  // and the terminal's palette entries 0 to 15 that the screen shows are set (OSC 4) to the
  // colour block's text colours, so a fade step sends the entries that changed and no cells.
  // `depth` still says what the terminal shows in direct colour, for the picture drawn when the
  // palette is given back.
  bool palette_mode = false;
  // More than 80 columns: writing column 80 leaves the cursor at column 81; with exactly 80 it
  // stays at 80 with a wrap pending, and its column counts as unknown.
  int terminal_columns = 80;
  // A terminal that speaks code page 437 and knows only ANSI.SYS's sequences
  // (cp437_terminal.h): each glyph goes out as its CP437 byte, colours as ANSI.SYS's 16 (`depth`
  // is then k16: bright foregrounds as bold, backgrounds the 8 dark colours), only its cursor
  // moves, and no synchronized output. Writing column 80 wraps at once there, so the cursor is
  // unknown after it; and the last cell (80, 25) is never written, which would scroll the
  // screen.
  bool cp437 = false;

  std::array<ShownCell, kScreenCells> shown;
  int column = 0;  // the terminal's cursor, 1-based; 0 = unknown
  int row = 0;
  std::uint32_t foreground = kUnknown;  // the current SGR colours
  std::uint32_t background = kUnknown;
  // kLinuxPalette and palette mode: the 0xRRGGBB each of the terminal's 16 colours was set to.
  std::array<std::uint32_t, 16> shown_palette;
  // Palette mode: the entries ever set (bit n for entry n), which the way out gives back. What
  // the terminal was told stays told: InvalidateRenderer keeps it.
  std::uint16_t palette_entries_set = 0;

  // The cells and the colours they were drawn in when the shadow was last brought up to date,
  // so that a row unchanged since, in unchanged colours, is passed over whole. Forgotten with the
  // shadow.
  TextMemory drawn_cells;
  std::array<std::uint32_t, 24> drawn_colours;  // 16 foregrounds, then 8 backgrounds
  bool drawn_known = false;

  // The frame last rendered, from out_start on. It grows to the largest frame and keeps that room.
  std::string out;
  std::size_t out_start = 0;
  std::string_view Frame() const { return std::string_view(out).substr(out_start); }
};

// Forgets what the terminal shows: the next frame draws every cell and sets every colour.
void InvalidateRenderer(Renderer& r);

// Renders the bytes that make the terminal show `screen`; Frame() then holds them (empty when
// nothing changed).
void RenderScreen(Renderer& r, const ScreenView& screen);

// The colour a 6-bit RGB triple is shown as at a depth: 0xRRGGBB for truecolour, an xterm
// colour number (16-255) for 256 colours, an ANSI colour number (0-15) for 16. (With
// kLinuxPalette and in palette mode a text colour is always its own ANSI colour; the palette
// carries the RGB.)
std::uint32_t ColourCode(ColourDepth depth, Byte red6, Byte green6, Byte blue6);

// The SGR parameters that set a colour code as foreground or background ("38;2;170;0;0").
std::size_t AppendColourParams(ColourDepth depth, std::uint32_t code, bool background, char* out);

// The shortest cursor move from (from_column, from_row) to (column, row) that uses only moves,
// ignoring cells on the way; 0 in from_column or from_row means unknown. Returns the length.
// With `ansi_sys`, only the moves ANSI.SYS knows, as ansilove reads them too: CSI row;col H
// with both numbers (ansilove reads "CSI ;5 H" as row 5), and CSI A to D (no carriage return,
// which ansilove ignores).
std::size_t AppendCursorMove(int from_column, int from_row, int column, int row, char* out,
                             bool ansi_sys = false);
