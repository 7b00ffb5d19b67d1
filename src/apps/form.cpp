// The application forms: one procedure over the three question tables. Each question is asked in
// the window's bottom row and answered in place; the answered lines then move up, the newest in
// row 22, at most six of them. After the last question the lines scroll off the top in five
// timed frames, the heading and the four reason lines are asked, the file is saved, and the
// saved name is shown until a key is pressed.
#include "apps/form.h"

#include <span>
#include <string_view>

#include "apps/application_file.h"
#include "apps/partial_application.h"
#include "apps/questions.h"
#include "display/console.h"
#include "getinput/getinput.h"

namespace {

constexpr Byte kFill = ' ';
constexpr unsigned kScrollWait = 25;
constexpr int kWindowLines = 6;  // answered lines the window holds above the prompt row
constexpr int kMessageColumn = 30;

constexpr std::string_view kHeading = "why do you want to join quindle?      ";
static_assert(kHeading.size() == kWindowWidth);

// One field answered in place; a paste while it reads is typed into it.
void AskField(Byte input_class, int width, ShortString& answer) {
  // The key that ended the field; the forms go on to the next field whichever it was.
  Byte terminator_key = 0;
  AcceptPastedText(true);
  GetInput(input_class, kFill, width, width, terminator_key, answer);
  AcceptPastedText(false);
}

void ClearRow(int row) {
  SetCursor(kWindowColumn, row);
  WriteText(kBlankRow);
}

void WriteAnsweredLine(const Question& question, int row) {
  ClearRow(row);
  SetCursor(kWindowColumn, row);
  WriteText(question.prompt);
  WriteText(Answers[question.slot]);
}

// The answered lines of questions first to last (0-based) into rows from `top` on.
void DrawAnsweredLines(std::span<const Question> questions, std::size_t first, std::size_t last,
                       int top) {
  for (std::size_t q = first; q <= last; ++q)
    WriteAnsweredLine(questions[q], top + static_cast<int>(q - first));
}

void AskQuestions(ApplicationKind kind, std::span<const Question> questions) {
  const std::size_t count = questions.size();
  for (std::size_t q = 0; q < count; ++q) {
    const Question& question = questions[q];
    SetCursor(kWindowColumn, kPromptRow);
    WriteText(question.prompt);
    SetForeground(kFieldForeground);
    AskField(question.input_class, question.width, Answers[question.slot]);
    if (kind == kDistro && q + 1 == count) Delay(kScrollWait);
    SetForeground(kFormForeground);
    const std::size_t shown = q + 1 < kWindowLines ? q + 1 : kWindowLines;
    DrawAnsweredLines(questions, q + 1 - shown, q, kPromptRow - static_cast<int>(shown));
    ClearRow(kPromptRow);
  }
}

// The last lines leave the window one row at a time until only the last question's is left, in
// the top row.
void ScrollOff(std::span<const Question> questions) {
  const std::size_t count = questions.size();
  Delay(kScrollWait);
  for (int frame = 1; frame < kWindowLines; ++frame) {
    const auto lines = static_cast<std::size_t>(kWindowLines - frame);
    DrawAnsweredLines(questions, count - lines, count - 1, kWindowTopRow);
    ClearRow(kPromptRow - frame);
    Delay(kScrollWait);
  }
}

void AskReasons() {
  SetCursor(kWindowColumn, kWindowTopRow);
  WriteText(kHeading);
  for (int i = 0; i < kReasonLines; ++i) {
    const int row = kFirstReasonRow + i;
    ShortString& answer = Answers[kFirstReasonSlot + i];
    SetForeground(kFieldForeground);
    SetCursor(kWindowColumn, row);
    WriteChar('-');
    AskField(kReasonClass, kReasonWidth, answer);
    SetCursor(kWindowColumn, row);
    SetForeground(kFormForeground);
    WriteChar('-');
    WriteText(answer);
  }
}

// "app saved as " and the name the file took, from column 30 of the prompt row, and the line
// end. The distro message is one text.
void ShowSavedName(ApplicationKind kind, const ShortString& name) {
  SetCursor(kMessageColumn, kPromptRow);
  SetForeground(kFormForeground);
  ShortString message(std::string_view("app saved as "));
  if (kind == kDistro) {
    for (std::size_t i = 0; i < name.size(); ++i) message.Append(name[i]);
    WriteText(message);
  } else {
    WriteText(message);
    WriteText(name);
  }
  WriteChar(13);
  WriteChar(10);
}

}  // namespace

void RunForm(ApplicationKind kind) {
  const std::span<const Question> questions = FormQuestions(kind);
  BeginApplication(kind);
  SetForeground(kFormForeground);
  AskQuestions(kind, questions);
  ScrollOff(questions);
  AskReasons();
  EndApplication();
  ShowSavedName(kind, WriteApplicationFile(kind));
  ReadKey();
}
