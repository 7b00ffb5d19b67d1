// Text files: create or replace, lines ended by 13, 10, and the failures that end the program
// through the runtime error with the operating system's error number, or 101 for a full disk.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "display/console.h"
#include "display/text_file.h"
#include "memory_backend.h"

namespace {

class TextFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartConsole(backend);
    char pattern[] = "/tmp/quindle-textfile-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  int EndCode(const std::function<void()>& body, std::string* report = nullptr) {
    try {
      body();
    } catch (const ProgramEnded& end) {
      if (report) *report = end.report;
      return end.code;
    }
    return -1;
  }
  MemoryBackend backend;
  std::string dir;
};

TEST_F(TextFileTest, WritesLinesEndedByCarriageReturnLineFeedAndReplacesAFile) {
  const std::string path = dir + "/a.app";
  std::ofstream(path) << "an older and longer file";
  TextFile file;
  CreateTextFile(file, path);
  WriteFileText(file, "one");
  EndFileLine(file);
  WriteFileText(file, "\xDA\xC4");
  EndFileLine(file);
  CloseTextFile(file);
  CheckInOut("test");
  EXPECT_EQ(Read(path), "one\r\n\xDA\xC4\r\n");
}

TEST_F(TextFileTest, AFailedCreateEndsWithTheSystemsErrorNumber) {
  std::string report;
  int code = EndCode(
      [&] {
        TextFile file;
        CreateTextFile(file, dir + "/no/such/dir.app");
        CheckInOut("Create");
      },
      &report);
  EXPECT_EQ(code, ENOENT);
  EXPECT_EQ(report, "Runtime error 2 at Create.");
}

TEST_F(TextFileTest, AFullDiskEndsWith101AtTheNextCheck) {
  const std::string link = dir + "/full.app";
  ASSERT_EQ(symlink("/dev/full", link.c_str()), 0);
  int code = EndCode([&] {
    TextFile file;
    CreateTextFile(file, link);
    CheckInOut("Create");
    WriteFileText(file, "line");
    EndFileLine(file);
    CheckInOut("Write");
  });
  EXPECT_EQ(code, 101);
}

TEST_F(TextFileTest, OperationsAfterAFailureDoNothingUntilTheCheck) {
  TextFile file;
  CreateTextFile(file, dir + "/missing/x");
  WriteFileText(file, "ignored");
  EXPECT_EQ(InOutResult(), ENOENT);
  EXPECT_EQ(EndCode([] { CheckInOut("x"); }), ENOENT);
  EXPECT_EQ(InOutResult(), 0);
}

}  // namespace
