// The runtime error's appendix on standard error: CP437 with 13,10 line ends in, UTF-8 with \n
// line ends out, however small the buffer it is converted through.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/report_text.h"

namespace {

std::string Convert(std::string_view text, std::size_t capacity) {
  std::string out;
  std::size_t from = 0;
  std::vector<char> buffer(capacity);
  while (from < text.size())
    out.append(buffer.data(), Cp437ToUtf8Lines(text, from, buffer.data(), capacity));
  return out;
}

TEST(ReportText, Cp437LinesBecomeUtf8Lines) {
  struct Case {
    std::string cp437, utf8;
  };
  const std::vector<Case> cases = {
      {"name: tessel\r\nhandle: orin\r\n", "name: tessel\nhandle: orin\n"},
      {"\xDA\xC4\xBF\r\n\xB3 \xB3\r\n", "┌─┐\n│ │\n"},
      {"caf\x82", "café"},
      {"a\rb\nc\r\n\r\n", "a\nb\nc\n\n"},
      {"\ttab", "\ttab"},
      {std::string("\x00\x01", 2), " ☺"},
      {"", ""},
  };
  for (const Case& c : cases)
    for (std::size_t capacity : {3u, 4u, 1024u})
      EXPECT_EQ(Convert(c.cp437, capacity), c.utf8) << "capacity " << capacity;
}

}  // namespace
