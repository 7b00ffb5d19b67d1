// The key decoder on the key strings of real terminal descriptions: each terminal's terminfo
// entry (read with `infocmp -x`) says what its keys send, and every key DOS knows must decode
// to its DOS code. Terminals whose entry is not installed are skipped.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "platform_decoder_support.h"

namespace {

// A terminfo string value with its escapes (\E, ^X, \r, \072, ...) turned into bytes.
std::string UnescapeTerminfo(const std::string& value) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    if (c == '^' && i + 1 < value.size()) {
      const char x = value[++i];
      out += x == '?' ? '\x7f' : static_cast<char>(x & 0x1F);
    } else if (c == '\\' && i + 1 < value.size()) {
      const char x = value[++i];
      switch (x) {
        case 'E':
        case 'e':
          out += '\x1b';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 's':
          out += ' ';
          break;
        case '0':
        case '1':
        case '2':
        case '3': {
          int n = 0;
          int digits = 0;
          --i;
          while (digits < 3 && i + 1 < value.size() && value[i + 1] >= '0' && value[i + 1] <= '7') {
            n = n * 8 + (value[++i] - '0');
            ++digits;
          }
          out += static_cast<char>(n == 0 ? 0x80 : n);  // \0 is written for NUL as \200
          break;
        }
        default:
          out += x;  // \\ \, \: \^
      }
    } else {
      out += c;
    }
  }
  return out;
}

// The string capabilities of a terminal, or nothing when infocmp does not know it.
std::map<std::string, std::string> ReadTerminfo(const std::string& name) {
  std::map<std::string, std::string> caps;
  const std::string command = "infocmp -x -1 " + name + " 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return caps;
  char line[4096];
  while (std::fgets(line, sizeof line, pipe)) {
    std::string text = line;
    if (text.empty() || text[0] != '\t') continue;
    while (!text.empty() && (text.back() == '\n' || text.back() == ',')) text.pop_back();
    const std::size_t equals = text.find('=');
    if (equals == std::string::npos) continue;
    caps[text.substr(1, equals - 1)] = UnescapeTerminfo(text.substr(equals + 1));
  }
  pclose(pipe);
  return caps;
}

// Terminfo's key capabilities and the DOS key each must give. The shifted and Alt forms are
// there for the terminals that describe them.
const std::vector<std::pair<std::string, int>> kKeyCapabilities = {
    {"kcuu1", Ext(72)},  {"kcud1", Ext(80)},  {"kcub1", Ext(75)},  {"kcuf1", Ext(77)},
    {"khome", Ext(71)},  {"kend", Ext(79)},   {"kich1", Ext(82)},  {"kdch1", Ext(83)},
    {"kpp", Ext(73)},    {"knp", Ext(81)},    {"kf1", Ext(59)},    {"kf2", Ext(60)},
    {"kf3", Ext(61)},    {"kf4", Ext(62)},    {"kf5", Ext(63)},    {"kf6", Ext(64)},
    {"kf7", Ext(65)},    {"kf8", Ext(66)},    {"kf9", Ext(67)},    {"kf10", Ext(68)},
    {"kf11", Ext(133)},  {"kf12", Ext(134)},  {"kcbt", Ext(15)},   {"kbs", 8},
    {"kent", 13},        {"kLFT5", Ext(115)}, {"kRIT5", Ext(116)}, {"kUP5", Ext(141)},
    {"kDN5", Ext(145)},  {"kHOM5", Ext(119)}, {"kEND5", Ext(117)}, {"kPRV5", Ext(132)},
    {"kNXT5", Ext(118)}, {"kLFT3", Ext(155)}, {"kRIT3", Ext(157)}, {"kUP3", Ext(152)},
    {"kDN3", Ext(160)},  {"kLFT", Ext(75)},   {"kRIT", Ext(77)},   {"kHOM", Ext(71)},
    {"kEND", Ext(79)},   {"kDC", Ext(83)},    {"kri", Ext(72)},    {"kind", Ext(80)},
};

TEST(TerminfoKeys, EveryDescribedKeyDecodesToItsDosCode) {
  const std::vector<std::string> terminals = {
      "xterm-256color", "screen",      "tmux-256color", "rxvt-unicode", "linux",
      "vt220",          "kitty",       "alacritty",     "foot",         "konsole",
      "vte-256color",   "st-256color", "putty",         "wezterm"};
  int checked_terminals = 0;
  for (const std::string& terminal : terminals) {
    const auto caps = ReadTerminfo(terminal);
    if (caps.empty()) continue;
    ++checked_terminals;
    for (const auto& [cap, key] : kKeyCapabilities) {
      const auto found = caps.find(cap);
      if (found == caps.end()) continue;
      EXPECT_EQ(ShowKeys(DecodeAll(found->second)), ShowKeys({key}))
          << terminal << " " << cap << ": " << ShowBytes(found->second);
    }
  }
  if (checked_terminals == 0) GTEST_SKIP() << "no terminfo entries installed";
}

// The Linux console sends the same strings whether or not the keypad is in application mode,
// and F1-F5 in a form of its own; these come from its entry too, but are checked by name here
// so a change in the database cannot hide them.
TEST(TerminfoKeys, LinuxConsoleForms) {
  const auto caps = ReadTerminfo("linux");
  if (caps.empty()) GTEST_SKIP() << "no linux entry";
  EXPECT_EQ(caps.at("kf1"), "\x1b[[A");
  EXPECT_EQ(caps.at("khome"), "\x1b[1~");
  EXPECT_EQ(caps.at("kcbt"), "\x1b\t");
}

}  // namespace
