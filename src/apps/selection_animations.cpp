// The selection animations: when an item is chosen, the three menu items leave the question
// window along row 19 before the form starts. The bottom item slides out to the right, the top
// item steps down over the middle one, the middle one steps down and slides out, and the top one
// steps down and slides out last; each keeps its menu colours, so the chosen item stays
// highlighted to the end. Every animation waits 75 times 10 ms and ends with rows 17 to 19 blank
// on black, light red on black current and the cursor at column 12 of row 13.
#include "apps/animation_tables.h"
#include "apps/animations.h"
#include "apps/menu_items.h"
#include "apps/slides.h"
#include "display/console.h"

namespace {

// The animation leaves the cursor out of the way, at column 12 of row 13.
void ParkCursor() { SetCursor(12, 13); }

void ClearItemRow(int row) {
  SetCursor(kMenuItemColumn, row);
  WriteText(kBlankRow.substr(0, kMenuItemLength));
}

// An item steps down onto `row` in `background`, after one wait.
void StepDown(ApplicationKind item, int row, int background) {
  SetBackground(background);
  Delay(kFrameWait);
  SetCursor(kMenuItemColumn, row);
  WriteText(ItemText(item));
}

}  // namespace

void ArtistSelectionAnimation() {
  SetForeground(kItemForeground);
  // The menu left light red on black current; the distro item goes out in it.
  PlainSlide(kDistro, kMenuItemColumn);
  ClearItemRow(kTopItemRow);
  StepDown(kArtist, kMiddleItemRow, kHighlightBackground);
  StepDown(kCoder, kLaneRow, kNormalBackground);
  PlainSlide(kCoder, kMenuItemColumn);
  ClearItemRow(kMiddleItemRow);
  StepDown(kArtist, kLaneRow, kHighlightBackground);
  ErasingSlide(kArtist, kMenuItemColumn, kHighlightBackground);
  ClosingErase();
  ParkCursor();
}

void CoderSelectionAnimation() {
  SetForeground(kItemForeground);
  PlainSlide(kDistro, kMenuItemColumn);
  ClearItemRow(kTopItemRow);
  StepDown(kArtist, kMiddleItemRow, kNormalBackground);
  // The coder item is never drawn at column 31 of row 19: its first frame is at column 33.
  ErasingSlide(kCoder, kMenuItemColumn, kHighlightBackground);
  ClosingErase();
  Delay(kFrameWait);
  ClearItemRow(kMiddleItemRow);
  StepDown(kArtist, kLaneRow, kNormalBackground);
  PlainSlide(kArtist, kMenuItemColumn);
  ParkCursor();
}

void DistroSelectionAnimation() {
  SetForeground(kItemForeground);
  ErasingSlide(kDistro, kMenuItemColumn, kHighlightBackground);
  ClosingErase();
  ClearItemRow(kTopItemRow);
  StepDown(kArtist, kMiddleItemRow, kNormalBackground);
  // The coder item steps down to column 31; the first erasing step blanks columns 33 and 34, so
  // the "a" of "apply" is missing for one wait, and draws it at column 35.
  SetCursor(kMenuItemColumn, kLaneRow);
  Delay(kFrameWait);
  WriteText(ItemText(kCoder));
  ErasingSlide(kCoder, kMenuItemColumn + 2, kNormalBackground);
  ClosingErase();
  Delay(kFrameWait);
  ClearItemRow(kMiddleItemRow);
  StepDown(kArtist, kLaneRow, kNormalBackground);
  PlainSlide(kArtist, kMenuItemColumn);
  ParkCursor();
}
