// The software drawing entries of the services table, written in whenever the host
// draws in software (start-up, a failed or stopped OpenGL back-end, a restart).
#pragma once
#include "quola/core.h"

void InstallSoftwareServices();

// The float draw variants and the centred draw, services of the software entries.
extern "C" {
void DrawBitmapF(Bitmap* bitmap, float x, float y);
void DrawBitmapRegionF(Bitmap* bitmap, float x, float y, float sx0, float sy0, float sx1, float sy1);
void DrawBitmapCentered(Bitmap* bitmap, float x, float y);
}
