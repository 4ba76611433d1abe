/* Test scaffolding for the Windows build of the tests: the BSD socket headers the test
   fixtures include (arpa/inet.h, netinet/in.h, sys/socket.h, poll.h) stand for Winsock 2
   there. <windows.h> comes in without the user, GDI and multimedia parts, whose macros
   (LoadBitmap, DrawText, PlaySound) would rename the engine's services. Not part of the
   engine. */
#ifndef QUOLA_TESTS_WINSOCK_WIN_H
#define QUOLA_TESTS_WINSOCK_WIN_H
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOUSER
#define NOUSER
#endif
#ifndef NOGDI
#define NOGDI
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <winsock2.h>
#include <ws2tcpip.h>
#endif
