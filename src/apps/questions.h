// The question tables of the three application forms: each question's prompt, the slot of
// `Answers` its answer goes into, the character class of its field and the field's width (also
// its maximum length). The four reason lines that every form ends with are the same in all three.
#pragma once

#include <array>
#include <span>
#include <string_view>

#include "apps/answers.h"
#include "apps/menu_screen.h"
#include "display/screen.h"

struct Question {
  std::string_view prompt;  // ends in " - "; the field starts right after it
  int slot;
  Byte input_class;
  Byte width;
};

inline constexpr std::array<Question, 10> ArtistQuestions = {{
    {"handle - ", 0, 1, 29},
    {"real name - ", 1, 1, 26},
    {"age - ", 2, 3, 2},
    {"birthdate - ", 3, 4, 8},
    {"two letter abbrev. - ", 4, 1, 2},
    {"home phone number - ", 5, 4, 12},
    {"data phone number - ", 6, 4, 12},
    {"years bbs'ing - ", 7, 3, 3},
    {"years drawing - ", 8, 3, 3},
    {"type of art - ", 9, 1, 24},
}};

// The coder form asks the artist's questions, except the last two.
constexpr std::array<Question, 10> CoderForm() {
  std::array<Question, 10> questions = ArtistQuestions;
  questions[8] = {"years coding - ", 8, 3, 3};
  questions[9] = {"languages - ", 9, 1, 26};
  return questions;
}
inline constexpr std::array<Question, 10> CoderQuestions = CoderForm();

inline constexpr std::array<Question, 6> DistroQuestions = {{
    {"bbs name - ", 0, 1, 27},
    {"sysop - ", 1, 1, 30},
    {"sysop's real name - ", 2, 1, 18},
    {"sysop's age - ", 3, 3, 2},
    {"sysop's phone number - ", 4, 4, 12},
    {"bbs number - ", 5, 4, 12},
}};

// The questions of one application, in the order they are asked.
constexpr std::span<const Question> FormQuestions(ApplicationKind kind) {
  switch (kind) {
    case kArtist:
      return ArtistQuestions;
    case kCoder:
      return CoderQuestions;
    case kDistro:
      break;
  }
  return DistroQuestions;
}

// The reason lines: four free-text fields in rows 19 to 22, each after a "-" in column 25,
// answering the heading in row 17; slots 10 to 13.
inline constexpr int kReasonLines = 4;
inline constexpr int kFirstReasonRow = 19;
inline constexpr int kFirstReasonSlot = 10;
inline constexpr Byte kReasonClass = 1;
inline constexpr Byte kReasonWidth = 37;

// No field or answered line may pass the window's right edge.
constexpr bool FitsTheWindow(std::span<const Question> questions) {
  for (const Question& q : questions)
    if (q.prompt.size() + q.width > static_cast<std::size_t>(kWindowWidth)) return false;
  return true;
}
static_assert(FitsTheWindow(ArtistQuestions) && FitsTheWindow(CoderQuestions) &&
              FitsTheWindow(DistroQuestions));
static_assert(1 + kReasonWidth == kWindowWidth);
