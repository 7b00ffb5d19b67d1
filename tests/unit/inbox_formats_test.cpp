// The export formats: CSV cells as RFC 4180 quotes them, with what a spreadsheet would run as a
// formula defused; JSON strings with every control character escaped; the time received with
// its offset.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "inbox/export_formats.h"

namespace {

// The apostrophe stands inside the quotes, so a cell can be both defused and quoted, its inner
// quotes doubled. A tab at the start is defused but needs no quotes; a 13 needs both.
TEST(Csv, CellsAreQuotedAndFormulasDefused) {
  const struct {
    std::string text;
    const char* cell;
  } cases[] = {
      {"plain", "plain"},
      {"", ""},
      {"a, b", "\"a, b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"=HYPERLINK(\"x\")", "\"'=HYPERLINK(\"\"x\"\")\""},
      {"=1+2", "'=1+2"},
      {"+1 555", "'+1 555"},
      {"-3", "'-3"},
      {"@SUM(A1)", "'@SUM(A1)"},
      {"\tx", "'\tx"},
      {"\rx", "\"'\rx\""},
      {"line\nbreak", "\"line\nbreak\""},
      {"a=b", "a=b"},  // only the first character counts
      {"café ☺", "café ☺"},
  };
  for (const auto& c : cases) {
    std::string out;
    AppendCsvCell(out, c.text);
    EXPECT_EQ(out, c.cell) << c.text;
  }
}

// 26 columns: 4 about the file, 8 labels that artist and coder share, 2 of each alone, 6 of the
// distro and 4 reasons.
TEST(Csv, TheHeaderHoldsEveryKindsLabelsOnceThenTheReasons) {
  std::string header;
  AppendCsvHeader(header);
  EXPECT_EQ(header,
            "file,kind,partial,received,handle,real name,age,date of birth,2-letter abbr,"
            "home phone #,data phone #,years bbs'ing,years drawing,kinds of work,years coding,"
            "languages,bbs name,sysop,sysop's real name,age of sysop,sysop's home #,bbs phone #,"
            "why 1,why 2,why 3,why 4\r\n");
}

TEST(Csv, ARowFillsItsKindsColumnsAndLeavesTheOthersEmpty) {
  setenv("TZ", "UTC0", 1);
  tzset();
  InboxApplication app;
  app.file = "inbox/distro.app";
  app.kind = kDistro;
  app.partial = true;
  app.received = 0;
  // The 12 commas below are the empty artist and coder columns; the four distro answers not given
  // here come out empty as well, so the reasons keep their columns.
  app.answers = {{"bbs name", "-x, y"}, {"sysop", "s"}};
  app.why = {"w1", "", "", "w4"};
  std::string row;
  AppendCsvRow(row, app);
  EXPECT_EQ(row, "inbox/distro.app,distro,true,1970-01-01T00:00:00+00:00" + std::string(12, ',') +
                     ",\"'-x, y\",s,,,,,w1,,,w4\r\n");
}

// 7F is escaped like the codes below 20, although JSON itself does not demand it; é stays as
// UTF-8.
TEST(Json, StringsEscapeQuotesBackslashesAndControlCharacters) {
  const struct {
    std::string text;
    const char* json;
  } cases[] = {
      {"plain é", "\"plain é\""},
      {"q\"b\\", "\"q\\\"b\\\\\""},
      {"\x1B[2J\n\x7F", "\"\\u001b[2J\\u000a\\u007f\""},
  };
  for (const auto& c : cases) {
    std::string out;
    AppendJsonString(out, c.text);
    EXPECT_EQ(out, c.json) << c.text;
  }
}

TEST(Json, AnObjectHoldsTheFieldsInTheFilesOrder) {
  setenv("TZ", "UTC0", 1);
  tzset();
  InboxApplication app;
  app.file = "pg-art.app";
  app.kind = kArtist;
  app.received = 86400;
  app.answers = {{"handle", "pixel"}, {"real name", "ann \"a\""}};
  app.why = {"i draw", "", "", ""};
  std::string out;
  AppendJsonObject(out, app);
  EXPECT_EQ(out,
            "{\"file\": \"pg-art.app\", \"kind\": \"artist\", \"partial\": false, \"received\": "
            "\"1970-01-02T00:00:00+00:00\", \"answers\": {\"handle\": \"pixel\", \"real name\": "
            "\"ann \\\"a\\\"\"}, \"why\": [\"i draw\", \"\", \"\", \"\"]}");
  // AppendJsonArray adds to what out holds, so it is emptied first; no applications still give a
  // whole array and a line end.
  out.clear();
  AppendJsonArray(out, {});
  EXPECT_EQ(out, "[]\n");
}

TEST(Received, IsLocalTimeWithItsOffset) {
  // Central European time without a time zone database: +01:00 in winter, +02:00 in summer.
  setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
  tzset();
  // Midnight in UTC would be 1798761600; local time is an hour ahead, so the same clock reading
  // comes 3600 seconds earlier.
  EXPECT_EQ(ReceivedIso8601(1798758000), "2027-01-01T00:00:00+01:00");
  EXPECT_EQ(ReceivedIso8601(1814479200), "2027-07-02T00:00:00+02:00");
  EXPECT_EQ(ReceivedMinute(1798758000 + 65), "2027-01-01 00:01");
  // In a POSIX TZ a positive offset lies west of Greenwich, so 3:30 here means -03:30, and second
  // 0 falls on the evening before.
  setenv("TZ", "<-0330>3:30", 1);  // Newfoundland's offset
  tzset();
  EXPECT_EQ(ReceivedIso8601(0), "1969-12-31T20:30:00-03:30");
  // The zone belongs to the whole process, so the setting is removed for the tests that follow.
  unsetenv("TZ");
  tzset();
}

}  // namespace
