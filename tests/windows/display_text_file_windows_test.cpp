// Text files on Windows' own file operations, the counterpart of tests/unit's POSIX one: the
// bytes exactly as written (lines ended by 13, 10, never a carriage return added), a file of the
// same name replaced whole and a UTF-8 name kept as it is; until the close the name shows the
// earlier file; an inbox never replaces an entry and takes the next free name; every failure
// ending through the runtime error with the number Linux gives for it, nothing left behind; what
// a program that died mid-save left taken over by the next start.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "display/console.h"
#include "display/text_file.h"
#include "memory_backend.h"
#include "temporary_directory.h"

namespace {

namespace fs = std::filesystem;

fs::path Utf8Path(const std::string& name) {
  return fs::path(std::u8string(name.begin(), name.end()));
}

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Every entry of a directory, hidden ones included, by name in UTF-8.
std::vector<std::string> Entries(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::u8string name = entry.path().filename().u8string();
    names.emplace_back(name.begin(), name.end());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The file's identity on its volume: a file replaced by another has a new one.
ULONGLONG FileIndex(const fs::path& path) {
  const HANDLE file = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
  BY_HANDLE_FILE_INFORMATION info{};
  const bool read = file != INVALID_HANDLE_VALUE && GetFileInformationByHandle(file, &info);
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  return read ? (static_cast<ULONGLONG>(info.nFileIndexHigh) << 32) | info.nFileIndexLow : 0;
}

class WindowsTextFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartConsole(backend);
    dir = MakeTemporaryDirectory("quindle-textfile");
    // The names the program is given are UTF-8 and relative to the current directory.
    old_dir = fs::current_path();
    fs::current_path(dir);
  }
  void TearDown() override {
    UseCurrentDirectory();
    SetSaveStepHook(nullptr);
    fs::current_path(old_dir);
    fs::remove_all(dir);
  }
  // Saves `lines` under `name`; returns the exit code of the runtime error, or 0, and the name
  // the file took in `taken`.
  int Save(const std::string& name, const std::vector<std::string>& lines,
           std::string* taken = nullptr) {
    TextFile file;
    try {
      CreateTextFile(file, name);
      CheckInOut(file, "Save");
      for (const auto& line : lines) {
        WriteFileText(file, line);
        EndFileLine(file);
        CheckInOut(file, "Save");
      }
      CloseTextFile(file);
      CheckInOut(file, "Save");
    } catch (const ProgramEnded& end) {
      return end.code;
    }
    if (taken) {
      char derived[TextFile::kNameCapacity];
      *taken = std::string(derived, DerivedName(name, file.name_number, derived, sizeof derived));
    }
    return 0;
  }
  MemoryBackend backend;
  fs::path dir;
  fs::path old_dir;
};

TEST_F(WindowsTextFileTest, WritesTheBytesAsTheyAreAndReplacesAFileWhole) {
  std::ofstream("a.app", std::ios::binary) << "an older and longer file";
  const ULONGLONG before = FileIndex("a.app");
  ASSERT_EQ(Save("a.app", {"one", "\xDA\xC4", "\n"}), 0);
  EXPECT_EQ(Read("a.app"), "one\r\n\xDA\xC4\r\n\n\r\n");
  EXPECT_NE(FileIndex("a.app"), before) << "the old file was rewritten in place, not replaced";
  EXPECT_EQ(Entries(dir), std::vector<std::string>{"a.app"});

  const std::string accented = "\xC3\xA9t\xC3\xA9-art.app";  // UTF-8, as the program names files
  ASSERT_EQ(Save(accented, {"x"}), 0);
  EXPECT_EQ(Read(Utf8Path(accented)), "x\r\n");
  EXPECT_EQ(Entries(dir), (std::vector<std::string>{"a.app", accented}));
}

TEST_F(WindowsTextFileTest, UntilTheCloseTheNameShowsTheEarlierFile) {
  std::ofstream("k.app", std::ios::binary) << "the earlier application";
  static std::vector<std::string> seen;
  seen.clear();
  SetSaveStepHook(
      [](std::string_view step) { seen.push_back(std::string(step) + ":" + Read("k.app")); });
  ASSERT_EQ(Save("k.app", {"new"}), 0);
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "create:the earlier application", "write:the earlier application",
                      "write:the earlier application", "flush:the earlier application",
                      "close:the earlier application"}));
  EXPECT_EQ(Read("k.app"), "new\r\n");
}

TEST_F(WindowsTextFileTest, AFailureEndsWithLinuxsNumberForItAndChangesNothing) {
  fs::create_directory("taken.app");
  std::ofstream("taken.app/inside") << "kept";
  std::ofstream("busy.app", std::ios::binary) << "held open by another program";
  // Another program has the file open and lets nobody remove or replace it meanwhile.
  const HANDLE busy =
      CreateFileW(L"busy.app", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(busy, INVALID_HANDLE_VALUE);
  struct Case {
    std::string name;
    int code;
  } cases[] = {
      {"no/such/dir.app", 2},  // ENOENT
      {"taken.app", 21},       // EISDIR
      {"", 2},
      {"busy.app", 13},  // EACCES
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Save(c.name, {"line"}), c.code) << c.name;
    EXPECT_EQ(InOutResult(), 0);
    EXPECT_EQ(Entries(dir), (std::vector<std::string>{"busy.app", "taken.app"})) << c.name;
  }
  CloseHandle(busy);
  EXPECT_EQ(Read("taken.app/inside"), "kept");
  EXPECT_EQ(Read("busy.app"), "held open by another program");
}

TEST_F(WindowsTextFileTest, AnInboxNeverReplacesAnEntryAndTakesTheNextFreeName) {
  fs::create_directory("inbox");
  fs::create_directory("inbox/d.app");
  std::ofstream("inbox/a.app", std::ios::binary) << "first";
  int error = 0;
  ASSERT_TRUE(UseInbox("inbox", error)) << error;
  struct Case {
    const char* name;
    const char* taken;
  } cases[] = {
      {"a.app", "a_0002.app"},
      {"a.app", "a_0003.app"},
      {"new.app", "new.app"},
      {"d.app", "d_0002.app"},
  };
  for (const auto& c : cases) {
    std::string taken;
    ASSERT_EQ(Save(c.name, {c.taken}, &taken), 0) << c.name;
    EXPECT_EQ(taken, c.taken);
    EXPECT_EQ(Read(fs::path("inbox") / c.taken), std::string(c.taken) + "\r\n");
  }
  EXPECT_EQ(Read("inbox/a.app"), "first");
  EXPECT_TRUE(fs::is_directory("inbox/d.app"));
  EXPECT_EQ(Entries("inbox").size(), 2u + std::size(cases)) << "a temporary file was left behind";
  EXPECT_EQ(Entries(dir), std::vector<std::string>{"inbox"});
}

TEST_F(WindowsTextFileTest, AnInboxThatCannotBeUsedIsRefusedWithTheReason) {
  std::ofstream("file") << "x";
  struct Case {
    std::string path;
    int error;
  } cases[] = {{"missing", 2}, {"file", 20}, {(dir / "missing").string(), 2}};  // ENOTDIR
  for (const auto& c : cases) {
    int error = 0;
    EXPECT_FALSE(UseInbox(c.path, error)) << c.path;
    EXPECT_EQ(error, c.error) << c.path;
    EXPECT_FALSE(InInbox());
  }
  int error = 0;
  EXPECT_TRUE(UseInbox(dir.string(), error)) << "a full path: " << error;
  EXPECT_EQ(Entries(dir), std::vector<std::string>{"file"}) << "the check left something behind";
}

// What a program that died mid-save left in an inbox: the next start names a file of a process
// that is gone as the namer says, removes an empty one, and leaves one of a running process.
TEST_F(WindowsTextFileTest, TheNextStartTakesOverWhatADeadSaveLeft) {
  // A process that has ended: its number is free (Windows reuses numbers only later).
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  wchar_t command[] = L"cmd.exe /c exit";
  // Started elsewhere, so that the directory is no process's current one when it is removed.
  ASSERT_TRUE(CreateProcessW(nullptr, command, nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                             old_dir.c_str(), &startup, &process));
  WaitForSingleObject(process.hProcess, INFINITE);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  const std::string dead = std::to_string(process.dwProcessId);
  const std::string alive = std::to_string(GetCurrentProcessId());
  std::ofstream(".quindle-apply-" + dead + "-1.tmp", std::ios::binary) << "whole";
  std::ofstream(".quindle-apply-" + dead + "-2.tmp", std::ios::binary) << "";
  std::ofstream(".quindle-apply-" + alive + "-1.tmp", std::ios::binary) << "whole";
  std::ofstream("a.app", std::ios::binary) << "an earlier application";
  int error = 0;
  ASSERT_TRUE(UseInbox(".", error)) << error;
  const int taken = TakeOverLeftFiles([](std::string_view text, char* name, std::size_t) {
    const std::string_view to = text == "whole" ? "a.app" : "";
    to.copy(name, to.size());
    return to.size();
  });
  EXPECT_EQ(taken, 1);
  EXPECT_EQ(Entries("."), (std::vector<std::string>{".quindle-apply-" + alive + "-1.tmp", "a.app",
                                                    "a_0002.app"}));
  EXPECT_EQ(Read("a_0002.app"), "whole");
}

}  // namespace
