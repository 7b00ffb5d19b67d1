// The return animations: after a form, the four reason lines scroll up out of the question
// window, which is left blank, and the menu items come back one after another from the right
// along row 19. Item 1 slides in and steps up to row 18; item 2 slides in and both step up, item
// 1 to row 17 and item 2 to row 18; item 3 slides in and stays. The chosen item is highlighted
// throughout, so the screen at the end is the menu as DrawMenu draws it for that item.
#include "apps/animation_tables.h"
#include "apps/animations.h"
#include "apps/answers.h"
#include "apps/menu_items.h"
#include "apps/questions.h"
#include "apps/slides.h"
#include "display/console.h"

namespace {

constexpr unsigned kScrollWait = 40;

void BlankWindowRow(int row) {
  SetCursor(kWindowColumn, row);
  WriteText(kBlankRow);
}

// Reason line `line` (1 to 4) on a freshly blanked row, "-" and the answer.
void WriteReasonLine(int line, int row) {
  BlankWindowRow(row);
  SetCursor(kWindowColumn, row);
  WriteChar('-');
  WriteText(Answers[static_cast<std::size_t>(kFirstReasonSlot + line - 1)]);
}

// The reason lines go up one row per wait until the window is blank; they keep the foreground
// the form left current.
void ScrollReasonLinesOut() {
  SetBackground(kNormalBackground);
  for (int row = kWindowTopRow; row <= kWindowBottomRow; ++row) BlankWindowRow(row);
  for (int line = 1; line <= kReasonLines; ++line) WriteReasonLine(line, kWindowTopRow + line);
  for (int step = 1; step <= 5; ++step) {
    Delay(kScrollWait);
    for (int line = step; line <= kReasonLines; ++line)
      WriteReasonLine(line, kWindowTopRow + line - step);
    BlankWindowRow(kWindowTopRow + kReasonLines + 1 - step);
  }
}

// After one wait, `text` in `background` from column 31 of `row`.
void WriteAfterWait(int row, int background, std::string_view text) {
  SetCursor(kMenuItemColumn, row);
  Delay(kFrameWait);
  SetBackground(background);
  WriteText(text);
}

// Item 1 steps up from row 19 to row 18: for one wait it shows on both.
void ArtistItemStepsUp(int background) {
  WriteAfterWait(kMiddleItemRow, background, ItemText(kArtist));
  WriteAfterWait(kLaneRow, kNormalBackground, kBlankRow.substr(0, kMenuItemLength));
}

// An item just come in is drawn once more where it stands, after one wait.
void HoldItem(ApplicationKind item) {
  SetCursor(kMenuItemColumn, kLaneRow);
  Delay(kFrameWait);
  WriteText(ItemText(item));
}

// Row 19 blanked from column 31 after one wait, in the current colours: 22 blanks, or 26
// (columns 31 to 56).
void BlankLaneAfterWait(int blanks) {
  SetCursor(kMenuItemColumn, kLaneRow);
  Delay(kFrameWait);
  WriteText(kBlankRow.substr(0, static_cast<std::size_t>(blanks)));
}

}  // namespace

void ArtistReturnAnimation() {
  ScrollReasonLinesOut();
  SetForeground(kItemForeground);
  ErasingSlideIn(kArtist);
  ArtistItemStepsUp(kHighlightBackground);
  PlainSlideIn(kCoder);
  HoldItem(kCoder);
  WriteAfterWait(kTopItemRow, kHighlightBackground, ItemText(kArtist));
  WriteAfterWait(kMiddleItemRow, kNormalBackground, ItemText(kCoder));
  BlankLaneAfterWait(kMenuItemLength);
  PlainSlideIn(kDistro);
  HoldItem(kDistro);
}

void CoderReturnAnimation() {
  ScrollReasonLinesOut();
  SetForeground(kItemForeground);
  PlainSlideIn(kArtist);
  ArtistItemStepsUp(kNormalBackground);
  ErasingSlideIn(kCoder);
  WriteAfterWait(kTopItemRow, kNormalBackground, ItemText(kArtist));
  WriteAfterWait(kMiddleItemRow, kHighlightBackground, ItemText(kCoder));
  // Back to black for the blanks, and for item 3, which comes in in normal colours.
  WriteAfterWait(kLaneRow, kNormalBackground, kBlankRow.substr(0, kMenuItemLength + 4));
  PlainSlideIn(kDistro);
  HoldItem(kDistro);
}

void DistroReturnAnimation() {
  ScrollReasonLinesOut();
  SetForeground(kItemForeground);
  PlainSlideIn(kArtist);
  ArtistItemStepsUp(kNormalBackground);
  PlainSlideIn(kCoder);
  WriteAfterWait(kTopItemRow, kNormalBackground, ItemText(kArtist));
  WriteAfterWait(kMiddleItemRow, kNormalBackground, ItemText(kCoder));
  BlankLaneAfterWait(kMenuItemLength + 4);
  ErasingSlideIn(kDistro);
  // The animation ends with the highlight colours current, the cursor after the last erase.
  SetBackground(kHighlightBackground);
}
