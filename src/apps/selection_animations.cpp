// Placeholder until the selection animations are written.
#include "apps/animations.h"

void ArtistSelectionAnimation() {}
void CoderSelectionAnimation() {}
void DistroSelectionAnimation() {}
