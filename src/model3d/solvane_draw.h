// What the 3D library's drawing needs of the OpenGL back-end: whether it runs, and the
// guarded entry-point calls (gl::Name) of its table.
#pragma once
#include "gl/gl_api.h"

// True while the OpenGL back-end runs (its screen context exists). Drawing entries do
// nothing otherwise.
bool SolvaneGlReady();
