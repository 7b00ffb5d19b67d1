// The menu loop. Every byte that ReadKey yields is dispatched by itself: an extended key gives 0
// first, which only redraws, and its scan code on the next pass, so the Up and Down arrows (72,
// 80) move the highlight just as the characters 8 and 2 and the capitals H and P do.
#include "shell/main_menu.h"

#include "apps/animations.h"
#include "apps/form.h"
#include "apps/menu_items.h"
#include "apps/menu_screen.h"
#include "display/console.h"
#include "display/dos_keys.h"
#include "display/palette_fade.h"
#include "shell/pictures.h"

namespace {

void RunItem(ApplicationKind item) {
  switch (item) {
    case kArtist:
      ArtistSelectionAnimation();
      RunForm(kArtist);
      ArtistReturnAnimation();
      break;
    case kCoder:
      CoderSelectionAnimation();
      RunForm(kCoder);
      CoderReturnAnimation();
      break;
    case kDistro:
      DistroSelectionAnimation();
      RunForm(kDistro);
      DistroReturnAnimation();
      break;
  }
}

ApplicationKind Above(ApplicationKind item) {
  return item == kArtist ? kDistro : static_cast<ApplicationKind>(item - 1);
}

ApplicationKind Below(ApplicationKind item) {
  return item == kDistro ? kArtist : static_cast<ApplicationKind>(item + 1);
}

// Fade out, the exit picture, the cursor on the start of its credits line, fade in, and the end
// with exit code 0; the picture stays on the screen.
[[noreturn]] void RunExitSequence() {
  FadeOut(2);
  CopyToScreen(ExitScreen);
  SetCursor(1, 22);
  FadeIn(2);
  ExitProgram(0);
}

}  // namespace

void DrawMenu(ApplicationKind item) {
  for (int i = 0; i < 3; ++i) {
    SetCursor(kMenuItemColumn, kMenuItemFirstRow + i);
    if (i == 0) SetForeground(kItemForeground);
    SetBackground(item == i + 1 ? kHighlightBackground : kNormalBackground);
    WriteText(MenuItems[static_cast<std::size_t>(i)]);
  }
}

void RunMainMenu() {
  ApplicationKind item = kArtist;
  for (;;) {
    for (ShortString& answer : Answers) answer.Clear();
    DrawMenu(item);
    switch (ReadKey()) {
      case dos_keys::kEnter:
        RunItem(item);
        break;
      case '8':
      case dos_keys::ScanCode(dos_keys::Key::kUp, 0):
        item = Above(item);
        break;
      case '2':
      case dos_keys::ScanCode(dos_keys::Key::kDown, 0):
        item = Below(item);
        break;
      case dos_keys::kEscape:
        RunExitSequence();
      default:
        break;
    }
  }
}
