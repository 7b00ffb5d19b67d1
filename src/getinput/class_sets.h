// The field editor's character classes: the seven sets of codes that a field of each input class
// accepts, and the codes that make up the words Ctrl-Left and Ctrl-Right move over. No set holds
// a code below 32, so Enter, Tab, Escape, Backspace and the other control codes never become text.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>

#include "display/screen.h"

// A set of character codes 0 to 255, one bit each.
struct CharacterSet {
  std::array<std::uint64_t, 4> bits{};

  constexpr bool Has(Byte c) const { return ((bits[c >> 6] >> (c & 63)) & 1) != 0; }
  constexpr int Count() const {
    int n = 0;
    for (int c = 0; c < 256; ++c) n += Has(static_cast<Byte>(c)) ? 1 : 0;
    return n;
  }
};

// A run of codes, first to last.
struct CodeRange {
  int first;
  int last;
};

constexpr CharacterSet CodesIn(std::initializer_list<CodeRange> ranges) {
  CharacterSet set;
  for (CodeRange r : ranges)
    for (int c = r.first; c <= r.last; ++c)
      set.bits[static_cast<std::size_t>(c >> 6)] |= std::uint64_t{1} << (c & 63);
  return set;
}

// Indexed by the input class, 1 to 7. Entry 0 is the empty set: a class outside 1 to 7 accepts
// nothing, so such a field can be moved in, emptied and left, but not typed into.
inline constexpr std::array<CharacterSet, 8> ClassSets = {
    CharacterSet{},                                 // no class
    CodesIn({{32, 255}}),                           // 1: every code from 32 on
    CodesIn({{32, 126}}),                           // 2: printable ASCII
    CodesIn({{'0', '9'}}),                          // 3: digits
    CodesIn({{32, 64}, {91, 96}, {123, 126}}),      // 4: printable ASCII but letters
    CodesIn({{' ', ' '}, {'A', 'Z'}, {'a', 'z'}}),  // 5: space and letters
    CodesIn({{' ', ' '}, {'A', 'Z'}}),              // 6: space and capitals
    CodesIn({{' ', ' '}, {'a', 'z'}}),              // 7: space and small letters
};

// The characters of words: digits and letters. Everything else, space and punctuation alike,
// separates words.
inline constexpr CharacterSet WordChars = CodesIn({{'0', '9'}, {'A', 'Z'}, {'a', 'z'}});

// The set of an input class; the empty set for a class outside 1 to 7.
constexpr const CharacterSet& ClassSet(int input_class) {
  return ClassSets[input_class >= 1 && input_class <= 7 ? static_cast<std::size_t>(input_class)
                                                        : 0];
}
