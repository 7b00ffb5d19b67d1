// The code page 437 table checked against sources of its own: 20h to 7Eh and 80h to FFh against
// the C library's iconv, and the control codes' display glyphs (01h to 1Fh, 7Fh) against the
// IBM graphics list, so a swapped pair in the table cannot pass by converting both ways through
// it.
#include <gtest/gtest.h>
#include <iconv.h>

#include "display/cp437.h"

namespace {

// What iconv makes of one CP437 byte, or 0xFFFFFFFF when it cannot convert it.
char32_t IconvCp437(unsigned char code) {
  iconv_t converter = iconv_open("UTF-32LE", "CP437");
  if (converter == reinterpret_cast<iconv_t>(-1)) return 0xFFFFFFFF;
  char in[1] = {static_cast<char>(code)};
  unsigned char out[4] = {};
  char* in_at = in;
  char* out_at = reinterpret_cast<char*>(out);
  std::size_t in_left = 1, out_left = sizeof out;
  const std::size_t done = iconv(converter, &in_at, &in_left, &out_at, &out_left);
  iconv_close(converter);
  if (done == static_cast<std::size_t>(-1) || out_left != 0) return 0xFFFFFFFF;
  return static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24);
}

TEST(Cp437, PrintableCodesAreThoseOfIconv) {
  if (IconvCp437('A') != U'A') GTEST_SKIP() << "this C library's iconv has no CP437";
  for (int code = 0x20; code <= 0xFF; ++code) {
    if (code == 0x7F) continue;
    EXPECT_EQ(static_cast<std::uint32_t>(cp437::kToUnicode[static_cast<std::size_t>(code)]),
              static_cast<std::uint32_t>(IconvCp437(static_cast<unsigned char>(code))))
        << std::hex << code;
  }
}

TEST(Cp437, ControlCodesShowTheirIbmGlyphs) {
  constexpr char32_t kGlyphs[] = {
      0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642,
      0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC,
      0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
  };
  for (int code = 1; code <= 0x1F; ++code)
    EXPECT_EQ(static_cast<std::uint32_t>(cp437::kToUnicode[static_cast<std::size_t>(code)]),
              static_cast<std::uint32_t>(kGlyphs[code - 1]))
        << std::hex << code;
  EXPECT_EQ(static_cast<std::uint32_t>(cp437::kToUnicode[0x7F]), 0x2302u);
  EXPECT_EQ(static_cast<std::uint32_t>(cp437::kToUnicode[0]), 0u);
}

}  // namespace
