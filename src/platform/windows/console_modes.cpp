// The console's settings and handlers. The control handler runs on a thread of its own, which
// the system starts for each event: it only notes the event and wakes the main loop. For the
// window's close it then waits, because returning from it would end the program at once, before
// the exit procedures had saved what was typed; the system ends the program itself some seconds
// later should the main flow not.
#include "platform/windows/console_modes.h"

#include <mmsystem.h>
#include <tlhelp32.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "platform/windows_key_events.h"

namespace {

// The modes and settings as found, given back by RestoreConsole.
struct SavedConsole {
  ConsoleHandles handles;
  DWORD input_mode = 0;
  DWORD output_mode = 0;
  UINT input_code_page = 0;
  UINT output_code_page = 0;
  CONSOLE_CURSOR_INFO cursor{};
  WORD attributes = 0;
  bool screen_saved = false;  // the cursor and attributes were read
  bool timer_period_set = false;
};

SavedConsole saved;
std::atomic<bool> taken{false};
std::atomic<bool> break_requested{false};
std::atomic<int> end_status{0};
HANDLE wake_event = nullptr;
bool console_tried = false;  // TakeConsole has run: the backend's own ways out wait, if any do

constexpr std::string_view kRestore = "\x1b[0m\x1b[?25h\x1b[?2026l\x1b[0 q";
constexpr DWORD kOutputModes = ENABLE_PROCESSED_OUTPUT | ENABLE_WRAP_AT_EOL_OUTPUT |
                               ENABLE_VIRTUAL_TERMINAL_PROCESSING | DISABLE_NEWLINE_AUTO_RETURN;

void Wake() {
  if (wake_event != nullptr) SetEvent(wake_event);
}

BOOL WINAPI OnControl(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      break_requested = true;
      Wake();
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT: {
      int none = 0;
      end_status.compare_exchange_strong(none, kConsoleClosedStatus);
      Wake();
      Sleep(INFINITE);  // the main flow ends the program, this thread with it
      return TRUE;
    }
  }
  return FALSE;
}

LONG WINAPI OnCrash(EXCEPTION_POINTERS*) {
  RestoreConsole();
  return EXCEPTION_CONTINUE_SEARCH;
}

void OnAbort(int signal_number) {
  RestoreConsole();
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

// The end through exit before TakeConsole: what was written goes out first, then the prompt.
void WaitAtExitInOwnWindow() {
  if (console_tried || !InOwnConsoleWindow()) return;
  std::fflush(stdout);
  std::fflush(stderr);
  WaitForKeyBeforeClosing(GetStdHandle(STD_OUTPUT_HANDLE), true);
}

}  // namespace

void WaitAtExitBeforeTheConsoleIsTaken() { std::atexit(WaitAtExitInOwnWindow); }

bool TakeConsole(ConsoleHandles& handles, ConsoleStart& found) {
  console_tried = true;
  handles.input = GetStdHandle(STD_INPUT_HANDLE);
  handles.output = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD input_mode = 0;
  DWORD output_mode = 0;
  found.input_console = GetConsoleMode(handles.input, &input_mode) != 0;
  found.input_pipe = GetFileType(handles.input) == FILE_TYPE_PIPE;
  found.output_console = GetConsoleMode(handles.output, &output_mode) != 0;
  found.output_pipe = GetFileType(handles.output) == FILE_TYPE_PIPE;
  const char* harness = std::getenv(kPipeToTerminalVariable);
  found.pipe_to_terminal = harness != nullptr && std::string_view(harness) == "1";
  handles.output_is_console = found.output_console;
  // Whether the console takes escape sequences only setting the mode tells; it is set back at
  // once when the program cannot run.
  found.escape_sequences = !found.input_console || !found.output_console ||
                           SetConsoleMode(handles.output, kOutputModes) != 0;
  if (!ConsoleRefusal(found).empty()) {
    if (found.output_console) SetConsoleMode(handles.output, output_mode);
    return false;
  }
  // Output into the tests' pipe goes to a terminal that shows escape sequences itself; the size
  // is still the console window's.
  handles.screen = handles.output_is_console ? handles.output
                                             : CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                                           FILE_SHARE_READ | FILE_SHARE_WRITE,
                                                           nullptr, OPEN_EXISTING, 0, nullptr);

  saved.handles = handles;
  saved.input_mode = input_mode;
  saved.output_mode = output_mode;
  saved.input_code_page = GetConsoleCP();
  saved.output_code_page = GetConsoleOutputCP();
  CONSOLE_SCREEN_BUFFER_INFO info;
  saved.screen_saved = handles.output_is_console &&
                       GetConsoleCursorInfo(handles.output, &saved.cursor) &&
                       GetConsoleScreenBufferInfo(handles.output, &info);
  if (saved.screen_saved) saved.attributes = info.wAttributes;
  taken = true;

  // Key events only, with the size events; no line editing, no echo, Ctrl-C a key. Quick edit
  // (selecting with the mouse) stays as the user has it.
  SetConsoleMode(handles.input, ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS |
                                    (input_mode & (ENABLE_QUICK_EDIT_MODE | ENABLE_INSERT_MODE)));
  if (handles.output_is_console) SetConsoleOutputCP(CP_UTF8);
  saved.timer_period_set = timeBeginPeriod(1) == TIMERR_NOERROR;
  return true;
}

void RestoreConsole() {
  if (!taken.exchange(false)) return;
  const ConsoleHandles& handles = saved.handles;
  WriteAllTo(handles.output, kRestore);
  FlushConsoleInputBuffer(handles.input);
  SetConsoleMode(handles.input, saved.input_mode);
  if (handles.output_is_console) {
    SetConsoleMode(handles.output, saved.output_mode);
    SetConsoleOutputCP(saved.output_code_page);
    SetConsoleCP(saved.input_code_page);
  }
  if (saved.screen_saved) {
    SetConsoleCursorInfo(handles.output, &saved.cursor);
    SetConsoleTextAttribute(handles.output, saved.attributes);
  }
  if (saved.timer_period_set) timeEndPeriod(1);
}

void InstallConsoleHandlers() {
  if (wake_event == nullptr) wake_event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  SetConsoleCtrlHandler(OnControl, TRUE);
  SetUnhandledExceptionFilter(OnCrash);
  std::signal(SIGABRT, OnAbort);
}

HANDLE ConsoleWakeEvent() { return wake_event; }

bool InOwnConsoleWindow() {
  DWORD processes[2];
  const DWORD count = GetConsoleProcessList(processes, 2);
  // The parent's number, from the system's list of processes: 0 when no Windows program
  // started this one.
  DWORD parent = 0;
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot != INVALID_HANDLE_VALUE) {
    PROCESSENTRY32W entry;
    entry.dwSize = sizeof entry;
    const DWORD self = GetCurrentProcessId();
    for (BOOL more = Process32FirstW(snapshot, &entry); more && parent == 0;
         more = Process32NextW(snapshot, &entry))
      if (entry.th32ProcessID == self) parent = entry.th32ParentProcessID;
    CloseHandle(snapshot);
  }
  return ConsoleIsOwnWindow(static_cast<int>(count), parent != 0);
}

void WaitForKeyBeforeClosing(HANDLE output, bool at_line_start) {
  if (!at_line_start) WriteAllTo(output, "\r\n");
  WriteAllTo(output, kCloseWindowPrompt);
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  GetConsoleMode(input, &mode);
  // Key events one by one, Ctrl-C among them; nothing echoed.
  SetConsoleMode(input, ENABLE_EXTENDED_FLAGS | (mode & ENABLE_QUICK_EDIT_MODE));
  KeyQueue keys;
  const HANDLE handles[2] = {input, wake_event};
  while (keys.empty() && !keys.break_pending && !TakeBreakRequest() && ConsoleEndStatus() == 0) {
    if (WaitForMultipleObjects(wake_event != nullptr ? 2 : 1, handles, FALSE, INFINITE) ==
        WAIT_FAILED)
      break;
    INPUT_RECORD records[16];
    DWORD count = 0;
    DWORD waiting = 0;
    if (!GetNumberOfConsoleInputEvents(input, &waiting)) break;
    if (waiting == 0) continue;
    if (!ReadConsoleInputW(input, records, 16, &count)) break;
    for (DWORD i = 0; i < count; ++i) {
      if (records[i].EventType != KEY_EVENT) continue;
      const KEY_EVENT_RECORD& key = records[i].Event.KeyEvent;
      PushConsoleKeyEvent({key.bKeyDown != 0, key.wRepeatCount, key.wVirtualKeyCode,
                           static_cast<char16_t>(key.uChar.UnicodeChar),
                           static_cast<std::uint32_t>(key.dwControlKeyState)},
                          keys);
    }
  }
  WriteAllTo(output, "\r\n");
  FlushConsoleInputBuffer(input);
  SetConsoleMode(input, mode);
}

bool TakeBreakRequest() { return break_requested.exchange(false); }

int ConsoleEndStatus() { return end_status; }

bool WriteAllTo(HANDLE handle, std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD size = bytes.size() > 65536 ? 65536 : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    if (!WriteFile(handle, bytes.data(), size, &written, nullptr) || written == 0) return false;
    bytes.remove_prefix(written);
  }
  return true;
}
