// The process entry point: everything happens in the host's start-up.
#include <cstdio>
#include <cstdlib>

#include "core/startup.h"

int main() {
    const int code = QuolaMain();
    // Returning from the entry point ends the process at once, as on the window's
    // close: the mixer's feeding thread may still run, so no static destructors.
    std::fflush(nullptr);
    std::_Exit(code);
}
