// QUOLA_PRINTF_CHECK(format_index, first_argument): the compiler checks a printf-style
// call against the printf the engine formats with. Under mingw that is its own C99 printf
// (C++ turns it on), whose archetype the build names gnu_printf: mingw's plain "printf"
// archetype means msvcrt's, which knows no %zu.
#pragma once
#ifndef QUOLA_PRINTF_ARCHETYPE
#define QUOLA_PRINTF_ARCHETYPE printf
#endif
#define QUOLA_PRINTF_CHECK(format_index, first_argument) \
    __attribute__((format(QUOLA_PRINTF_ARCHETYPE, format_index, first_argument)))
