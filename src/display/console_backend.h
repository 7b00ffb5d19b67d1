// The seam beneath the console: what a real terminal or the tests' in-memory machine must do.
// The console keeps every rule of the screen and keyboard itself; a backend only shows the
// screen, brings in keys and keeps time.
#pragma once

#include <cassert>
#include <cstdint>
#include <limits>
#include <string_view>

#include "display/dos_keys.h"
#include "display/screen.h"

// Keys in DOS form: a character code, or 0 followed by a scan code. A fixed ring; keys that do
// not fit are dropped (a DOS keyboard buffer beeps and does the same). Keys pushed while
// `pasting` is set came inside a bracketed paste: only characters are kept of them (no control
// characters, no extended keys, no break), each marked as pasted. FrontPasted and Pop only on a
// queue that is not empty.
class KeyQueue {
 public:
  static constexpr int kCapacity = 4096;
  bool empty() const { return count_ == 0; }
  int size() const { return count_; }
  bool FrontPasted() const {
    assert(count_ > 0 && "FrontPasted on an empty key queue");
    return pasted_[head_];
  }
  Byte Pop() {
    assert(count_ > 0 && "Pop on an empty key queue");
    Byte b = ring_[head_];
    head_ = (head_ + 1) % kCapacity;
    --count_;
    return b;
  }
  // A character key.
  void Push(Byte code) {
    if (pasting && (code < 32 || code == 127)) return;
    if (count_ < kCapacity) PushByte(code);
  }
  // A key without a character code: 0, then its scan code.
  void PushExtended(Byte scan) {
    if (pasting || count_ + 2 > kCapacity) return;
    PushByte(0);
    PushByte(scan);
  }
  // A key in either form; nothing for no key.
  void PushKey(dos_keys::DosKey key) {
    if (key.code == 0) return;
    if (key.extended)
      PushExtended(key.code);
    else
      Push(key.code);
  }
  // Ctrl-Break, typed as Ctrl-C.
  void RequestBreak() {
    if (!pasting) break_pending = true;
  }
  void Clear() { head_ = count_ = 0; }

  // Set when the user asks to break (Ctrl-Break, typed as Ctrl-C); the console acts on it at the
  // next key read or screen write.
  bool break_pending = false;
  // Set while the keys being pushed come inside a bracketed paste.
  bool pasting = false;
  // Set by the backend when the session has ended from outside (the terminal hung up, a signal
  // asked the program to end, no key came for the idle time): the exit status. The console ends
  // the program with it at the next key read or wait.
  int end_status = 0;

 private:
  void PushByte(Byte b) {
    const int at = (head_ + count_) % kCapacity;
    ring_[at] = b;
    pasted_[at] = pasting;
    ++count_;
  }
  Byte ring_[kCapacity] = {};
  bool pasted_[kCapacity] = {};
  int head_ = 0;
  int count_ = 0;
};

// Everything the console does, for a recorder that keeps a record of it.
enum class ConsoleOp {
  kSetCursor,      // a = column, b = row
  kSetForeground,  // a = c
  kSetBackground,  // a = c
  kWriteText,      // text
  kWriteChar,      // a = character
  kReadKey,        // a = the value returned
  kKeyWaiting,     // a = the answer
  kDelay,          // a = ms
  kCopyToScreen,
  kReadPalette,
  kWritePalette,
};

// Told of every console operation as it runs (ConsoleBackend::Recorder).
class ConsoleRecorder {
 public:
  virtual ~ConsoleRecorder() = default;
  virtual void Record(ConsoleOp op, int a, int b, std::string_view text) = 0;
};

class ConsoleBackend {
 public:
  static constexpr std::int64_t kForever = std::numeric_limits<std::int64_t>::max();

  virtual ~ConsoleBackend() = default;

  // Shows the screen. Called before every wait and at the end of the program. A backend that
  // cannot show it yet (a terminal too small) may wait here, putting keys that arrive meanwhile
  // into `keys`, until it can, a break is asked for or the session ends.
  virtual void Present(const ScreenView& screen, KeyQueue& keys) = 0;
  // Waits until `deadline_ms` (on this backend's clock) or until new keys arrive, putting any
  // that arrive into `keys`; keys already queued do not end the wait. A deadline that has passed
  // is a poll. May return early.
  virtual void Input(KeyQueue& keys, std::int64_t deadline_ms) = 0;
  // Milliseconds on this backend's clock.
  virtual std::int64_t Now() = 0;
  // Character 7.
  virtual void Bell() {}
  // Ends the program with `code` after the screen has been presented. A non-empty `report` is
  // the runtime-error report, and `appendix` text that follows it (both shown once the terminal
  // is back to normal).
  [[noreturn]] virtual void Exit(int code, std::string_view report, std::string_view appendix) = 0;
  // Who is to be told of every console operation on this backend, asked once as the console
  // starts: the tests' machine, which keeps a record of them; nobody on a real terminal.
  virtual ConsoleRecorder* Recorder() { return nullptr; }
};
