// The renderer, without a terminal: its bytes are played into a small model of a terminal (the
// cursor, autowrap at the right margin, the SGR colours, UTF-8 glyphs), and what the model
// shows must be the console's screen, cell for cell and colour for colour. Other tests pin the
// exact bytes of small changes, the cursor moves and the colour codes of each depth.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "display/cp437.h"
#include "memory_backend.h"
#include "model_terminal.h"
#include "platform/palette_mode.h"
#include "platform/renderer.h"
#include "platform_random_screens.h"

namespace {

using namespace std::string_literals;

std::string Rgb(const Palette& palette, int text_colour) {
  const std::size_t reg = kTextColourRegister[static_cast<std::size_t>(text_colour)];
  return "rgb(" + std::to_string(ComponentTo8Bit(palette[3 * reg])) + "," +
         std::to_string(ComponentTo8Bit(palette[3 * reg + 1])) + "," +
         std::to_string(ComponentTo8Bit(palette[3 * reg + 2])) + ")";
}

// The rows where the model differs from the screen, as "row N: shown | wanted" lines, with the
// colours of the first cell that differs.
std::string Differences(const ModelTerminal& t, const TextMemory& cells, const Palette& palette) {
  std::string out;
  for (int row = 1; row <= 25; ++row) {
    std::string shown, wanted, colours;
    for (int column = 1; column <= 80; ++column) {
      const ModelTerminal::ModelCell& m = t.At(column, row);
      const Cell& c = cells[static_cast<std::size_t>((row - 1) * 80 + column - 1)];
      char utf8[4];
      shown += std::string(utf8, cp437::ToUtf8(static_cast<Byte>(cp437::FromUnicode(m.glyph) < 0
                                                                     ? '?'
                                                                     : cp437::FromUnicode(m.glyph)),
                                               utf8));
      wanted += std::string(utf8, cp437::ToUtf8(c.character, utf8));
      const bool blank = c.character == ' ' || c.character == 0 || c.character == 0xFF;
      const char32_t expected_glyph = c.character == 0 ? U' ' : cp437::kToUnicode[c.character];
      const std::string fg = Rgb(palette, c.attribute & 0x0F);
      const std::string bg = Rgb(palette, (c.attribute >> 4) & 7);
      const std::string shown_fg = t.Shown(m.foreground);
      const std::string shown_bg = t.Shown(m.background);
      if (colours.empty() &&
          (m.glyph != expected_glyph || shown_bg != bg || (!blank && shown_fg != fg)))
        colours = " first at column " + std::to_string(column) + ": shown " + shown_fg + " on " +
                  shown_bg + ", wanted " + fg + " on " + bg;
    }
    if (!colours.empty())
      out += "row " + std::to_string(row) + ": " + shown + " | " + wanted + colours + "\n";
  }
  return out;
}

struct Rig {
  explicit Rig(int columns) : terminal(columns, true) {
    renderer.terminal_columns = columns;
    InvalidateRenderer(renderer);
  }
  ModelTerminal terminal;
  Renderer renderer;
  std::size_t Present(const TextMemory& cells, const Palette& palette, int column, int row) {
    RenderScreen(renderer, ScreenView{cells, column, row, palette});
    terminal.Play(renderer.Frame());
    return renderer.Frame().size();
  }
};

void ExpectShows(const Rig& rig, const TextMemory& cells, const Palette& palette, int column,
                 int row, const std::string& step) {
  EXPECT_EQ(Differences(rig.terminal, cells, palette), "") << step;
  EXPECT_EQ(rig.terminal.errors, std::vector<std::string>{}) << step;
  EXPECT_EQ(rig.terminal.column, column) << step;
  EXPECT_EQ(rig.terminal.row, row) << step;
}

TextMemory BlankScreen(Byte attribute = 0x07) {
  TextMemory cells;
  cells.fill(Cell{' ', attribute});
  return cells;
}

void Put(TextMemory& cells, int column, int row, std::string_view text, Byte attribute) {
  for (char ch : text) {
    cells[static_cast<std::size_t>((row - 1) * 80 + column - 1)] =
        Cell{static_cast<Byte>(ch), attribute};
    ++column;
  }
}

// What the way out sends to give back the palette entries the renderer has set.
std::string PaletteReset(const Renderer& r) {
  char reset[kMaxPaletteResetSize];
  return std::string(reset, AppendPaletteReset(r.palette_entries_set, reset));
}

// The cells of the model's 80×25 whose background, or foreground where a glyph shows, is one of
// the 16 indexed colours: they change with the palette entries.
int CellsInIndexedColour(const ModelTerminal& t) {
  int count = 0;
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      const ModelTerminal::ModelCell& m = t.At(column, row);
      const bool blank = m.glyph == U' ' || m.glyph == U'\u00A0';
      if (m.background.starts_with("ansi:") || (!blank && m.foreground.starts_with("ansi:")))
        ++count;
    }
  }
  return count;
}

// Random screens, palette steps and cursor places, one after another, in a terminal of exactly
// 80 columns (a wrap is pending after column 80) and in a wider one. In palette mode, as on a
// real terminal, the first frames go out in direct colour, palette mode starts with the
// terminal's answer, and over truecolour it ends as the program does: the screen drawn once
// more, then the entries given back, every one of them, in st too, which obeys only the first
// entry of an OSC 4 or OSC 104.
TEST(Renderer, TheModelTerminalShowsEveryScreenOfARandomRun) {
  struct Mode {
    std::string name;
    ColourDepth depth;
    int palette_from, palette_until;  // the steps palette mode is on for, or -1
    bool like_st = false;             // a terminal that obeys the first entry of each sequence
  };
  const std::vector<Mode> modes = {
      {"truecolour", ColourDepth::kTrueColour, -1, -1},
      {"palette mode, then truecolour", ColourDepth::kTrueColour, 20, 250},
      {"palette mode in 16 colours", ColourDepth::k16, 0, 300},
      {"palette mode, then truecolour, like st", ColourDepth::kTrueColour, 20, 250, true},
  };
  for (const Mode& mode : modes) {
    for (int columns : {80, 100}) {
      std::mt19937 random(columns);
      Rig rig(columns);
      rig.terminal.first_entry_only = mode.like_st;
      rig.renderer.depth = mode.depth;
      TextMemory cells = BlankScreen();
      Palette palette = VgaTextModePalette();
      for (int step = 0; step < 300; ++step) {
        RandomScreenStep(random, step, cells, palette);
        if (step == mode.palette_from) StartPaletteMode(rig.renderer);
        const bool given_back = step == mode.palette_until;
        if (given_back) {
          EXPECT_TRUE(EndPaletteMode(rig.renderer));
        }
        const int column = static_cast<int>(random() % 80) + 1;
        const int row = static_cast<int>(random() % 25) + 1;
        rig.Present(cells, palette, column, row);
        if (given_back) rig.terminal.Play(PaletteReset(rig.renderer));
        const std::string what =
            mode.name + ", " + std::to_string(columns) + " columns, step " + std::to_string(step);
        if (given_back) {
          EXPECT_EQ(rig.terminal.palette, (std::array<std::string, 16>{})) << what;
        }
        ExpectShows(rig, cells, palette, column, row, what);
        const bool in_palette_mode = step >= mode.palette_from && step < mode.palette_until;
        EXPECT_EQ(CellsInIndexedColour(rig.terminal), in_palette_mode ? kScreenCells : 0) << what;
        if (HasFailure()) return;
      }
    }
  }
}

// In palette mode a frame sets the entries its screen shows to the VGA colours, brown too, an
// OSC 4 sequence each (st obeys only the first of several) before the cells, and a cell names
// its ANSI colour: yellow on blue is 93 on 44. An entry no cell shows waits for the frame that
// first shows it.
TEST(Renderer, PaletteModeSetsTheEntriesTheScreenShowsBeforeItsCells) {
  Renderer renderer;
  InvalidateRenderer(renderer);
  StartPaletteMode(renderer);
  TextMemory cells = BlankScreen();
  for (int c = 0; c < 16; ++c) Put(cells, 1 + c, 2, "x", static_cast<Byte>(c));
  Put(cells, 1, 1, "ab", 0x1E);
  Palette palette = VgaTextModePalette();
  RenderScreen(renderer, ScreenView{cells, 3, 1, palette});
  const std::string all(renderer.Frame());
  EXPECT_TRUE(all.starts_with(
      "\x1b[?2026h"
      "\x1b]4;0;rgb:00/00/00\x1b\\\x1b]4;1;rgb:aa/00/00\x1b\\\x1b]4;2;rgb:00/aa/00\x1b\\"
      "\x1b]4;3;rgb:aa/55/00\x1b\\\x1b]4;4;rgb:00/00/aa\x1b\\\x1b]4;5;rgb:aa/00/aa\x1b\\"
      "\x1b]4;6;rgb:00/aa/aa\x1b\\\x1b]4;7;rgb:aa/aa/aa\x1b\\\x1b]4;8;rgb:55/55/55\x1b\\"
      "\x1b]4;9;rgb:ff/55/55\x1b\\\x1b]4;10;rgb:55/ff/55\x1b\\\x1b]4;11;rgb:ff/ff/55\x1b\\"
      "\x1b]4;12;rgb:55/55/ff\x1b\\\x1b]4;13;rgb:ff/55/ff\x1b\\\x1b]4;14;rgb:55/ff/ff\x1b\\"
      "\x1b]4;15;rgb:ff/ff/ff\x1b\\\0"s))
      << all.substr(0, 300);
  EXPECT_NE(all.find("\x1b[93;44mab"), std::string::npos);

  Rig rig(80);
  StartPaletteMode(rig.renderer);
  cells = BlankScreen();
  rig.Present(cells, palette, 1, 1);
  EXPECT_TRUE(
      std::string(rig.renderer.Frame()).starts_with("\x1b[?2026h\x1b]4;0;rgb:00/00/00\x1b\\"));
  for (Byte& v : palette) v = static_cast<Byte>(v / 2);
  EXPECT_EQ(rig.Present(cells, palette, 1, 1), 0u) << "a fade over a black screen";
  Put(cells, 1, 1, "x", 0x0C);
  rig.Present(cells, palette, 2, 1);
  EXPECT_EQ(std::string(rig.renderer.Frame()), "\x1b]4;9;rgb:7d/28/28\x1b\\\0\x1b[91mx"s);
  ExpectShows(rig, cells, palette, 2, 1, "light red shown at half");
}

// A fade step in palette mode: only the entries whose colour changed, a sequence each, and no
// cell (a NUL after the sequence makes xterm show it at once); a step that changes no text colour
// (register 6 is not one) sends nothing.
TEST(Renderer, AFadeStepInPaletteModeSendsOnlyTheChangedEntries) {
  Rig rig(80);
  StartPaletteMode(rig.renderer);
  TextMemory cells = BlankScreen();
  Put(cells, 10, 5, "quindle", 0x0C);
  Put(cells, 10, 6, "apply", 0x47);
  Palette palette = VgaTextModePalette();
  rig.Present(cells, palette, 1, 1);
  for (std::size_t reg : {4u, 60u}) {  // red and light red, ANSI 1 and 9, to half
    for (std::size_t k = 0; k < 3; ++k) palette[3 * reg + k] /= 2;
  }
  rig.Present(cells, palette, 1, 1);
  EXPECT_EQ(std::string(rig.renderer.Frame()),
            "\x1b]4;1;rgb:55/00/00\x1b\\\x1b]4;9;rgb:7d/28/28\x1b\\\0"s);
  ExpectShows(rig, cells, palette, 1, 1, "after the step");
  palette[3 * 6] = 0;
  EXPECT_EQ(rig.Present(cells, palette, 1, 1), 0u);
}

// The way out: where the terminal has direct colour, the screen is drawn once more in it, so
// giving the entries back changes nothing on it; with only 16 colours the cells stay indexed.
TEST(Renderer, LeavingPaletteModeDrawsTheScreenInDirectColourWhereThereIsOne) {
  struct Case {
    ColourDepth depth;
    bool drawn_again;
    std::string colour_prefix;  // how every cell's colours are named afterwards
  };
  const std::vector<Case> cases = {
      {ColourDepth::kTrueColour, true, "rgb("},
      {ColourDepth::k256, true, "256:"},
      {ColourDepth::k16, false, "ansi:"},
  };
  for (const Case& c : cases) {
    Rig rig(80);
    rig.renderer.depth = c.depth;
    StartPaletteMode(rig.renderer);
    TextMemory cells = BlankScreen(0x1F);
    Put(cells, 1, 1, "exit", 0x4E);
    const Palette palette = VgaTextModePalette();
    rig.Present(cells, palette, 1, 2);
    EXPECT_EQ(EndPaletteMode(rig.renderer), c.drawn_again);
    rig.Present(cells, palette, 1, 2);
    rig.terminal.Play(PaletteReset(rig.renderer));
    EXPECT_EQ(rig.terminal.palette, (std::array<std::string, 16>{}));
    int named = 0;
    for (const ModelTerminal::ModelCell& m : rig.terminal.cells)
      named += m.background.starts_with(c.colour_prefix) ? 1 : 0;
    EXPECT_EQ(named, kScreenCells) << static_cast<int>(c.depth);
    EXPECT_EQ(rig.terminal.errors, std::vector<std::string>{});
  }
}

TEST(Renderer, AnUnchangedScreenSendsNothing) {
  Rig rig(80);
  const TextMemory cells = BlankScreen();
  const Palette palette = VgaTextModePalette();
  rig.Present(cells, palette, 1, 1);
  EXPECT_EQ(rig.Present(cells, palette, 1, 1), 0u);
}

// Exact bytes after a first frame of grey on black (a dot in the corner) with the cursor at
// column 1 of row 1.
TEST(Renderer, SmallChangesTakeTheShortestBytes) {
  struct Change {
    std::string what;
    int column, row;
    std::string text;
    Byte attribute;
    int cursor_column, cursor_row;
    std::string bytes;
  };
  const std::vector<Change> changes = {
      {"one character where the cursor is", 1, 1, "x", 0x07, 2, 1, "x"},
      {"one character further on, cursor back", 5, 1, "x", 0x07, 1, 1, "\x1b[4Cx\r"},
      {"a character two rows down", 1, 3, "x", 0x07, 2, 3, "\n\nx"},
      {"a character far away", 40, 20, "x", 0x07, 41, 20, "\x1b[20;40Hx"},
      {"a new foreground", 1, 1, "x", 0x0C, 2, 1, "\x1b[38;2;255;85;85mx"},
      {"a new background under a blank", 1, 1, " ", 0x40, 2, 1, "\x1b[48;2;170;0;0m "},
      {"two words with a gap of one unchanged cell", 1, 1, "a b", 0x07, 4, 1, "a b"},
      {"the last cell", 80, 25, "x", 0x07, 1, 1, "\x1b[25;80Hx\x1b[H"},
  };
  for (const Change& c : changes) {
    Rig rig(80);
    TextMemory cells = BlankScreen();
    Put(cells, 1, 25, ".", 0x07);  // so the first frame sets the foreground too
    const Palette palette = VgaTextModePalette();
    rig.Present(cells, palette, 1, 1);
    Put(cells, c.column, c.row, c.text, c.attribute);
    rig.Present(cells, palette, c.cursor_column, c.cursor_row);
    std::string shown;
    for (char ch : rig.renderer.Frame())
      shown += ch == '\x1b' ? std::string("ESC") : std::string(1, ch);
    std::string wanted;
    for (char ch : c.bytes) wanted += ch == '\x1b' ? std::string("ESC") : std::string(1, ch);
    EXPECT_EQ(shown, wanted) << c.what;
  }
}

TEST(Renderer, CursorMoves) {
  struct Move {
    int from_column, from_row, column, row;
    std::string bytes;
  };
  const std::vector<Move> moves = {
      {0, 0, 1, 1, "\x1b[H"},     {0, 0, 1, 7, "\x1b[7H"}, {0, 0, 9, 1, "\x1b[;9H"},
      {0, 0, 9, 7, "\x1b[7;9H"},  {5, 3, 6, 3, "\x1b[C"},  {5, 3, 15, 3, "\x1b[10C"},
      {5, 3, 4, 3, "\b"},         {9, 3, 5, 3, "\x1b[4D"}, {20, 3, 5, 3, "\x1b[5G"},
      {40, 3, 25, 3, "\x1b[15D"}, {5, 3, 1, 3, "\r"},      {5, 3, 5, 4, "\n"},
      {5, 3, 1, 4, "\n\r"},       {5, 3, 5, 2, "\x1b[A"},  {0, 3, 7, 3, "\x1b[7G"},
      {0, 3, 1, 4, "\n\r"},       {81, 3, 1, 4, "\n\r"},   {5, 1, 5, 24, "\x1b[23B"},
      {5, 20, 5, 2, "\x1b[2d"},
  };
  for (const Move& m : moves) {
    char out[64];
    const std::size_t size = AppendCursorMove(m.from_column, m.from_row, m.column, m.row, out);
    EXPECT_EQ(std::string(out, size), m.bytes)
        << "from " << m.from_column << "," << m.from_row << " to " << m.column << "," << m.row;
  }
}

TEST(Renderer, TheSixteenTextColoursAtEachDepth) {
  const Palette palette = VgaTextModePalette();
  const std::vector<std::uint32_t> xterm256 = {16,  19, 34, 37, 124, 127, 130, 248,
                                               240, 63, 83, 87, 203, 207, 227, 231};
  const std::vector<std::string> sgr16 = {"30", "34", "32", "36", "31", "35", "33", "37",
                                          "90", "94", "92", "96", "91", "95", "93", "97"};
  for (int c = 0; c < 16; ++c) {
    const Byte* rgb = &palette[3 * kTextColourRegister[static_cast<std::size_t>(c)]];
    EXPECT_EQ(ColourCode(ColourDepth::k256, rgb[0], rgb[1], rgb[2]),
              xterm256[static_cast<std::size_t>(c)])
        << "colour " << c;
    char out[32];
    const std::uint32_t code16 = ColourCode(ColourDepth::k16, rgb[0], rgb[1], rgb[2]);
    EXPECT_EQ(std::string(out, AppendColourParams(ColourDepth::k16, code16, false, out)),
              sgr16[static_cast<std::size_t>(c)])
        << "colour " << c;
  }
  EXPECT_EQ(ColourCode(ColourDepth::kTrueColour, 0x2A, 0x15, 0x00), 0xAA5500u);
  EXPECT_EQ(ColourCode(ColourDepth::kTrueColour, 0x3F, 0x3F, 0x3F), 0xFFFFFFu);
}

// A fade step changes the colour of every visible cell; blanks on a background that stays black
// are not sent again.
TEST(Renderer, AFadeStepRepaintsOnlyWhatLooksDifferent) {
  Rig rig(80);
  TextMemory cells = BlankScreen();
  Put(cells, 10, 5, "quindle", 0x0C);
  Palette palette = VgaTextModePalette();
  rig.Present(cells, palette, 1, 1);
  for (Byte& v : palette) v = static_cast<Byte>(v / 2);
  rig.Present(cells, palette, 1, 1);
  EXPECT_EQ(std::string(rig.renderer.Frame()), "\x1b[5;10H\x1b[38;2;125;40;40mquindle\x1b[H");
  ExpectShows(rig, cells, palette, 1, 1, "after the step");
}

TEST(Renderer, LargeFramesAreSynchronizedSmallOnesNot) {
  Rig rig(80);
  TextMemory cells = BlankScreen();
  const Palette palette = VgaTextModePalette();
  rig.Present(cells, palette, 1, 1);
  const std::string_view first = rig.renderer.Frame();
  EXPECT_TRUE(first.starts_with("\x1b[?2026h"));
  EXPECT_TRUE(first.ends_with("\x1b[?2026l"));
  Put(cells, 1, 1, "x", 0x07);
  rig.Present(cells, palette, 1, 1);
  EXPECT_FALSE(rig.renderer.Frame().starts_with("\x1b[?2026h"));
}

// The largest frame there is: every cell changes its glyph (one of three UTF-8 bytes) and both
// colours, in truecolour with three digits a component, on a terminal whose cursor is unknown;
// then every cell once more, each taking its neighbour's colours.
TEST(Renderer, TheLargestFrameIsRenderedWhole) {
  Rig rig(80);
  Palette palette;
  for (std::size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<Byte>(32 + i % 32);
  TextMemory cells;
  for (std::size_t i = 0; i < cells.size(); ++i)
    cells[i] = Cell{0xB2, i % 2 ? Byte{0x1F} : Byte{0x2E}};
  constexpr std::size_t kCellBytes = 36 + 3;  // ESC [ 38;2;r;g;b;48;2;r;g;b m and ▓
  for (const char* step : {"the first frame", "every cell swapped"}) {
    const std::size_t bytes = rig.Present(cells, palette, 80, 25);
    EXPECT_GE(bytes, kScreenCells * kCellBytes) << step;
    ExpectShows(rig, cells, palette, 80, 25, step);
    for (Cell& cell : cells) cell.attribute = cell.attribute == 0x1F ? 0x2E : 0x1F;
  }
}

TEST(Renderer, TheBlinkBitIsIgnored) {
  Rig rig(80);
  TextMemory cells = BlankScreen();
  Put(cells, 1, 1, "x", 0x8F);
  const Palette palette = VgaTextModePalette();
  rig.Present(cells, palette, 1, 1);
  Put(cells, 1, 1, "x", 0x0F);
  EXPECT_EQ(rig.Present(cells, palette, 1, 1), 0u);
}

// On the Linux console the terminal's 16 colours are set to the colour block's and each cell
// names its text colour, so a fade step sends the changed palette entries and no cells.
TEST(Renderer, TheLinuxConsolePaletteCarriesTheFade) {
  Renderer renderer;
  renderer.depth = ColourDepth::kLinuxPalette;
  InvalidateRenderer(renderer);
  TextMemory cells = BlankScreen();
  Put(cells, 1, 1, "ab", 0x1E);  // yellow on blue
  Palette palette = VgaTextModePalette();
  RenderScreen(renderer, ScreenView{cells, 3, 1, palette});
  const std::string first(renderer.Frame());
  EXPECT_NE(first.find("\x1b]P600aaaa"), std::string::npos);  // VGA cyan is ANSI colour 6
  EXPECT_NE(first.find("\x1b]P3aa5500"), std::string::npos);  // VGA brown is ANSI colour 3
  EXPECT_NE(first.find("\x1b]Pbffff55"), std::string::npos);  // yellow is ANSI colour 11
  EXPECT_NE(first.find("\x1b[93;44mab"), std::string::npos);
  for (Byte& v : palette) v = static_cast<Byte>(v / 2);
  RenderScreen(renderer, ScreenView{cells, 3, 1, palette});
  const std::string step(renderer.Frame());
  EXPECT_EQ(step.find("ab"), std::string::npos) << "cells sent again on a fade step";
  EXPECT_NE(step.find("\x1b]Pb7d7d28"), std::string::npos);  // yellow at half
  RenderScreen(renderer, ScreenView{cells, 3, 1, palette});
  EXPECT_EQ(renderer.Frame(), "");
}

// The Linux console's reading of SGR: 90-97 set bold and the colour 30-37 names, bold shows the
// bright colour, and only 0 and 22 end it. Gives the ANSI colour of each character printed.
std::vector<int> LinuxConsoleColours(std::string_view frame) {
  std::vector<int> shown;
  int colour = 7;
  bool bold = false;
  std::size_t i = 0;
  while (i < frame.size()) {
    if (frame.substr(i, 3) == "\x1b]P") {  // ESC ] P, a colour's digit and six hex digits
      i += 10;
      continue;
    }
    if (frame.substr(i, 2) == "\x1b[") {
      std::size_t end = i + 2;
      while (end < frame.size() && (frame[end] < 0x40 || frame[end] > 0x7E)) ++end;
      if (end < frame.size() && frame[end] == 'm') {
        const std::string params(frame.substr(i + 2, end - i - 2));
        for (std::size_t from = 0; from <= params.size();) {
          std::size_t semicolon = params.find(';', from);
          if (semicolon == std::string::npos) semicolon = params.size();
          const std::string field = params.substr(from, semicolon - from);
          const int p = field.empty() ? 0 : std::stoi(field);
          if (p == 0 || p == 22) bold = false;
          if (p >= 30 && p <= 37) colour = p - 30;
          if (p >= 90 && p <= 97) {
            colour = p - 90;
            bold = true;
          }
          from = semicolon + 1;
        }
      }
      i = end + 1;
      continue;
    }
    if (static_cast<unsigned char>(frame[i]) >= 0x20) shown.push_back(bold ? colour | 8 : colour);
    ++i;
  }
  return shown;
}

// On the Linux console a dark foreground after a bright one has to end the bold, or it shows
// bright as well.
TEST(Renderer, TheLinuxConsoleShowsDarkColoursAfterBrightOnes) {
  Renderer renderer;
  renderer.depth = ColourDepth::kLinuxPalette;
  InvalidateRenderer(renderer);
  TextMemory cells = BlankScreen(0x00);
  const Palette palette = VgaTextModePalette();
  RenderScreen(renderer, ScreenView{cells, 1, 1, palette});
  // Light red, red, white, light grey, dark grey, blue: ANSI 9, 1, 15, 7, 8, 4.
  const Byte attributes[] = {0x0C, 0x04, 0x0F, 0x07, 0x08, 0x01};
  for (int i = 0; i < 6; ++i) Put(cells, 1 + i, 1, std::string(1, 'a' + i), attributes[i]);
  RenderScreen(renderer, ScreenView{cells, 7, 1, palette});
  EXPECT_EQ(LinuxConsoleColours(renderer.Frame()), (std::vector<int>{9, 1, 15, 7, 8, 4}));
}

}  // namespace
