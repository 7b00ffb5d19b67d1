// Helpers for the key decoder's tests: feed a byte string, read back the DOS keys as a list
// (character codes, Ext(scan) for extended keys, kBreak for Ctrl-Break), and show both readably
// when a case fails.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "memory_backend.h"
#include "platform/answer_reader.h"
#include "platform/key_decoder.h"

inline constexpr int kBreak = -1;

// Moves every key out of the queue; a set break comes last.
inline std::vector<int> TakeKeys(KeyQueue& keys) {
  std::vector<int> out;
  while (!keys.empty()) {
    const Byte b = keys.Pop();
    if (b == 0 && !keys.empty())
      out.push_back(Ext(keys.Pop()));
    else
      out.push_back(b);
  }
  if (keys.break_pending) out.push_back(kBreak);
  keys.break_pending = false;
  return out;
}

// The keys and what the answers said.
struct ReadResult {
  std::vector<int> keys;
  AnswerReader answers;
};

// The bytes arrive at once at time 0 and are read as the backend reads them, with the answers to
// `awaited` (as at the start, every query's) taken out first; then every wait for more runs out.
inline ReadResult ReadAll(std::string_view bytes, unsigned awaited = AnswerReader::kEveryQuery) {
  ReadResult result;
  result.answers.awaited = awaited;
  KeyDecoder decoder;
  KeyQueue keys;
  ReadTerminalBytes(result.answers, decoder, reinterpret_cast<const Byte*>(bytes.data()),
                    bytes.size(), 0, keys);
  ReadTerminalTime(result.answers, decoder, kAnswerWaitMs, keys);
  result.keys = TakeKeys(keys);
  return result;
}

inline std::vector<int> DecodeAll(std::string_view bytes) { return ReadAll(bytes).keys; }

// "\x1b[1;5D" as ESC[1;5D, controls as ^X, other bytes as \xNN.
inline std::string ShowBytes(std::string_view bytes) {
  std::string out;
  for (char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    char buffer[8];
    if (c == 0x1B)
      out += "ESC";
    else if (c < 0x20)
      out += {'^', static_cast<char>(c + '@')};
    else if (c == 0x7F)
      out += "^?";
    else if (c < 0x7F)
      out += static_cast<char>(c);
    else
      out += (std::snprintf(buffer, sizeof buffer, "\\x%02X", c), buffer);
  }
  return out;
}

inline std::string ShowKeys(const std::vector<int>& keys) {
  std::string out = "{";
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (i) out += ", ";
    if (keys[i] == kBreak)
      out += "break";
    else if (keys[i] & 0x100)
      out += "Ext(" + std::to_string(keys[i] & 0xFF) + ")";
    else
      out += std::to_string(keys[i]);
  }
  return out + "}";
}
