// The exit procedure that keeps an unfinished application.
#include "apps/partial_application.h"

#include "apps/application_file.h"
#include "display/console.h"

namespace {

// The application being answered, 0 when none.
int answering = 0;

bool SomethingAnswered() {
  for (const ShortString& answer : Answers)
    if (!answer.empty()) return true;
  return false;
}

void KeepWhatWasAnswered() {
  if (answering != 0 && SomethingAnswered())
    WritePartialApplicationFile(static_cast<ApplicationKind>(answering));
  answering = 0;
}

}  // namespace

void KeepPartialApplications() { AddExitProcedure(KeepWhatWasAnswered); }

void BeginApplication(ApplicationKind kind) { answering = kind; }

void EndApplication() { answering = 0; }
