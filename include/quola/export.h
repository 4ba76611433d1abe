/* QUOLA_EXPORT marks a module's export (QP_GetInterface, U_GetInterface): dllexport on
   Windows, where a DLL with one marked symbol exports that symbol alone, and default
   visibility elsewhere. Every service, callback and export uses the C calling convention
   (__cdecl, the compiler's default for C; on 32-bit Windows do not build with -mrtd or
   /Gz). */
#ifndef QUOLA_EXPORT_H
#define QUOLA_EXPORT_H

#if defined(_WIN32)
#define QUOLA_EXPORT __declspec(dllexport)
#else
#define QUOLA_EXPORT __attribute__((visibility("default")))
#endif

#endif
