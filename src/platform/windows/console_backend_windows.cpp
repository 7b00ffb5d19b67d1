// The console backend on Windows: the console's screen drawn on standard output with escape
// sequences by the terminal's renderer, keys from the console's key events, the clock, and the
// ways out. As on a terminal, the picture stands at the top left of the window and the last one
// stays there when the program ends; a window smaller than 80×25 shows a notice instead until it
// is large enough again. This is the Windows build's StartTerminal (platform/terminal_backend.h).
#include <windows.h>

#include <algorithm>

#include "platform/backend_state.h"
#include "platform/colour_depth.h"
#include "platform/key_wait.h"
#include "platform/renderer.h"
#include "platform/report_text.h"
#include "platform/screen_presenter.h"
#include "platform/terminal_backend.h"
#include "platform/windows/command_line.h"
#include "platform/windows/console_modes.h"
#include "platform/windows_key_events.h"

namespace {

constexpr std::int64_t kSizeRecheckMs = 150;
// DOS's blinking underline cursor while the program runs; the restore sequence gives the
// console's own back.
constexpr std::string_view kProgramModes = "\x1b[3 q";
constexpr DWORD kMostRecords = 128;

// The key event codes spelt out in windows_key_events.h are Windows' own.
namespace vk = windows_keys;
static_assert(vk::kBreak == VK_CANCEL && vk::kBackspace == VK_BACK && vk::kTab == VK_TAB &&
              vk::kEnter == VK_RETURN && vk::kShiftKey == VK_SHIFT &&
              vk::kControlKey == VK_CONTROL && vk::kAltKey == VK_MENU && vk::kEscape == VK_ESCAPE &&
              vk::kSpace == VK_SPACE && vk::kPageUp == VK_PRIOR && vk::kPageDown == VK_NEXT &&
              vk::kEnd == VK_END && vk::kHome == VK_HOME && vk::kLeft == VK_LEFT &&
              vk::kUp == VK_UP && vk::kRight == VK_RIGHT && vk::kDown == VK_DOWN &&
              vk::kInsert == VK_INSERT && vk::kDelete == VK_DELETE && vk::kNumpad0 == VK_NUMPAD0 &&
              vk::kF1 == VK_F1 && vk::kEquals == VK_OEM_PLUS && vk::kMinus == VK_OEM_MINUS);
static_assert(vk::kRightAlt == RIGHT_ALT_PRESSED && vk::kLeftAlt == LEFT_ALT_PRESSED &&
              vk::kRightCtrl == RIGHT_CTRL_PRESSED && vk::kLeftCtrl == LEFT_CTRL_PRESSED &&
              vk::kShift == SHIFT_PRESSED && vk::kEnhanced == ENHANCED_KEY);

// The program-wide state of the Windows backend.
struct WindowsConsole {
  ConsoleHandles handles;
  ScreenPresenter presenter;  // the picture and the notice
  LARGE_INTEGER frequency{};
  std::int64_t size_recheck_ms = ConsoleBackend::kForever;  // when to read the size again
  SessionEnd session;
  bool gone = false;        // the output cannot be written to any more: nothing more is drawn
  bool own_window = false;  // the console was made for the program (a double-click)
};

WindowsConsole console;

void EndSession(int status) { console.session.End(status); }

void Write(std::string_view bytes) {
  if (console.gone) return;
  if (!WriteAllTo(console.handles.output, bytes)) {
    console.gone = true;
    EndSession(kConsoleClosedStatus);
  }
}

std::int64_t MonotonicMs() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  const std::int64_t ticks = now.QuadPart;
  const std::int64_t per_second = console.frequency.QuadPart;
  return ticks / per_second * 1000 + ticks % per_second * 1000 / per_second;
}

// The window's size in cells (not the buffer's, which holds the scrollback too).
bool WindowSize(int& columns, int& rows) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (console.handles.screen == INVALID_HANDLE_VALUE ||
      !GetConsoleScreenBufferInfo(console.handles.screen, &info))
    return false;
  columns = info.srWindow.Right - info.srWindow.Left + 1;
  rows = info.srWindow.Bottom - info.srWindow.Top + 1;
  return true;
}

// Takes the records waiting in the console's input: key events become keys, a size event has
// the size read again.
void ReadRecords(KeyQueue& keys) {
  DWORD waiting = 0;
  if (!GetNumberOfConsoleInputEvents(console.handles.input, &waiting)) {
    console.gone = true;
    return EndSession(kConsoleClosedStatus);
  }
  if (waiting == 0) return;
  INPUT_RECORD records[kMostRecords];
  DWORD count = 0;
  if (!ReadConsoleInputW(console.handles.input, records, std::min(waiting, kMostRecords), &count))
    return EndSession(kConsoleClosedStatus);
  for (DWORD i = 0; i < count; ++i) {
    const INPUT_RECORD& record = records[i];
    if (record.EventType == KEY_EVENT) {
      const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
      console.session.last_key_ms = MonotonicMs();
      PushConsoleKeyEvent({key.bKeyDown != 0, key.wRepeatCount, key.wVirtualKeyCode,
                           static_cast<char16_t>(key.uChar.UnicodeChar),
                           static_cast<std::uint32_t>(key.dwControlKeyState)},
                          keys);
    } else if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) {
      CheckSize(console.presenter, false);
      // The window can still be settling: look once more a little later.
      console.size_recheck_ms = MonotonicMs() + kSizeRecheckMs;
    }
  }
}

// One round of waiting, in every state: until `deadline_ms`, input records or a control event.
// Key events go into `keys`; the size is read again when it is due; the idle time and the end of
// the session are checked.
void WaitForInput(KeyQueue& keys, std::int64_t deadline_ms) {
  const std::int64_t idle_deadline = console.session.IdleDeadline();
  const std::int64_t wait =
      std::min({deadline_ms, console.size_recheck_ms, idle_deadline}) - MonotonicMs();
  const DWORD timeout = wait > 60000 ? 60000 : static_cast<DWORD>(wait < 0 ? 0 : wait);
  const HANDLE handles[2] = {console.handles.input, ConsoleWakeEvent()};
  const DWORD ready = WaitForMultipleObjects(2, handles, FALSE, timeout);
  if (ready == WAIT_OBJECT_0) ReadRecords(keys);
  if (ready == WAIT_FAILED) {
    console.gone = true;
    EndSession(kConsoleClosedStatus);
  }
  if (TakeBreakRequest()) keys.RequestBreak();
  if (const int status = ConsoleEndStatus()) EndSession(status);
  const std::int64_t now = MonotonicMs();
  if (now >= console.size_recheck_ms) {
    console.size_recheck_ms = ConsoleBackend::kForever;
    CheckSize(console.presenter, false);
  }
  console.session.Settle(now, keys);
}

class WindowsConsoleBackend final : public ConsoleBackend {
 public:
  void Present(const ScreenView& screen, KeyQueue& keys) override {
    PresentScreen(console.presenter, screen, keys, WaitForInput);
    console.session.PassOn(keys);
  }

  void Input(KeyQueue& keys, std::int64_t deadline_ms) override {
    WaitForKeys(console.presenter.too_small, keys, deadline_ms, WaitForInput, MonotonicMs);
  }

  std::int64_t Now() override { return MonotonicMs(); }

  void Bell() override { Write("\a"); }

  [[noreturn]] void Exit(int code, std::string_view report, std::string_view appendix) override {
    EndLastLine(console.presenter, !report.empty() || console.session.status != 0,
                code == kBreakStatus);
    RestoreConsole();
    bool at_line_start = true;
    if (!report.empty()) {
      WriteStandardError(report);
      WriteStandardError("\n");
      WriteCp437Lines(appendix, WriteStandardError);
      at_line_start = appendix.empty() || appendix.back() == '\n' || appendix.back() == '\r';
    }
    if (!console.gone && WaitsBeforeClosing(console.own_window, code, !report.empty()))
      WaitForKeyBeforeClosing(console.handles.output, at_line_start);
    ExitProcess(static_cast<UINT>(code));
  }
};

WindowsConsoleBackend backend;

}  // namespace

ConsoleBackend& StartTerminal(long idle_timeout_seconds, bool /*inbox*/, bool /*cp437*/) {
  console.presenter.write = Write;
  console.presenter.size = WindowSize;
  console.session.idle_ms = static_cast<std::int64_t>(idle_timeout_seconds) * 1000;
  QueryPerformanceFrequency(&console.frequency);
  InstallConsoleHandlers();
  ConsoleStart found;
  if (!TakeConsole(console.handles, found)) {
    WriteStandardError(ConsoleRefusal(found));
    // Opened by a double-click, the window would close before the message could be read.
    if (found.input_console && WaitsBeforeClosing(InOwnConsoleWindow(), 1, true))
      WaitForKeyBeforeClosing(GetStdHandle(STD_ERROR_HANDLE), true);
    ExitProcess(1);
  }
  console.own_window = InOwnConsoleWindow();
  // The Windows console draws 24-bit colour itself (conhost since Windows 10 1703, and
  // Windows Terminal behind it), where the environment says nothing else.
  ColourDepth depth = ChooseColourDepth(CurrentEnvironment(), ColourDepth::kTrueColour);
  // The Windows console's own colours cannot be programmed with the Linux console's sequences.
  if (depth == ColourDepth::kLinuxPalette) depth = ColourDepth::kTrueColour;
  console.presenter.renderer.depth = depth;
  console.session.last_key_ms = MonotonicMs();
  ScrollAwayEarlierOutput(console.presenter);
  Write(kProgramModes);
  CheckSize(console.presenter, true);
  return backend;
}
