// What the Windows backend decides as it starts: the message for each place it cannot run in,
// and when the window waits for a key before it closes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/windows_console_start.h"

namespace {

TEST(WindowsConsoleStart, EachPlaceItCannotRunInIsNamedWithWhatToUse) {
  struct Case {
    const char* where;
    ConsoleStart start;
    const char* names;  // a part of the message that tells the cause, "" for no message
  };
  const std::vector<Case> cases = {
      {"a console", {true, false, true, false, true}, ""},
      {"output into a pipe, as into more",
       {true, false, false, true, true},
       "output is not a console"},
      {"output into the tests' pipe to their terminal", {true, false, false, true, true, true}, ""},
      {"mintty: both pipes", {false, true, false, true, true}, "winpty quindle-apply"},
      {"an input pipe, output on a console", {false, true, true, false, true}, "(as in mintty"},
      {"input from NUL or a file", {false, false, true, false, true}, "input is not a console"},
      {"output into a file", {true, false, false, false, true}, "output is not a console"},
      {"the legacy console", {true, false, true, false, false}, "Windows 10 1809 or later"},
      // Output into the tests' pipe does not go through the console's processing.
      {"a legacy console, output into the tests' pipe",
       {true, false, false, true, false, true},
       ""},
      // The harness's word holds only for a pipe.
      {"output into a file, the tests' word given",
       {true, false, false, false, true, true},
       "output is not a console"},
  };
  for (const Case& c : cases) {
    const std::string message(ConsoleRefusal(c.start));
    if (*c.names == '\0') {
      EXPECT_EQ(message, "") << c.where;
      continue;
    }
    EXPECT_NE(message.find(c.names), std::string::npos) << c.where << ": " << message;
    // One line on standard error, in the program's own voice.
    EXPECT_EQ(message.rfind("quindle-apply: ", 0), 0u) << c.where;
    EXPECT_EQ(message.find('\n'), message.size() - 1) << c.where;
  }
  EXPECT_NE(ConsoleRefusal({true, false, true, false, false}).find("Windows Terminal"),
            std::string::npos);
}

TEST(WindowsConsoleStart, OnlyAWindowOfItsOwnWaitsAndOnlyAfterAScreenWorthReading) {
  EXPECT_TRUE(ConsoleIsOwnWindow(1, true));    // a double-click
  EXPECT_FALSE(ConsoleIsOwnWindow(2, true));   // a prompt: the shell shares the console
  EXPECT_FALSE(ConsoleIsOwnWindow(1, false));  // wine from a Unix shell: no Windows parent
  EXPECT_FALSE(ConsoleIsOwnWindow(0, true));   // the console would not say

  struct Case {
    int status;
    bool report;
    bool waits;
  };
  const std::vector<Case> cases = {
      {0, false, true},     // the exit picture
      {101, true, true},    // a failed save: the report and the application's text
      {1, true, true},      // the console cannot be used: the message
      {255, false, false},  // Ctrl-C: the user asked for the end
      {124, false, false},  // the idle timeout: nobody is there
      {129, false, false},  // the window is closing
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WaitsBeforeClosing(true, c.status, c.report), c.waits) << c.status;
    EXPECT_FALSE(WaitsBeforeClosing(false, c.status, c.report)) << c.status;
  }
}

}  // namespace
