// The three application forms: the questions one by one in the question window, the closing
// scroll, the four reason lines, the saved file and the final key.
#pragma once

#include "apps/answers.h"

void RunForm(ApplicationKind kind);
