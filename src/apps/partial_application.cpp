// The exit procedure that keeps an unfinished application, and tells of one it could not keep.
#include "apps/partial_application.h"

#include <cstdio>
#include <string>

#include "apps/application_file.h"
#include "display/console.h"
#include "display/error_text.h"
#include "display/system_log.h"

namespace {

// The application being answered, 0 when none.
int answering = 0;

int AnswersGiven() {
  int given = 0;
  for (const ShortString& answer : Answers) given += answer.empty() ? 0 : 1;
  return given;
}

// A partial application that could not be saved is not lost without a word: one line in the
// system's log for the operator (the error and how many answers, never what they were), then
// the program ends as a failed save does, the report and the text on the terminal if there
// still is one.
void KeepWhatWasAnswered() {
  const auto kind = static_cast<ApplicationKind>(answering);
  const int given = answering != 0 ? AnswersGiven() : 0;
  answering = 0;
  if (given == 0) return;
  const int error = WritePartialApplicationFile(kind);
  if (error == 0) return;
  char line[256];
  std::snprintf(line, sizeof line,
                "a partial application could not be saved in the inbox, %d answer%s lost: "
                "Runtime error %d at WritePartialApplicationFile (%s)",
                given, given == 1 ? "" : "s", error, ErrorText(error).c_str());
  LogToSystem(line);
  PartialApplicationLost(kind, error);
}

}  // namespace

void KeepPartialApplications() { AddExitProcedure(KeepWhatWasAnswered); }

void BeginApplication(ApplicationKind kind) { answering = kind; }

void EndApplication() { answering = 0; }
