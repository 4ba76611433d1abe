/* The whole game-module SDK in one include. */
#ifndef QUOLA_QUOLA_H
#define QUOLA_QUOLA_H
#include "prog.h"
#include "core.h"
#include "bitmap.h"
#include "font.h"
#include "mixr.h"
#include "net.h"
#include "solvane.h"
#include "picture_codec.h"
#include "userfiles.h"
#endif
