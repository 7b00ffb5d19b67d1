// The forms in an inbox: each finished application takes the next free name and the message
// shows that name; a session that ends before its application is saved leaves what was answered
// (the field being typed in included) as a partial application, whichever way it ends, and
// nothing when nothing was typed or the application was saved whole.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "apps/answers.h"
#include "apps/application_file.h"
#include "apps/form.h"
#include "apps/partial_application.h"
#include "display/console.h"
#include "display/system_log.h"
#include "display/text_file.h"
#include "memory_backend.h"
#include "temporary_directory.h"

namespace {

constexpr std::int64_t kFieldGap = 1000;

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class InboxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = MakeTemporaryDirectory("quindle-inbox").string();
    Restart();
  }
  void TearDown() override {
    UseCurrentDirectory();
    std::filesystem::remove_all(dir);
  }
  // A new program run: a new console in the inbox, the answers empty.
  void Restart(bool inbox = true) {
    backend = std::make_unique<MemoryBackend>();
    for (ShortString& answer : Answers) answer.Clear();
    UseCurrentDirectory();
    int error = 0;
    if (inbox) {
      ASSERT_TRUE(UseInbox(dir, error)) << error;
    }
    StartConsole(*backend);
    if (inbox) KeepPartialApplications();
    SetCursor(1, 25);
  }
  // Scripts fields, each ended by Enter a second after the one before; returns the time of the
  // last Enter.
  std::int64_t Type(const std::vector<std::string>& fields, std::int64_t at = 0) {
    for (const auto& field : fields) {
      at += kFieldGap;
      backend->AddText(field, at);
      backend->AddKeys({13}, at);
    }
    return at;
  }
  // Runs the form; returns how the program ended, -1 when the form returned.
  int Run(ApplicationKind kind) {
    try {
      RunForm(kind);
    } catch (const ProgramEnded& end) {
      return end.code;
    }
    return -1;
  }
  std::vector<std::string> Files() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // The message row's text from column 30.
  std::string Message() {
    std::string text = RowText(ScreenCells(), 23, 30, 62);
    return text.erase(text.find_last_not_of(' ') + 1);
  }
  std::unique_ptr<MemoryBackend> backend;
  std::string dir;
};

TEST_F(InboxTest, EachApplicationTakesTheNextFreeNameAndTheMessageShowsIt) {
  struct Case {
    ApplicationKind kind;
    std::vector<std::string> fields;
    const char* message;
  } cases[] = {
      {kDistro, std::vector<std::string>(10, "d"), "app saved as distro.app"},
      {kDistro, std::vector<std::string>(10, "e"), "app saved as distro_0002.app"},
      {kArtist,
       {"h", "n", "1", "2", "zz", "", "", "", "", "", "", "", "", ""},
       "app saved as zz-art.app"},
      {kArtist,
       {"i", "n", "1", "2", "zz", "", "", "", "", "", "", "", "", ""},
       "app saved as zz-art_0002.app"},
      {kCoder,
       {"c", "n", "1", "2", "zz", "", "", "", "", "", "", "", "", ""},
       "app saved as zz-coder.app"},
  };
  for (const auto& c : cases) {
    Restart();
    backend->AddKeys({'x'}, Type(c.fields) + kFieldGap);
    EXPECT_EQ(Run(c.kind), -1);
    EXPECT_EQ(Message(), c.message);
  }
  EXPECT_EQ(Files(), (std::vector<std::string>{"distro.app", "distro_0002.app", "zz-art.app",
                                               "zz-art_0002.app", "zz-coder.app"}));
  EXPECT_EQ(Read(dir + "/distro_0002.app").substr(32, 28), "\xB3 bbs name ............. e\r\n");
}

// In an inbox a name never begins with '-' or a blank, which commands would take for an option
// or lose: '_' stands there instead, as for a '.'; outside one the name is as it always was.
TEST_F(InboxTest, NoNameBeginsWithADashOrABlank) {
  struct Case {
    ApplicationKind kind;
    const char* abbreviation;
    const char* message;
  } cases[] = {
      {kArtist, "", "app saved as _art.app"},     {kCoder, "", "app saved as _coder.app"},
      {kArtist, "-x", "app saved as _x-art.app"}, {kCoder, " y", "app saved as _y-coder.app"},
      {kArtist, "x-", "app saved as x--art.app"},
  };
  for (const auto& c : cases) {
    Restart();
    backend->AddKeys(
        {'x'},
        Type({"h", "n", "1", "2", c.abbreviation, "", "", "", "", "", "", "", "", ""}) + kFieldGap);
    EXPECT_EQ(Run(c.kind), -1) << c.abbreviation;
    EXPECT_EQ(Message(), c.message) << c.abbreviation;
  }
  Restart();
  backend->AddSessionEnd(129, Type({"h", "n", "1", "2", ""}) + 10);
  EXPECT_EQ(Run(kArtist), 129);
  EXPECT_EQ(Files(), (std::vector<std::string>{"_art-partial.app", "_art.app", "_coder.app",
                                               "_x-art.app", "_y-coder.app", "x--art.app"}));

  Restart(false);  // outside an inbox
  std::filesystem::current_path(dir);
  backend->AddKeys({'x'},
                   Type({"h", "n", "1", "2", "", "", "", "", "", "", "", "", "", ""}) + kFieldGap);
  EXPECT_EQ(Run(kArtist), -1);
  std::filesystem::current_path("/");
  EXPECT_EQ(Message(), "app saved as -art.app");
}

TEST_F(InboxTest, ASessionEndedEarlyLeavesWhatWasAnswered) {
  struct Case {
    const char* way;
    std::function<void(MemoryBackend&, std::int64_t)> end;
    int code;
  } cases[] = {
      {"a hang-up", [](MemoryBackend& b, std::int64_t at) { b.AddSessionEnd(129, at); }, 129},
      {"SIGTERM", [](MemoryBackend& b, std::int64_t at) { b.AddSessionEnd(143, at); }, 143},
      {"the idle time", [](MemoryBackend& b, std::int64_t at) { b.AddSessionEnd(124, at); }, 124},
      {"Ctrl-Break", [](MemoryBackend& b, std::int64_t at) { b.AddBreak(at); }, 255},
  };
  for (const auto& c : cases) {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directory(dir);
    Restart();
    const std::int64_t at = Type({"ghost", "ann", "17", "01-02-79", "pg"});
    backend->AddText("555-01", at + 10);  // the field being typed in when the session ends
    c.end(*backend, at + 20);
    EXPECT_EQ(Run(kArtist), c.code) << c.way;
    ASSERT_EQ(Files(), std::vector<std::string>{"pg-art-partial.app"}) << c.way;
    const std::string text = Read(dir + "/pg-art-partial.app");
    EXPECT_EQ(text.size(), 351u + 5 + 3 + 2 + 8 + 2 + 6) << c.way;
    EXPECT_NE(text.find("\xB3 handle ........... ghost\r\n"), std::string::npos) << c.way;
    EXPECT_NE(text.find("\xB3 home phone # ..... 555-01\r\n"), std::string::npos) << c.way;
    EXPECT_NE(text.find("\xB3 data phone # ..... \r\n"), std::string::npos) << c.way;
  }
}

std::vector<std::string> logged;
void Log(std::string_view line) { logged.emplace_back(line); }

// A partial application that cannot be saved (here the inbox is gone) is not lost silently: the
// program ends as a failed save does, the report with the text, whichever way the session ended,
// and the system's log gets one line with the error and the number of answers, not the answers.
TEST_F(InboxTest, APartialThatCannotBeSavedIsReportedAndLogged) {
  SetSystemLogHook(Log);
  for (const bool hang_up : {true, false}) {
    Restart();
    logged.clear();
    const std::int64_t at = Type({"ghost", "ann"});
    backend->AddText("1", at + 10);  // the field being typed in counts as an answer
    if (hang_up)
      backend->AddSessionEnd(129, at + 20);
    else
      backend->AddBreak(at + 20);
    std::filesystem::remove_all(dir);
    try {
      RunForm(kArtist);
      ADD_FAILURE() << "the form returned";
    } catch (const ProgramEnded& end) {
      EXPECT_EQ(end.code, 2) << hang_up;
      EXPECT_EQ(end.report, "Runtime error 2 at WritePartialApplicationFile.") << hang_up;
      EXPECT_NE(end.appendix.find("\xB3 real name ........ ann\r\n"), std::string::npos);
      EXPECT_NE(end.appendix.find("\xB3 age .............. 1\r\n"), std::string::npos);
    }
    ASSERT_EQ(logged.size(), 1u) << hang_up;
    EXPECT_EQ(logged[0],
              "a partial application could not be saved in the inbox, 3 answers lost: Runtime "
              "error 2 at WritePartialApplicationFile (No such file or directory)");
    std::filesystem::create_directory(dir);
  }
  SetSystemLogHook(nullptr);
}

TEST_F(InboxTest, PartialApplicationsNeverReplaceOneAnother) {
  for (const char* handle : {"one", "two"}) {
    Restart();
    backend->AddSessionEnd(129, Type({handle}) + 10);
    EXPECT_EQ(Run(kDistro), 129);
  }
  EXPECT_EQ(Files(), (std::vector<std::string>{"distro-partial.app", "distro-partial_0002.app"}));
  EXPECT_NE(Read(dir + "/distro-partial_0002.app").find("bbs name ............. two\r\n"),
            std::string::npos);
}

TEST_F(InboxTest, NothingPartialIsLeftWhenNothingWasTypedOrTheApplicationWasSaved) {
  backend->AddSessionEnd(129, 500);
  EXPECT_EQ(Run(kCoder), 129);
  EXPECT_TRUE(Files().empty());

  Restart();
  backend->AddSessionEnd(129, Type(std::vector<std::string>(10, "d")) + 10);
  EXPECT_EQ(Run(kDistro), 129);  // at the key the saved message waits for
  EXPECT_EQ(Files(), std::vector<std::string>{"distro.app"});

  Restart(false);  // outside an inbox
  std::filesystem::current_path(dir);
  backend->AddSessionEnd(143, Type({"typed"}) + 10);
  EXPECT_EQ(Run(kArtist), 143);
  std::filesystem::current_path("/");
  EXPECT_EQ(Files(), std::vector<std::string>{"distro.app"});
}

#ifndef _WIN32
// A save killed at any step, between its last write and the rename included: the next start on
// the inbox gives what it left the application's own free name when it is whole, the partial
// name (with the abbreviation once its line is there) when it is cut, and removes an empty one.
TEST_F(InboxTest, WhatAKilledSaveLeftIsTakenOverByTheNextStart) {
  const std::vector<std::string> answers = {"handle", "name", "17", "01-02-79", ".x", "555",
                                            "556",    "3",    "4",  "ansi",     "why"};
  auto answer = [&] {
    for (std::size_t i = 0; i < answers.size(); ++i) Answers[i].Assign(answers[i]);
  };
  // The whole text, from a save that is not killed, in a directory of its own.
  const std::string whole_dir = MakeTemporaryDirectory("quindle-whole").string();
  UseCurrentDirectory();
  int error = 0;
  ASSERT_TRUE(UseInbox(whole_dir, error));
  answer();
  WriteApplicationFile(kArtist);
  const std::string whole = Read(whole_dir + "/_x-art.app");
  std::filesystem::remove_all(whole_dir);
  struct Case {
    const char* step;
    int count;         // killed at the count-th step of that name
    std::size_t kept;  // how much of the text is left
  } cases[] = {
      {"create", 1, 0},                            // nothing written: removed
      {"write", 2, whole.find("\r\n") + 2},        // the first line
      {"write", 11, whole.find("\r\n\xB3 home")},  // the abbreviation's line, no line end
      {"flush", 1, whole.size()},                  // all of it, before the rename
      {"close", 1, whole.size()},
  };
  static const char* kill_step;
  static int kill_count;
  for (const auto& c : cases) {
    kill_step = c.step;
    kill_count = c.count;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      Restart();
      answer();
      SetSaveStepHook([](std::string_view step) {
        if (step == kill_step && --kill_count == 0) raise(SIGKILL);
      });
      WriteApplicationFile(kArtist);
      _exit(1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << c.step << " " << c.count;
  }
  Restart();
  EXPECT_EQ(TakeOverLeftApplications(), 4);
  EXPECT_EQ(Files(), (std::vector<std::string>{"_art-partial.app", "_x-art-partial.app",
                                               "_x-art.app", "_x-art_0002.app"}));
  EXPECT_EQ(Read(dir + "/_art-partial.app"), whole.substr(0, cases[1].kept));
  EXPECT_EQ(Read(dir + "/_x-art-partial.app"), whole.substr(0, cases[2].kept));
  EXPECT_EQ(Read(dir + "/_x-art.app"), whole);
  EXPECT_EQ(Read(dir + "/_x-art_0002.app"), whole);
}

#endif

// A left file's name from what it holds, for each layout; none for what is no application.
TEST(LeftApplicationName, ComesFromTheLayoutAndTheAbbreviationInTheFile) {
  for (ShortString& answer : Answers) answer.Clear();
  Answers[kAbbreviationSlot].Assign("zz");
  Answers[0].Assign("d");
  struct Case {
    ApplicationKind kind;
    const char* whole_name;
    const char* cut_name;
  } cases[] = {{kArtist, "zz-art.app", "zz-art-partial.app"},
               {kCoder, "zz-coder.app", "zz-coder-partial.app"},
               {kDistro, "distro.app", "distro-partial.app"}};
  const std::string dir = MakeTemporaryDirectory("quindle-left").string();
  for (const auto& c : cases) {
    UseCurrentDirectory();
    int error = 0;
    ASSERT_TRUE(UseInbox(dir, error));
    MemoryBackend backend;
    StartConsole(backend);
    const std::string name = std::string(WriteApplicationFile(c.kind).view());
    const std::string text = Read(dir + "/" + name);
    char left[64];
    std::size_t length = LeftApplicationName(text, left, sizeof left);
    EXPECT_EQ(std::string(left, length), c.whole_name);
    length = LeftApplicationName(text.substr(0, text.size() - 3), left, sizeof left);
    EXPECT_EQ(std::string(left, length), c.cut_name);
    length = LeftApplicationName(text + "more", left, sizeof left);
    EXPECT_EQ(std::string(left, length), c.cut_name) << "more than the layout is no whole one";
  }
  UseCurrentDirectory();
  std::filesystem::remove_all(dir);
  char left[64];
  for (const char* text : {"x", "\xDA\xC4\xC4", "\r\n"})
    EXPECT_EQ(LeftApplicationName(text, left, sizeof left), 0u) << text;
}

}  // namespace
