// The applications as text for a reviewer, a spreadsheet or a script: the time received, a JSON
// array of objects, CSV rows (RFC 4180) with every cell a spreadsheet would run as a formula
// defused, and list's lines.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "inbox/application_reader.h"

// The time in local time: "2027-01-04 21:05" and "2027-01-04T21:05:09+01:00".
std::string ReceivedMinute(std::int64_t seconds);
std::string ReceivedIso8601(std::int64_t seconds);

// `text` (UTF-8) as a JSON string, quotes included, every control character escaped.
void AppendJsonString(std::string& out, std::string_view text);
// One application as a JSON object on one line: file, kind, partial, received, answers (keyed by
// the file's labels, in its order), why (the four reason lines).
void AppendJsonObject(std::string& out, const InboxApplication& app);
// The applications as one JSON array, an object a line.
void AppendJsonArray(std::string& out, std::span<const InboxApplication> applications);

// `text` (UTF-8) as one CSV cell: a cell that begins with '=', '+', '-', '@', a tab or a
// carriage return gets a leading "'" (a spreadsheet would take it for a formula), and a cell
// that holds a comma, a quote, a carriage return or a line feed is quoted, its quotes doubled.
void AppendCsvCell(std::string& out, std::string_view text);
// The header row: file, kind, partial, received, the labels of the three kinds in the files'
// order (each once), why 1 to why 4; every row ends with 13, 10.
void AppendCsvHeader(std::string& out);
// One application's row under that header, empty where its kind has no such label.
void AppendCsvRow(std::string& out, const InboxApplication& app);
