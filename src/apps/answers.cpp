/*
 * Defines the one shared answer array that the application file writer reads by slot.
 */
#include "apps/answers.h"

std::array<ShortString, kAnswerSlots> Answers;
