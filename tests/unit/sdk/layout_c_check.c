/* The SDK compiles as plain C, and C sees the same sizes as C++. */
#include "quola/quola.h"

#include <stddef.h>

size_t QuolaCSizeOfCore(void) { return sizeof(CoreInterface); }
size_t QuolaCSizeOfProg(void) { return sizeof(ProgInterface); }
size_t QuolaCSizeOfBitmap(void) { return sizeof(Bitmap); }
size_t QuolaCSizeOfFont(void) { return sizeof(Font); }
size_t QuolaCSizeOfNetHost(void) { return sizeof(NetHost); }
