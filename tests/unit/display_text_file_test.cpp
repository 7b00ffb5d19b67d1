// Text files, saved whole or not at all: lines ended by 13, 10; a file of the same name replaced
// in the current directory and never in an inbox, where the next free name is taken; whatever is
// found at the name (a link, a FIFO, a directory) never written through or into; every failure
// ending through the runtime error with the failing step's number, the temporary file gone and
// what was there before unchanged; a process killed in the middle of a save leaving no file
// under the name; an inbox on a file system without the no-replace rename, one with no free name
// left, and one its writers may not list.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "display/console.h"
#include "display/text_file.h"
#include "memory_backend.h"
#include "temporary_directory.h"
#include "unprivileged.h"

// The program's no-replace renames come here before the C library's: with `refuse_no_replace`
// set they fail as on a file system without them (NFS, where an inbox shared by several hosts
// would live); with `every_name_taken`, as in an inbox where every name is taken.
namespace {
bool refuse_no_replace = false;
bool every_name_taken = false;
int no_replace_asked = 0;
}  // namespace

extern "C" int renameat2(int from_directory, const char* from, int to_directory, const char* to,
                         unsigned flags) noexcept {
  if ((refuse_no_replace || every_name_taken) && (flags & RENAME_NOREPLACE) != 0) {
    ++no_replace_asked;
    errno = refuse_no_replace ? EINVAL : EEXIST;
    return -1;
  }
  return static_cast<int>(syscall(SYS_renameat2, from_directory, from, to_directory, to, flags));
}

namespace {

namespace fs = std::filesystem;

// Binary mode keeps 13, 10 as written. A file that cannot be opened reads as an empty string, so
// whether it exists has to be checked separately.
std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Every entry of a directory, hidden ones included, by name.
std::vector<std::string> Entries(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir))
    names.push_back(entry.path().filename().string());
  // directory_iterator gives entries in no fixed order, so they are sorted before a test compares
  // the whole list.
  std::sort(names.begin(), names.end());
  return names;
}

class TextFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartConsole(backend);
    dir = MakeTemporaryDirectory("quindle-textfile").string();
  }
  void TearDown() override {
    UseCurrentDirectory();
    SetSaveStepHook(nullptr);
    if (mounted) umount(dir.c_str());
    fs::remove_all(dir);
  }
  void Inbox() {
    int error = 0;
    ASSERT_TRUE(UseInbox(dir, error)) << error;
  }
  // Saves `lines` under `name`; returns the exit code of the runtime error, or 0, and the name
  // the file took in `taken`.
  int Save(const std::string& name, const std::vector<std::string>& lines,
           std::string* taken = nullptr, std::string* report = nullptr) {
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
      if (report) *report = end.report;
      return end.code;
    }
    if (taken) {
      char derived[TextFile::kNameCapacity];
      *taken = std::string(derived, DerivedName(name, file.name_number, derived, sizeof derived));
    }
    return 0;
  }
  // A small file system of its own in `dir`, when this user may mount one.
  bool MountSmallFileSystem() {
    if (geteuid() != 0) return false;
    mounted = mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=16k") == 0;
    return mounted;
  }
  // Saves into an inbox where names are taken by a file, a directory, a link and a FIFO.
  void ExpectTheNextFreeNames();
  // Twelve processes save the same name into the inbox at once.
  void ExpectApplicantsAtOnceGetAFileEach();
  MemoryBackend backend;
  std::string dir;
  bool mounted = false;
};

TEST_F(TextFileTest, WritesLinesEndedByCarriageReturnLineFeedAndReplacesAFileWhole) {
  const std::string path = dir + "/a.app";
  // These 24 bytes are more than the 9 of the new content, so a save that overwrote without
  // cutting the file would leave a tail for Read to show.
  std::ofstream(path) << "an older and longer file";
  struct stat before {};
  ASSERT_EQ(stat(path.c_str(), &before), 0);
  std::string taken;
  ASSERT_EQ(Save(path, {"one", "\xDA\xC4"}, &taken), 0);
  EXPECT_EQ(taken, path);
  EXPECT_EQ(Read(path), "one\r\n\xDA\xC4\r\n");
  struct stat after {};
  ASSERT_EQ(stat(path.c_str(), &after), 0);
  // Two files that exist at once on one file system cannot share an inode number, so a new file
  // built beside the old one must differ from it.
  EXPECT_NE(before.st_ino, after.st_ino) << "the old file was rewritten in place, not replaced";
  EXPECT_EQ(Entries(dir), std::vector<std::string>{"a.app"});
}

TEST_F(TextFileTest, WhatIsFoundAtTheNameIsReplacedNeverWrittenThrough) {
  const std::string target = dir + "/target";
  std::ofstream(target) << "someone else's file";
  struct Case {
    const char* what;
    std::function<void(const std::string&)> make;
  } cases[] = {
      {"a link to a file", [&](const std::string& at) { symlink(target.c_str(), at.c_str()); }},
      {"a dangling link",
       [&](const std::string& at) { symlink((dir + "/nowhere").c_str(), at.c_str()); }},
      {"a FIFO", [](const std::string& at) { mkfifo(at.c_str(), 0644); }},
  };
  for (const auto& c : cases) {
    const std::string path = dir + "/x.app";
    // Removes the entry itself, not what a link points to, and does nothing when the name is still
    // free in the first round.
    fs::remove(path);
    c.make(path);
    EXPECT_EQ(Save(path, {"mine"}), 0) << c.what;
    // symlink_status looks at the entry without following it; plain status would also accept a
    // link that leads to a regular file.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path))) << c.what;
    EXPECT_EQ(Read(path), "mine\r\n") << c.what;
    EXPECT_EQ(Read(target), "someone else's file") << c.what;
    EXPECT_EQ(Entries(dir), (std::vector<std::string>{"target", "x.app"})) << c.what;
  }
}

TEST_F(TextFileTest, AFailureEndsWithTheFailingStepsNumberAndChangesNothing) {
  fs::create_directory(dir + "/taken.app");
  // The file inside makes a loss of the directory's content visible.
  std::ofstream(dir + "/taken.app/inside") << "kept";
  struct Case {
    std::string name;
    int code;
  } cases[] = {
      {dir + "/no/such/dir.app", ENOENT},
      {dir + "/taken.app", EISDIR},
      {"", ENOENT},
  };
  for (const auto& c : cases) {
    std::string report;
    EXPECT_EQ(Save(c.name, {"line"}, nullptr, &report), c.code) << c.name;
    EXPECT_EQ(report, "Runtime error " + std::to_string(c.code) + " at Save.") << c.name;
    EXPECT_EQ(InOutResult(), 0);
    EXPECT_EQ(Entries(dir), std::vector<std::string>{"taken.app"}) << c.name;
  }
  EXPECT_EQ(Read(dir + "/taken.app/inside"), "kept");
}

TEST_F(TextFileTest, AFullFileSystemEndsWith101AndKeepsTheEarlierFile) {
  if (!MountSmallFileSystem()) GTEST_SKIP() << "mounting a small tmpfs needs root";
  const std::string path = dir + "/full.app";
  std::ofstream(path) << "the earlier application";
  const std::string line(1000, 'x');
  // Each line takes 1002 bytes with its ending, so 64 of them need 64128 bytes against the 16384
  // of the mount, and space runs out during the save.
  EXPECT_EQ(Save(path, std::vector<std::string>(64, line)), 101);
  EXPECT_EQ(Read(path), "the earlier application");
  EXPECT_EQ(Entries(dir), std::vector<std::string>{"full.app"});
}

// A file size limit (ulimit -f) would end the process with SIGXFSZ in the middle of the save,
// whether the caller left that signal as it is or ignored it: the write fails with EFBIG instead,
// and the temporary file goes.
TEST_F(TextFileTest, AFileSizeLimitFailsTheSaveWithEfbigAndLeavesNothing) {
  Inbox();
  for (bool caller_ignores : {false, true}) {
    for (rlim_t limit : {0, 100}) {
      const pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        signal(SIGXFSZ, caller_ignores ? SIG_IGN : SIG_DFL);
        const struct rlimit size_limit = {limit, limit};
        if (setrlimit(RLIMIT_FSIZE, &size_limit) != 0) _exit(2);
        _exit(Save("limited.app", std::vector<std::string>(20, "a line of the application")));
      }
      int status = 0;
      ASSERT_EQ(waitpid(child, &status, 0), child);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == EFBIG)
          << "status " << status << ", limit " << limit << ", ignored " << caller_ignores;
      EXPECT_EQ(Entries(dir), std::vector<std::string>{}) << limit << " " << caller_ignores;
    }
  }
}

TEST_F(TextFileTest, OperationsAfterAFailureDoNothingUntilTheCheck) {
  TextFile file;
  CreateTextFile(file, dir + "/missing/x");
  WriteFileText(file, "ignored");
  CloseTextFile(file);
  // The first failure is still reported after the write and the close, and reading it here does
  // not clear it: the check below still throws, and after that the result is 0.
  EXPECT_EQ(InOutResult(), ENOENT);
  try {
    CheckInOut(file, "x");
    ADD_FAILURE() << "the check let a failure through";
  } catch (const ProgramEnded& end) {
    EXPECT_EQ(end.code, ENOENT);
  }
  EXPECT_EQ(InOutResult(), 0);
}

TEST_F(TextFileTest, AnInboxNeverReplacesAnEntryAndTakesTheNextFreeName) {
  ExpectTheNextFreeNames();
}

void TextFileTest::ExpectTheNextFreeNames() {
  Inbox();
  fs::create_directory(dir + "/d.app");
  symlink("/nowhere", (dir + "/l.app").c_str());
  mkfifo((dir + "/f.app").c_str(), 0644);
  std::ofstream(dir + "/a.app") << "first";
  struct Case {
    const char* name;
    const char* taken;
  } cases[] = {
      {"a.app", "a_0002.app"}, {"a.app", "a_0003.app"}, {"new.app", "new.app"},
      {"d.app", "d_0002.app"}, {"l.app", "l_0002.app"}, {"f.app", "f_0002.app"},
  };
  for (const auto& c : cases) {
    std::string taken;
    ASSERT_EQ(Save(c.name, {c.taken}), 0) << c.name;
    EXPECT_EQ(Read(dir + "/" + c.taken), std::string(c.taken) + "\r\n");
  }
  EXPECT_EQ(Read(dir + "/a.app"), "first");
  EXPECT_TRUE(fs::is_directory(dir + "/d.app"));
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir + "/l.app")));
  EXPECT_TRUE(fs::is_fifo(dir + "/f.app"));
  EXPECT_EQ(Entries(dir).size(), 4u + std::size(cases)) << "a temporary file was left behind";
}

TEST_F(TextFileTest, AnInboxFileIsReadableByItsOwnerAndGroupOnly) {
  Inbox();
  // A plain create with 0640 under this mask would give 0600, so the mode has to be set regardless
  // of it. The mask belongs to the whole process and is put back before an assertion can leave the
  // test.
  const mode_t mask = umask(077);
  std::string taken;
  const int code = Save("m.app", {"x"}, &taken);
  umask(mask);
  ASSERT_EQ(code, 0);
  struct stat s {};
  ASSERT_EQ(stat((dir + "/m.app").c_str(), &s), 0);
  EXPECT_EQ(s.st_mode & 07777, 0640u);
}

TEST_F(TextFileTest, AnInboxThatCannotBeUsedIsRefusedWithTheReason) {
  std::ofstream(dir + "/file") << "x";
  struct Case {
    std::string path;
    int error;
  } cases[] = {{dir + "/missing", ENOENT}, {dir + "/file", ENOTDIR}};
  for (const auto& c : cases) {
    int error = 0;
    EXPECT_FALSE(UseInbox(c.path, error)) << c.path;
    EXPECT_EQ(error, c.error) << c.path;
    EXPECT_FALSE(InInbox());
  }
  // Not writable: for an unprivileged user (nobody, when the tests run as root, who may write
  // into any directory).
  const std::string locked = dir + "/locked";
  fs::create_directory(locked);
  if (geteuid() == 0) {
    ASSERT_EQ(chown(locked.c_str(), kNobody, kNobody), 0);
  }
  chmod(locked.c_str(), 0555);
  EXPECT_EQ(AsUnprivilegedUser(
                [&]() -> std::string {
                  if (access(".", X_OK) != 0) return "the test's directory is out of reach";
                  int error = 0;
                  const bool used = UseInbox("locked", error);
                  return Unless("used", used, false) + Unless("error", error, EACCES) +
                         Unless("in the inbox", InInbox(), false);
                },
                dir.c_str()),
            "");
}

// The extension starts at the last dot after the last slash: a.b-art.app keeps its first dot, and
// dir.d/name has no extension. Number 1 leaves the name unchanged, and 10000 takes five digits.
TEST(DerivedNameTest, PutsTheNumberBeforeTheExtensionInFourDigitsAtLeast) {
  struct Case {
    const char* name;
    int n;
    const char* derived;
  } cases[] = {
      {"pg-art.app", 1, "pg-art.app"},        {"pg-art.app", 2, "pg-art_0002.app"},
      {"distro.app", 12, "distro_0012.app"},  {"-coder.app", 10000, "-coder_10000.app"},
      {"a.b-art.app", 3, "a.b-art_0003.app"}, {"no-extension", 2, "no-extension_0002"},
      {"dir.d/name", 2, "dir.d/name_0002"},   {"\x8E\xDB-art.app", 2, "\x8E\xDB-art_0002.app"},
  };
  for (const auto& c : cases) {
    char out[64];
    const std::size_t length = DerivedName(c.name, c.n, out, sizeof out);
    EXPECT_EQ(std::string(out, length), c.derived) << c.name << " " << c.n;
  }
  // The ten characters of pg-art.app fit in 11 bytes, but pg-art_0002.app has 15, and the result
  // is then length 0, not a shortened name.
  char small[11];
  EXPECT_EQ(DerivedName("pg-art.app", 2, small, sizeof small), 0u) << "a name that does not fit";
  EXPECT_EQ(DerivedName("pg-art.app", 1, small, sizeof small), 10u);
}

// A save in a child process killed after `kill_at` writes: the name shows the earlier file or
// nothing, never a part of the new one.
void SaveAndDieAt(const std::string& name, int kill_at) {
  // Static, so that the lambda below can use them without capturing anything.
  static int writes = 0;
  static int limit = 0;
  writes = 0;
  limit = kill_at;
  SetSaveStepHook([](std::string_view step) {
    // SIGKILL cannot be caught, so the process gets no chance to remove its temporary file.
    if (step == "write" && ++writes == limit) raise(SIGKILL);
  });
  TextFile file;
  CreateTextFile(file, name);
  for (int i = 0; i < 10; ++i) {
    WriteFileText(file, "a line of the new application");
    EndFileLine(file);
  }
  CloseTextFile(file);
  // Reached only if the limit was not hit; the parent then sees a normal exit and fails. _exit
  // keeps the child from running the test program's own shutdown.
  _exit(InOutResult() == 0 ? 0 : 1);
}

TEST_F(TextFileTest, AKillInTheMiddleOfASaveLeavesNoFileUnderTheName) {
  const std::string path = dir + "/k.app";
  std::ofstream(path) << "the earlier application";
  for (bool in_inbox : {false, true}) {
    for (int kill_at : {1, 7, 20}) {
      const pid_t child = fork();
      ASSERT_GE(child, 0);
      // The hook and the inbox are set in the child's copy of the process, so the parent and the
      // later rounds are not affected.
      if (child == 0) {
        int error = 0;
        if (in_inbox && !UseInbox(dir, error)) _exit(2);
        SaveAndDieAt(in_inbox ? "k.app" : path, kill_at);
      }
      int status = 0;
      ASSERT_EQ(waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
      EXPECT_EQ(Read(path), "the earlier application") << in_inbox << " " << kill_at;
      // A killed save may leave its hidden temporary file, and these can pile up over the six
      // rounds. What must not appear is a finished name such as k_0002.app.
      for (const auto& name : Entries(dir))
        EXPECT_TRUE(name == "k.app" || name.starts_with(".quindle-apply-")) << name;
    }
  }
}

// The number of a process that has ended.
pid_t EndedProcess() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return child;
}

// A temporary file in the inbox is readable by the inbox's group from the moment it is made, so
// that whatever a save killed at any step leaves, the readers can read.
TEST_F(TextFileTest, AnInboxsTemporaryFileHasTheInboxsModesFromTheStart) {
  Inbox();
  static std::string inbox_dir;
  static std::vector<std::string> modes;
  inbox_dir = dir;
  modes.clear();
  SetSaveStepHook([](std::string_view step) {
    for (const auto& name : Entries(inbox_dir)) {
      struct stat s {};
      if (name.ends_with(".tmp") && stat((inbox_dir + "/" + name).c_str(), &s) == 0)
        modes.push_back(std::string(step) + " " + std::to_string(s.st_mode & 07777));
    }
  });
  const mode_t mask = umask(077);
  const int code = Save("m.app", {"x"});
  umask(mask);
  ASSERT_EQ(code, 0);
  EXPECT_EQ(modes, (std::vector<std::string>{"create 416", "write 416", "write 416", "flush 416",
                                             "close 416"}))
      << "416 is 0640";
}

// What programs that died mid-save left in an inbox: the next start names each file whose
// process is gone as the namer says, under the first free name, or removes it when it holds
// nothing; a file of a process that still runs, one the namer does not recognise and any other
// entry are left as they are.
TEST_F(TextFileTest, TheNextStartTakesOverWhatADeadSaveLeft) {
  const std::string dead = std::to_string(EndedProcess());
  const std::string alive = std::to_string(getpid());
  struct Left {
    std::string name;
    std::string text;
  } left[] = {
      {".quindle-apply-" + dead + "-1.tmp", "whole"},
      {".quindle-apply-" + dead + "-2.tmp", "cut"},
      {".quindle-apply-" + dead + "-3.tmp", "whole"},
      {".quindle-apply-" + dead + "-4.tmp", ""},
      {".quindle-apply-" + dead + "-5.tmp", "someone else's"},
      {".quindle-apply-" + alive + "-1.tmp", "whole"},
      {".quindle-apply-x-1.tmp", "whole"},
      {".other-" + dead + "-1.tmp", "whole"},
  };
  for (const auto& l : left) {
    std::ofstream(dir + "/" + l.name) << l.text;
    chmod((dir + "/" + l.name).c_str(), 0600);
  }
  std::ofstream(dir + "/a.app") << "an earlier application";
  Inbox();
  const int taken = TakeOverLeftFiles([](std::string_view text, char* name, std::size_t) {
    const std::string_view to = text == "whole" ? "a.app" : text == "cut" ? "a-partial.app" : "";
    to.copy(name, to.size());
    return to.size();
  });
  EXPECT_EQ(taken, 3);
  EXPECT_EQ(Entries(dir), (std::vector<std::string>{
                              ".other-" + dead + "-1.tmp", ".quindle-apply-" + alive + "-1.tmp",
                              ".quindle-apply-" + dead + "-5.tmp", ".quindle-apply-x-1.tmp",
                              "a-partial.app", "a.app", "a_0002.app", "a_0003.app"}));
  EXPECT_EQ(Read(dir + "/a.app"), "an earlier application");
  for (const char* name : {"a_0002.app", "a_0003.app"}) EXPECT_EQ(Read(dir + "/" + name), "whole");
  EXPECT_EQ(Read(dir + "/a-partial.app"), "cut");
  struct stat s {};
  ASSERT_EQ(stat((dir + "/a-partial.app").c_str(), &s), 0);
  EXPECT_EQ(s.st_mode & 07777, 0640u) << "a file left before its modes were the inbox's";
}

TEST_F(TextFileTest, ApplicantsSavingTheSameNameAtOnceInAnInboxGetAFileEach) {
  ExpectApplicantsAtOnceGetAFileEach();
}

void TextFileTest::ExpectApplicantsAtOnceGetAFileEach() {
  constexpr int kApplicants = 12;
  std::vector<pid_t> children;
  for (int i = 0; i < kApplicants; ++i) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      int error = 0;
      if (!UseInbox(dir, error)) _exit(2);
      TextFile file;
      CreateTextFile(file, "same.app");
      for (int line = 0; line < 50; ++line) {
        WriteFileText(file, "applicant " + std::to_string(i));
        EndFileLine(file);
      }
      CloseTextFile(file);
      _exit(InOutResult() == 0 ? 0 : 1);
    }
    children.push_back(child);
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  std::vector<std::string> seen;
  for (const auto& name : Entries(dir)) {
    const std::string text = Read(dir + "/" + name);
    const std::string first = text.substr(0, text.find('\r'));
    std::string whole;
    for (int line = 0; line < 50; ++line) whole += first + "\r\n";
    EXPECT_EQ(text, whole) << name << " mixes applicants or is cut";
    seen.push_back(first);
  }
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(std::unique(seen.begin(), seen.end()), seen.end()) << "an application was lost";
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kApplicants));
}

// Without the no-replace rename, a second link claims the free name just as atomically: no entry
// replaced, the next free names taken, no temporary file left, applicants at once a file each.
TEST_F(TextFileTest, WithoutTheNoReplaceRenameALinkTakesTheFreeName) {
  refuse_no_replace = true;
  no_replace_asked = 0;
  ExpectTheNextFreeNames();
  UseCurrentDirectory();
  fs::remove_all(dir);
  fs::create_directory(dir);
  ExpectApplicantsAtOnceGetAFileEach();
  refuse_no_replace = false;
  EXPECT_GT(no_replace_asked, 0) << "the no-replace rename was never asked for";
}

// Every name derived from the file's own taken (each of the 99999 the inbox gives a name): the
// save ends with the runtime error for a name that exists, and leaves nothing of its own.
TEST_F(TextFileTest, AnInboxWithNoFreeNameLeftEndsTheSaveWithTheTakenName) {
  Inbox();
  std::ofstream(dir + "/a.app") << "an earlier application";
  every_name_taken = true;
  no_replace_asked = 0;
  std::string report;
  const int code = Save("a.app", {"no room"}, nullptr, &report);
  every_name_taken = false;
  EXPECT_EQ(code, EEXIST);
  EXPECT_EQ(report, "Runtime error " + std::to_string(EEXIST) + " at Save.");
  EXPECT_EQ(no_replace_asked, 99999) << "not every derived name was tried, once";
  EXPECT_EQ(Entries(dir), std::vector<std::string>{"a.app"}) << "the temporary file was left";
  EXPECT_EQ(Read(dir + "/a.app"), "an earlier application");
}

// A drop box (mode 0300: its writers may write but not list it): a save takes its name, or the
// next free one, all the same, and the take-over of what dead saves left, which needs the
// listing, does nothing. As an unprivileged user (nobody when the tests run as root, who may
// list anything).
TEST_F(TextFileTest, AnInboxItsWritersMayNotListTakesFreeNamesAllTheSame) {
  const std::string drop = dir + "/drop";
  fs::create_directory(drop);
  std::ofstream(drop + "/a.app") << "an earlier application";
  if (geteuid() == 0) {
    ASSERT_EQ(chown(drop.c_str(), kNobody, kNobody), 0);
  }
  chmod(drop.c_str(), 0300);
  EXPECT_EQ(AsUnprivilegedUser(
                [&]() -> std::string {
                  if (access(".", X_OK) != 0) return "the test's directory is out of reach";
                  if (access("drop", R_OK) == 0) return "the drop box can be listed";
                  int error = 0;
                  if (!UseInbox("drop", error))
                    return "the drop box was refused: " + std::to_string(error);
                  const int taken_over = TakeOverLeftFiles(
                      [](std::string_view, char*, std::size_t) { return std::size_t{0}; });
                  std::string first, second;
                  const int code_first = Save("a.app", {"second"}, &first);
                  const int code_second = Save("b.app", {"new"}, &second);
                  return Unless("taken over", taken_over, 0) + Unless("code", code_first, 0) +
                         Unless("name", first, "a_0002.app") + Unless("code", code_second, 0) +
                         Unless("name", second, "b.app");
                },
                dir.c_str()),
            "");
  chmod(drop.c_str(), 0700);
  EXPECT_EQ(Entries(drop), (std::vector<std::string>{"a.app", "a_0002.app", "b.app"}));
  EXPECT_EQ(Read(drop + "/a.app"), "an earlier application");
  EXPECT_EQ(Read(drop + "/a_0002.app"), "second\r\n");
  struct stat s {};
  ASSERT_EQ(stat((drop + "/b.app").c_str(), &s), 0);
  EXPECT_EQ(s.st_mode & 07777, 0640u);
}

}  // namespace
