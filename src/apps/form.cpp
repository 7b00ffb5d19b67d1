// Placeholder until the forms are written.
#include "apps/form.h"

void RunForm(ApplicationKind) {}
