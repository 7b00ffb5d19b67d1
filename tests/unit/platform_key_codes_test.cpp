// The key-code mode's lines: the bytes of each key and the DOS key they are read as, the names
// of keys, and its two ways out. Lines are compared with their runs of spaces made one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/key_codes.h"
#include "platform_decoder_support.h"

using namespace std::string_literals;

namespace {

// Each burst arrives `gap_ms` after the one before (by default long enough for a lone ESC to be
// settled); the lines they give, spaces squeezed, without the line ends.
std::vector<std::string> Lines(const std::vector<std::string>& bursts, bool cp437 = false,
                               bool* done = nullptr, int gap_ms = 100) {
  KeyCodeReader reader;
  reader.cp437 = cp437;
  reader.decoder.cp437 = cp437;
  std::string out;
  std::int64_t now = 0;
  for (const std::string& burst : bursts) {
    ReadKeyCodeBytes(reader, reinterpret_cast<const Byte*>(burst.data()), burst.size(), now, out);
    now += gap_ms;
    ReadKeyCodeTime(reader, now, out);
  }
  if (done != nullptr) *done = reader.done;
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (out.compare(i, 2, "\r\n") == 0) {
      lines.push_back(line);
      line.clear();
      ++i;
    } else if (out[i] != ' ' || (!line.empty() && line.back() != ' ')) {
      line += out[i];
    }
  }
  EXPECT_TRUE(line.empty()) << "a line without its CR LF: " << line;
  return lines;
}

TEST(KeyCodes, ALineForEachKeyWithItsBytesNameAndCodes) {
  EXPECT_EQ(Lines({"a", "\x1b[A", "\x1b[1;5D", "\x1bx", "\r", "\x7f", "\xc3\xa9", "\x1b[15;2~"}),
            (std::vector<std::string>{
                "61 a 97 -",
                "1b 5b 41 Up 0 72",
                "1b 5b 31 3b 35 44 Ctrl-Left 0 115",
                "1b 78 Alt-X 0 45",
                "0d Enter / Ctrl-M 13 -",
                "7f Backspace / Ctrl-H 8 -",
                "c3 a9 \xc3\xa9 130 -",
                "1b 5b 31 35 3b 32 7e Shift-F5 0 88",
            }));
}

TEST(KeyCodes, BytesOfOneReadSplitIntoTheirKeys) {
  // Typed fast, or behind a slow link: one read holds several keys, each a line of its own.
  EXPECT_EQ(Lines({"ab\x1bOP\x1b[2~"}), (std::vector<std::string>{
                                            "61 a 97 -",
                                            "62 b 98 -",
                                            "1b 4f 50 F1 0 59",
                                            "1b 5b 32 7e Insert 0 82",
                                        }));
  // A sequence cut between two reads is still one key.
  EXPECT_EQ(Lines({"\x1b[", "1;3C"}, false, nullptr, 10),
            (std::vector<std::string>{"1b 5b 31 3b 33 43 Alt-Right 0 157"}));
}

TEST(KeyCodes, WhatIsNoKeyAndWhatIsPasted) {
  EXPECT_EQ(Lines({"\x1b[999~", "\x1b[200~x\r\x1b[201~"}), (std::vector<std::string>{
                                                               "1b 5b 39 39 39 7e (no DOS key)",
                                                               "1b 5b 32 30 30 7e (a paste begins)",
                                                               "78 x (pasted) 120 -",
                                                               "0d (no DOS key)",
                                                               "1b 5b 32 30 31 7e (the paste ends)",
                                                           }));
}

TEST(KeyCodes, EscapeTwiceInARowOrCtrlCEndIt) {
  bool done = false;
  EXPECT_EQ(Lines({"\x1b", "\x1b"}, false, &done),
            (std::vector<std::string>{"1b Escape / Ctrl-[ 27 -", "1b Escape / Ctrl-[ 27 -"}));
  EXPECT_TRUE(done);
  // Both in one burst: ESC ESC waits for a sequence, then is two Escapes.
  Lines({"\x1b\x1b"}, false, &done);
  EXPECT_TRUE(done);
  // Escape once, another key, Escape once: not twice in a row.
  Lines({"\x1b", "a", "\x1b"}, false, &done);
  EXPECT_FALSE(done);
  // The kitty protocol's Escape counts the same; a pasted ESC is dropped and no Escape.
  Lines({"\x1b[27u", "\x1b[27u"}, false, &done);
  EXPECT_TRUE(done);
  EXPECT_EQ(Lines({"x\x03y"}, false, &done),
            (std::vector<std::string>{"78 x 120 -", "03 Ctrl-C: the break - -"}));
  EXPECT_TRUE(done);  // and nothing after the break is read
}

TEST(KeyCodes, ACp437TerminalsCharacterIsItsByte) {
  // 82h is é in CP437; CR NUL and CR LF, as telnet sends Enter, are one Enter.
  EXPECT_EQ(Lines({"\x82", "\r\0"s, "\r\n"}, true), (std::vector<std::string>{
                                                        "82 \x82 130 -",
                                                        "0d Enter / Ctrl-M 13 -",
                                                        "00 (no DOS key)",
                                                        "0d Enter / Ctrl-M 13 -",
                                                        "0a (no DOS key)",
                                                    }));
}

TEST(KeyCodes, NamesOfTheDosKeys) {
  using dos_keys::Character;
  using dos_keys::Scan;
  const struct {
    dos_keys::DosKey key;
    std::string name;
  } cases[] = {
      {Scan(72), "Up"},
      {Scan(141), "Ctrl-Up"},
      {Scan(152), "Alt-Up"},
      {Scan(15), "Shift-Tab"},
      {Scan(148), "Ctrl-Tab"},
      {Scan(84), "Shift-F1"},
      {Scan(134), "F12"},
      {Scan(140), "Alt-F12"},
      {Scan(16), "Alt-Q"},
      {Scan(129), "Alt-0"},
      {Scan(131), "Alt-="},
      {Scan(1), "Alt-Escape"},
      {Scan(3), "Ctrl-@ / Ctrl-Space"},
      {Scan(2), ""},
      {Character(1), "Ctrl-A"},
      {Character(26), "Ctrl-Z"},
      {Character(9), "Tab / Ctrl-I"},
      {Character(10), "Ctrl-Enter / Ctrl-J"},
      {Character(127), "Ctrl-Backspace"},
      {Character(' '), "Space"},
      {Character('~'), "~"},
      {Character(0xB0), "\xe2\x96\x91"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DosKeyName(c.key), c.name) << int(c.key.code) << (c.key.extended ? " scan" : "");
  EXPECT_EQ(DosKeyName(Character(0xB0), true), "\xb0");
}

}  // namespace
