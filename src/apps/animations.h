// The animations between the menu and a form: the items slide off along row 19 before the form
// (selection) and come back to their menu places after it (return).
#pragma once

void ArtistSelectionAnimation();
void CoderSelectionAnimation();
void DistroSelectionAnimation();

void ArtistReturnAnimation();
void CoderReturnAnimation();
void DistroReturnAnimation();
