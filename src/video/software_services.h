// The software drawing back-end's record and the software drawing entries of the
// services table, written in whenever the host draws in software (start-up, a failed or
// stopped OpenGL back-end, a restart, OpenGL drawing into a plain bitmap's pixels).
#pragma once
#include "base/drawing_backend.h"
#include "quola/core.h"

// The software back-end's record (src/video/software_backend.cpp).
extern DrawingBackend software_backend;

// The record's write_services: the software drawing entries.
void InstallSoftwareServices();

// The float draw variants and the centred draw, services of the software entries.
extern "C" {
void DrawBitmapF(Bitmap* bitmap, float x, float y);
void DrawBitmapRegionF(Bitmap* bitmap, float x, float y, float sx0, float sy0, float sx1, float sy1);
void DrawBitmapCentered(Bitmap* bitmap, float x, float y);
}
