// In an inbox nothing typed is lost: a session that ends before its application is saved (a
// hang-up, a signal, the idle timeout, Ctrl-Break) leaves what was answered as a partial
// application, kept by an exit procedure on the way out of the program.
#pragma once

#include "apps/answers.h"

// Keeps partial applications from now on (once the console has started).
void KeepPartialApplications();

// The form of `kind` is being answered: its answers are kept if the program ends now.
void BeginApplication(ApplicationKind kind);
// The application is being saved whole: nothing partial is kept any more.
void EndApplication();
