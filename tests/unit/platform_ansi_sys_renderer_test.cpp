// The renderer for a terminal of code page 437 (Renderer::cp437): its bytes are played into a
// model of ANSI.SYS as the scene's terminals and ansilove read it (each byte a CP437 glyph, a
// wrap at once after column 80, SGR 0, 1, 30-37 and 40-47, CSI H and A to D, CSI 2 J), which
// must then show the console's screen in the nearest of the 16 colours. Anything else the
// renderer sends (a carriage return, a line feed, a backspace, another sequence, a write that
// would scroll) is an error.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/renderer.h"
#include "platform_random_screens.h"

namespace {

struct AnsiSys {
  struct ShownCell {
    int glyph = -1;  // the byte shown, -1 for nothing written yet
    int foreground = 7;
    int background = 0;
  };
  std::vector<ShownCell> cells = std::vector<ShownCell>(kScreenCells);
  int column = 1;
  int row = 1;
  int foreground = 7;
  int background = 0;
  bool bold = false;
  std::vector<std::string> errors;

  void Print(Byte b) {
    if (row > 25 || (row == 25 && column == 80)) {
      errors.push_back("a write that scrolls the screen");
      return;
    }
    cells[static_cast<std::size_t>((row - 1) * 80 + column - 1)] = {b, foreground + (bold ? 8 : 0),
                                                                    background};
    if (++column > 80) {
      column = 1;
      ++row;
    }
  }

  void Sgr(const std::vector<int>& params) {
    for (int p : params.empty() ? std::vector<int>{0} : params) {
      if (p == 0) {
        foreground = 7;
        background = 0;
        bold = false;
      } else if (p == 1) {
        bold = true;
      } else if (p >= 30 && p <= 37) {
        foreground = p - 30;
      } else if (p >= 40 && p <= 47) {
        background = p - 40;
      } else {
        errors.push_back("SGR " + std::to_string(p));
      }
    }
  }

  void Play(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      const auto b = static_cast<Byte>(bytes[i]);
      if (b != 0x1B) {
        if (b < 0x20 || b == 0x7F)
          errors.push_back("control byte " + std::to_string(b));
        else
          Print(b);
        continue;
      }
      if (i + 1 >= bytes.size() || bytes[i + 1] != '[') {
        errors.push_back("an ESC that starts no CSI");
        continue;
      }
      std::vector<int> params;
      std::string text;
      std::size_t j = i + 2;
      for (; j < bytes.size() && ((bytes[j] >= '0' && bytes[j] <= '9') || bytes[j] == ';'); ++j)
        text += bytes[j];
      if (j >= bytes.size()) {
        errors.push_back("a CSI cut off");
        return;
      }
      if (!text.empty()) {
        std::size_t from = 0;
        for (std::size_t at; (at = text.find(';', from)) != std::string::npos; from = at + 1) {
          if (at == from) errors.push_back("an empty parameter");
          params.push_back(std::atoi(text.substr(from, at - from).c_str()));
        }
        params.push_back(std::atoi(text.substr(from).c_str()));
      }
      const int n = params.empty() || params[0] == 0 ? 1 : params[0];
      switch (bytes[j]) {
        case 'H':
          row = n;
          column = params.size() > 1 ? params[1] : 1;
          break;
        case 'A':
          row = std::max(1, row - n);
          break;
        case 'B':
          row = std::min(25, row + n);
          break;
        case 'C':
          column = std::min(80, column + n);
          break;
        case 'D':
          column = std::max(1, column - n);
          break;
        case 'm':
          Sgr(params);
          break;
        default:
          errors.push_back(std::string("CSI ") + text + bytes[j]);
      }
      i = j;
    }
  }
};

// The byte a cell goes out as, and the 16 colours it should show in.
int ExpectedGlyph(Byte c) { return c == 0 ? ' ' : c < 0x20 || c == 0x7F ? '?' : c; }

std::string Differences(const AnsiSys& t, const TextMemory& cells, const Palette& palette) {
  std::string out;
  for (int i = 0; i < kScreenCells - 1 && out.size() < 400; ++i) {
    const Cell& c = cells[static_cast<std::size_t>(i)];
    const AnsiSys::ShownCell& shown = t.cells[static_cast<std::size_t>(i)];
    const auto colour = [&](int text_colour) {
      const std::size_t reg = kTextColourRegister[static_cast<std::size_t>(text_colour)];
      return static_cast<int>(ColourCode(ColourDepth::k16, palette[3 * reg], palette[3 * reg + 1],
                                         palette[3 * reg + 2]));
    };
    const bool blank = IsBlank(c.character);
    if (shown.glyph != ExpectedGlyph(c.character) ||
        shown.background != colour((c.attribute >> 4) & 7) % 8 ||
        (!blank && shown.foreground != colour(c.attribute & 0x0F)))
      out += "cell " + std::to_string(i % 80 + 1) + "," + std::to_string(i / 80 + 1) + ": shown " +
             std::to_string(shown.glyph) + " in " + std::to_string(shown.foreground) + " on " +
             std::to_string(shown.background) + ", wanted " + std::to_string(c.character) +
             " attribute " + std::to_string(c.attribute) + "\n";
  }
  return out;
}

// Random screens, runs of text to the right margin, fade steps and cursor places.
TEST(AnsiSysRenderer, TheModelShowsEveryScreenOfARandomRun) {
  for (int columns : {80, 100}) {
    std::mt19937 random(static_cast<unsigned>(columns));
    Renderer renderer;
    renderer.cp437 = true;
    renderer.depth = ColourDepth::k16;
    renderer.terminal_columns = columns;
    InvalidateRenderer(renderer);
    AnsiSys terminal;
    TextMemory cells;
    cells.fill(Cell{' ', 0x07});
    Palette palette = VgaTextModePalette();
    for (int step = 0; step < 300; ++step) {
      RandomScreenStep(random, step, cells, palette);
      const int column = static_cast<int>(random() % 80) + 1;
      const int row = static_cast<int>(random() % 25) + 1;
      RenderScreen(renderer, ScreenView{cells, column, row, palette});
      terminal.Play(renderer.Frame());
      const std::string what = std::to_string(columns) + " columns, step " + std::to_string(step);
      EXPECT_EQ(Differences(terminal, cells, palette), "") << what;
      EXPECT_EQ(terminal.errors, std::vector<std::string>{}) << what;
      EXPECT_EQ(terminal.column, column) << what;
      EXPECT_EQ(terminal.row, row) << what;
      if (HasFailure()) return;
    }
  }
}

// The bytes of a few cells: é as its CP437 byte; yellow on blue as bold brown; a dark colour
// after it resets all first (ANSI.SYS has no SGR 22) and sets the background again.
TEST(AnsiSysRenderer, CellsAndColoursAsAnsiSysTakesThem) {
  Renderer renderer;
  renderer.cp437 = true;
  renderer.depth = ColourDepth::k16;
  InvalidateRenderer(renderer);
  TextMemory cells;
  cells.fill(Cell{' ', 0x07});
  RenderScreen(renderer, ScreenView{cells, 1, 1, VgaTextModePalette()});
  cells[0] = Cell{0x82, 0x1E};
  cells[1] = Cell{'a', 0x14};
  cells[2] = Cell{0x0D, 0x14};
  RenderScreen(renderer, ScreenView{cells, 4, 1, VgaTextModePalette()});
  EXPECT_EQ(renderer.Frame(), "\x1b[1;33;44m\x82\x1b[0;31;44ma?");
  // Nothing about the cell that would scroll the screen.
  cells[kScreenCells - 1] = Cell{'x', 0x4F};
  RenderScreen(renderer, ScreenView{cells, 4, 1, VgaTextModePalette()});
  EXPECT_EQ(renderer.Frame(), "");
}

}  // namespace
