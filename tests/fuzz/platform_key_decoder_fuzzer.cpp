// Fuzzes the key decoder: any byte stream, cut into reads at any times, gives only well-formed
// DOS keys (a character code other than 0, or 0 and a scan code the decoder knows) and never
// crashes. The first byte of each chunk says how long the wait before it was and how long the
// chunk is.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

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
  KeyDecoder decoder;
  KeyQueue keys;
  std::int64_t now = 0;
  std::size_t i = 0;
  while (i < size) {
    const std::uint8_t control = data[i++];
    now += control & 0x0F ? (control & 0x0F) * 7 : 0;  // 0 to 105 ms: both sides of the wait
    std::size_t chunk = (control >> 4) + 1u;
    if (chunk > size - i) chunk = size - i;
    DecodeBytes(decoder, data + i, chunk, now, keys);
    i += chunk;
    CheckKeys(keys);
  }
  DecodeTime(decoder, now + kEscapeWaitMs, keys);
  if (decoder.state != KeyDecoder::State::kGround) std::abort();
  CheckKeys(keys);
  return 0;
}
