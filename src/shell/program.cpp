// Start-up: the palette kept as found, a fade to black, the title faded in, a pause, then the
// menu picture over it and the menu loop.
#include "shell/program.h"

#include "apps/partial_application.h"
#include "display/console.h"
#include "display/palette_fade.h"
#include "display/text_file.h"
#include "shell/main_menu.h"
#include "shell/pictures.h"

void RunProgram(ConsoleBackend& backend) {
  StartConsole(backend);
  if (InInbox()) KeepPartialApplications();
  SavePalette();
  FadeOut(2);
  CopyToScreen(TitleScreen);
  FadeIn(2);
  Delay(300);
  CopyToScreen(MenuScreen);
  RunMainMenu();
}
