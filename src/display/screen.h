// The emulated machine's visible state: the 80×25 text memory, the cursor, and the VGA colour
// block with the fixed map from the 16 text colours to its registers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

using Byte = std::uint8_t;

inline constexpr int kScreenColumns = 80;
inline constexpr int kScreenRows = 25;
inline constexpr int kScreenCells = kScreenColumns * kScreenRows;

// One text cell: a CP437 character and its attribute (foreground bits 0-3, background bits 4-6,
// blink bit 7).
struct Cell {
  Byte character = ' ';
  Byte attribute = 0x07;
  friend constexpr bool operator==(const Cell&, const Cell&) = default;
};

using TextMemory = std::array<Cell, kScreenCells>;

// A character that shows nothing but its background: NUL, the space and 255 (a space in CP437).
constexpr bool IsBlank(std::uint32_t character) {
  return character == 0 || character == ' ' || character == 0xFF;
}

// 256 colour registers of three 6-bit components (red, green, blue): component i of register k
// is byte 3k + i.
using Palette = std::array<Byte, 768>;

// The registers that text colours 0 to 15 are shown through in 80×25 colour text mode.
inline constexpr std::array<Byte, 16> kTextColourRegister = {0,  1,  2,  3,  4,  5,  20, 7,
                                                             56, 57, 58, 59, 60, 61, 62, 63};

// The colour block as a VGA holds it in 80×25 colour text mode: registers 0 to 63 are the 64 EGA
// colours, the rest are black.
constexpr Palette VgaTextModePalette() {
  Palette p{};
  for (int i = 0; i < 64; ++i) {
    const int bright[3] = {(i >> 2) & 1, (i >> 1) & 1, i & 1};
    const int dim[3] = {(i >> 5) & 1, (i >> 4) & 1, (i >> 3) & 1};
    for (int c = 0; c < 3; ++c)
      p[static_cast<std::size_t>(3 * i + c)] = static_cast<Byte>(bright[c] * 0x2A + dim[c] * 0x15);
  }
  return p;
}

// The 8-bit intensity that a 6-bit component (0 to 63) shows as: round(v * 255 / 63). The
// quotient is never exactly halfway, so adding 31 before the division rounds it.
constexpr Byte ComponentTo8Bit(Byte v) { return static_cast<Byte>((v * 255 + 31) / 63); }

// What a backend shows: the text memory, the cursor (1-based) and the colour block.
struct ScreenView {
  const TextMemory& cells;
  int cursor_column;
  int cursor_row;
  const Palette& palette;
};
