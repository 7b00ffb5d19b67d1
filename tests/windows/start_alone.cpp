// Starts a program as a double-click in Explorer leaves it: alone on its console and started by
// a Windows program. Wine cannot open a console window here, so the program is given this one's
// console (the terminal's), and this one leaves it before the program runs; it then waits and
// ends with the program's status. Standard output and error are passed on as they are.
//
//   start_alone.exe PROGRAM.exe [ARGUMENTS...]
#include <windows.h>

#include <cstdio>

int main() {
  // The program's command line: this one's without its first word.
  wchar_t* line = GetCommandLineW();
  for (bool quoted = false; *line != L'\0' && (quoted || (*line != L' ' && *line != L'\t')); ++line)
    if (*line == L'"') quoted = !quoted;
  while (*line == L' ' || *line == L'\t') ++line;

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  const DWORD kinds[3] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  HANDLE* slots[3] = {&startup.hStdInput, &startup.hStdOutput, &startup.hStdError};
  for (int i = 0; i < 3; ++i) {
    *slots[i] = GetStdHandle(kinds[i]);
    SetHandleInformation(*slots[i], HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  }
  PROCESS_INFORMATION child{};
  if (!CreateProcessW(nullptr, line, nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr, nullptr,
                      &startup, &child)) {
    std::fprintf(stderr, "start_alone: cannot start the program (error %lu)\n", GetLastError());
    return 120;
  }
  // Suspended until this one has left the console, so the program finds itself alone on it.
  FreeConsole();
  ResumeThread(child.hThread);
  WaitForSingleObject(child.hProcess, INFINITE);
  DWORD status = 1;
  GetExitCodeProcess(child.hProcess, &status);
  return static_cast<int>(status);
}
