// Placeholder until the return animations are written.
#include "apps/animations.h"

void ArtistReturnAnimation() {}
void CoderReturnAnimation() {}
void DistroReturnAnimation() {}
