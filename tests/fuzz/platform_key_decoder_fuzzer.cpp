// Fuzzes the key decoder behind the answer reader, as the backend reads: any byte stream, cut
// into reads at any times, gives only well-formed DOS keys (a character code other than 0, or 0
// and a scan code the decoder knows), leaves nothing held once every wait has run out, and never
// crashes. The first byte says which answers are awaited (and, its top bit, whether the terminal
// speaks code page 437); the first byte of each chunk how long the wait before it was and how
// long the chunk is.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/answer_reader.h"
#include "platform/key_decoder.h"

namespace {

void CheckKeys(KeyQueue& keys) {
  while (!keys.empty()) {
    if (keys.Pop() != 0) continue;
    if (keys.empty() || !IsDecodedScanCode(keys.Pop())) std::abort();
  }
  keys.break_pending = false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  AnswerReader answers;
  KeyDecoder decoder;
  KeyQueue keys;
  std::int64_t now = 0;
  std::size_t i = 0;
  if (size > 0) {
    answers.awaited = data[i] & AnswerReader::kEveryQuery;
    decoder.cp437 = (data[i++] & 0x80) != 0;  // a terminal of code page 437
  }
  while (i < size) {
    const std::uint8_t control = data[i++];
    now += control & 0x0F ? (control & 0x0F) * 7 : 0;  // 0 to 105 ms: both sides of the wait
    std::size_t chunk = (control >> 4) + 1u;
    if (chunk > size - i) chunk = size - i;
    ReadTerminalTime(answers, decoder, now, keys);
    ReadTerminalBytes(answers, decoder, data + i, chunk, now, keys);
    i += chunk;
    CheckKeys(keys);
  }
  ReadTerminalTime(answers, decoder, now + kAnswerWaitMs, keys);
  if (decoder.state != KeyDecoder::State::kGround || answers.held_size != 0) std::abort();
  CheckKeys(keys);
  return 0;
}
