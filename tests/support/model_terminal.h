// A small model of a terminal for the tests: the bytes a program writes are played into it and it
// keeps what the screen shows: the glyphs, the colours each cell was drawn with (an RGB value, a
// number of the 256-colour palette or one of the 16 indexed colours), and the 16 palette entries
// as OSC 4 sets them and OSC 104 gives them back. An indexed cell shows its entry's colour.
//
// Strict, as the renderer's tests use it, anything the renderer should never send is an error:
// a line feed that scrolls, a wrap, a sequence it does not know. Lenient, as the pseudo-terminal
// tests use it, the whole session's output is played: the line feeds that scroll the earlier
// output away, the clearing, the modes, the queries (a DCS is passed over).
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

struct ModelTerminal {
  struct ModelCell {
    char32_t glyph = U'?';
    std::string foreground = "default";  // "rgb(r,g,b)", "256:n", "ansi:n" or "default"
    std::string background = "default";
  };

  // What the terminal answers to the queries played into it, the whole answer as it sends it;
  // empty for a query it does not answer. Lenient only; the answers go to `replies`.
  struct Answers {
    std::string colour_status;         // DECRQSS of the SGR in force (DCS $ q m ST)
    std::string keyboard_flags;        // CSI ? u
    bool palette = false;              // OSC 4 ; n ; ?: entry n as black, ended by BEL
    std::string version;               // XTVERSION (CSI > 0 q)
    std::string secondary_attributes;  // CSI > c
    std::string device_attributes;     // CSI c
  };

  ModelTerminal(int columns, bool strict);

  void Play(std::string_view bytes);

  // The colour a cell drawn in `colour` shows: an indexed colour whose palette entry was set
  // shows that entry's "rgb(r,g,b)".
  std::string Shown(const std::string& colour) const;
  const ModelCell& At(int cell_column, int cell_row) const {
    return cells[static_cast<std::size_t>((cell_row - 1) * columns + cell_column - 1)];
  }

  int columns;
  bool strict;
  // Like st 0.9: of an OSC 4 only the first index;colour pair is obeyed, of an OSC 104 only the
  // first entry, and an OSC 104 without one is ignored.
  bool first_entry_only = false;
  std::vector<ModelCell> cells;
  int column = 1;
  int row = 1;
  bool wrap_pending = false;
  std::string foreground = "default";
  std::string background = "default";
  // The palette entries 0-15 as the program set them ("rgb(r,g,b)"), "" for the terminal's own.
  std::array<std::string, 16> palette;
  std::vector<int> palette_queries;  // the entries asked for with OSC 4 ; n ; ?
  int device_attribute_queries = 0;  // CSI c
  Answers answers;
  std::string replies;  // what the terminal has answered, in order
  std::vector<std::string> errors;

 private:
  std::size_t Escape(std::string_view bytes, std::size_t i);
  std::size_t Csi(std::string_view bytes, std::size_t i);
  std::size_t Osc(std::string_view bytes, std::size_t i);
  void Print(char32_t glyph);
  void LineFeed();
  void Sgr(const std::vector<int>& n);
};
