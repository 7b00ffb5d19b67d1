// The three full-screen pictures that are part of the program: the title, the menu backdrop
// (the same picture without the title's Escape hint) and the exit picture.
#pragma once

#include "display/screen_image.h"

extern const ScreenImage TitleScreen;
extern const ScreenImage MenuScreen;
extern const ScreenImage ExitScreen;
