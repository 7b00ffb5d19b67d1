// The four slides along row 19 and the texts their frames write, taken from the item texts and
// the lengths in animation_tables.h.
#include "apps/slides.h"

#include <cstddef>

#include "apps/animation_tables.h"
#include "apps/menu_items.h"
#include "display/console.h"

namespace {

std::size_t Index(ApplicationKind item) { return static_cast<std::size_t>(item - 1); }

// The frames, two columns apart, from column `from` to column `to`: an index into a slide's
// lengths.
std::size_t FramesBetween(int from, int to) { return static_cast<std::size_t>((to - from) / 2); }

// The text of a leaving frame whose first character stands at `column`: the full text, or from
// column 59 (61 in an erasing slide) its cut text.
void WriteLeavingText(ApplicationKind item, int column, bool erasing) {
  const int first_cut = erasing ? kFirstErasingCutColumn : kFirstPlainCutColumn;
  if (column < first_cut)
    WriteText(ItemText(item));
  else if (erasing)
    WriteItemPrefix(item, kErasingCutLengths[Index(item)][FramesBetween(first_cut, column)]);
  else
    WriteItemPrefix(item, kPlainCutLengths[Index(item)][FramesBetween(first_cut, column)]);
}

// The text of an entering frame whose first character stands at `column`.
void WriteEnteringText(ApplicationKind item, int column) {
  if (column >= kLastEnteringCutColumn) {
    WriteItemPrefix(item,
                    kEnteringLengths[Index(item)][FramesBetween(column, kFirstEnteringColumn)]);
  } else if (item == kCoder && column == kCoderShiftedColumn) {
    WriteText(kCoderShiftedText);
  } else {
    WriteText(ItemText(item));
  }
}

}  // namespace

std::string_view ItemText(ApplicationKind item) { return MenuItems[Index(item)]; }

void WriteItemPrefix(ApplicationKind item, int length) {
  if (length == 1)
    WriteChar(static_cast<Byte>(ItemText(item)[0]));
  else
    WriteText(ItemText(item).substr(0, static_cast<std::size_t>(length)));
}

void PlainSlide(ApplicationKind item, int from) {
  for (int x = from + 2; x <= kLastLeavingColumn; x += 2) {
    SetCursor(x, kLaneRow);
    Delay(kFrameWait);
    WriteLeavingText(item, x, false);
  }
}

void ErasingSlide(ApplicationKind item, int from, int background) {
  for (int p = from; p + 2 <= kLastLeavingColumn; p += 2) {
    SetBackground(kNormalBackground);
    SetCursor(p, kLaneRow);
    WriteText(kBlankRow.substr(0, 2));
    Delay(kFrameWait);
    SetBackground(background);
    WriteLeavingText(item, p + 2, true);
  }
}

void ClosingErase() {
  SetBackground(kNormalBackground);
  SetCursor(kLastLeavingColumn, kLaneRow);
  WriteText(kBlankRow.substr(0, 2));
}

void PlainSlideIn(ApplicationKind item) {
  for (int x = kFirstEnteringColumn; x >= kMenuItemColumn; x -= 2) {
    SetCursor(x, kLaneRow);
    Delay(kFrameWait);
    WriteEnteringText(item, x);
  }
}

void ErasingSlideIn(ApplicationKind item) {
  for (int x = kFirstEnteringColumn; x >= kMenuItemColumn; x -= 2) {
    SetCursor(x, kLaneRow);
    Delay(kFrameWait);
    SetBackground(kHighlightBackground);
    WriteEnteringText(item, x);
    // Once the frame before was the full text, it ended two columns further right, in red.
    if (x + 2 < kLastEnteringCutColumn) {
      SetBackground(kNormalBackground);
      WriteText(kBlankRow.substr(0, 2));
    }
  }
}
