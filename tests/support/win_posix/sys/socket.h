/* Test scaffolding: Winsock 2 for the BSD header of this name (see winsock_win.h). */
#include "../winsock_win.h"
