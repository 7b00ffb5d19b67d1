// The watcher's state file: what it keeps across a restart (a name with its file's identity, a
// name forgotten), a line cut short by a crash never counted, the rewrite at start keeping only
// what is asked, its modes, and a second watcher on it refused.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "inbox/state_file.h"
#include "temporary_directory.h"

namespace {

// Each test gets its own temporary directory. The state path lies in a subfolder that does not
// exist yet, so a test that does not create "new" itself also checks that opening the state file
// makes the folder.
class StateFileTest : public testing::Test {
 protected:
  void TearDown() override { std::filesystem::remove_all(directory_); }

  std::string Read() const {
    std::ifstream in(path_);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  std::filesystem::path directory_ = MakeTemporaryDirectory("state-file");
  // Built from directory_, so it must stay declared after it: members are initialised in
  // declaration order.
  std::string path_ = (directory_ / "new" / "state").string();
};

TEST_F(StateFileTest, KeepsWhatWasAnnouncedAcrossARestart) {
  std::string error;
  {
    // The inner scope destroys this object before the same path is opened again; while it lived,
    // the second Open would be refused.
    StateFile state;
    ASSERT_TRUE(state.Open(path_, error)) << error;
    ASSERT_TRUE(state.Record("pg-art.app", "1:2:3.4", error)) << error;
    ASSERT_TRUE(state.Record("distro.app", "1:5:6.7", error)) << error;
    ASSERT_TRUE(state.Forget("distro.app", error)) << error;
  }
  StateFile state;
  ASSERT_TRUE(state.Open(path_, error)) << error;
  EXPECT_TRUE(state.Announced("pg-art.app", "1:2:3.4"));
  // Another file given the same name is new.
  EXPECT_FALSE(state.Announced("pg-art.app", "1:9:3.4"));
  // The identity is the one recorded, so only the Forget can make this false.
  EXPECT_FALSE(state.Announced("distro.app", "1:5:6.7"));
  struct stat file, folder;
  ASSERT_EQ(stat(path_.c_str(), &file), 0);
  ASSERT_EQ(stat((directory_ / "new").c_str(), &folder), 0);
  EXPECT_EQ(file.st_mode & 0777, 0600u);
  EXPECT_EQ(folder.st_mode & 0777, 0700u);
}

TEST_F(StateFileTest, ALineCutShortByACrashNeverCounted) {
  std::filesystem::create_directory(directory_ / "new");
  // The temporary stream closes at the end of the statement, so the bytes are in the file before
  // Open reads it. The second line has no newline, which marks it as cut short.
  std::ofstream(path_) << "1:2:3.4 pg-art.app\n1:5:6.7 dist";
  StateFile state;
  std::string error;
  ASSERT_TRUE(state.Open(path_, error)) << error;
  EXPECT_TRUE(state.Announced("pg-art.app", "1:2:3.4"));
  // Asks for the very fragment that a reader ignoring the missing newline would have stored.
  EXPECT_FALSE(state.Announced("dist", "1:5:6.7"));
}

TEST_F(StateFileTest, TheRewriteAtStartKeepsOnlyWhatIsAsked) {
  StateFile state;
  std::string error;
  ASSERT_TRUE(state.Open(path_, error)) << error;
  ASSERT_TRUE(state.Record("gone-art.app", "1:1:1.1", error)) << error;
  ASSERT_TRUE(state.Record("here-art.app", "1:2:2.2", error)) << error;
  ASSERT_TRUE(state.Keep(
      [](const std::string& name, const std::string&) { return name == "here-art.app"; }, error))
      << error;
  EXPECT_EQ(Read(), "1:2:2.2 here-art.app\n");
  // A record after the rewrite must land in the file now at path_, behind the kept line.
  ASSERT_TRUE(state.Record("next-art.app", "1:3:3.3", error)) << error;
  EXPECT_EQ(Read(), "1:2:2.2 here-art.app\n1:3:3.3 next-art.app\n");
  EXPECT_FALSE(std::filesystem::exists(path_ + ".new"));
}

TEST_F(StateFileTest, ASecondWatcherOnTheSameFileIsRefused) {
  // Both objects live in one process, so a lock held per process, such as a POSIX fcntl record
  // lock, would not refuse the second.
  StateFile first, second;
  std::string error;
  ASSERT_TRUE(first.Open(path_, error)) << error;
  EXPECT_FALSE(second.Open(path_, error));
  EXPECT_EQ(error, path_ + ": another watch is using this state file");
}

TEST_F(StateFileTest, TheDefaultPathIsUnderXdgStateHomeNamedForTheDirectory) {
  std::filesystem::create_directory(directory_ / "inbox");
  setenv("XDG_STATE_HOME", "/state/home", 1);
  std::string error;
  const std::string path = DefaultStatePath((directory_ / "inbox").string(), error);
  // Another spelling of the same directory must give the same path.
  const std::string again = DefaultStatePath((directory_ / "inbox" / ".").string(), error);
  unsetenv("XDG_STATE_HOME");
  EXPECT_TRUE(path.starts_with("/state/home/quindle-inbox/inbox-")) << path;
  // The prefix is 32 characters, so the whole path is 48.
  EXPECT_EQ(path.size(), std::string("/state/home/quindle-inbox/inbox-").size() + 16) << path;
  EXPECT_EQ(again, path);
  EXPECT_EQ(DefaultStatePath((directory_ / "missing").string(), error), "");
}

}  // namespace
