/* Test scaffolding for the Windows build of the tests (forced into every test source
   there by tests/CMakeLists.txt): the few POSIX calls the tests use to set up their
   fixtures, on the C runtime. Tests of FIFOs and links get failing stand-ins and are
   skipped on Windows by name. Not part of the engine. */
#ifndef QUOLA_TESTS_POSIX_SHIMS_WIN_H
#define QUOLA_TESTS_POSIX_SHIMS_WIN_H
#ifdef _WIN32
#include <direct.h>
#include <errno.h>
#include <io.h>
#include <stdlib.h>
#include <string.h>

static inline int setenv(const char* name, const char* value, int overwrite) {
    if (!overwrite && getenv(name)) return 0;
    return _putenv_s(name, value) == 0 ? 0 : -1;
}

static inline int unsetenv(const char* name) { return _putenv_s(name, "") == 0 ? 0 : -1; }

static inline char* mkdtemp(char* pattern) {
    if (_mktemp_s(pattern, strlen(pattern) + 1) != 0) return NULL;
    return _mkdir(pattern) == 0 ? pattern : NULL;
}

/* Windows has no SIGBUS: its Linux number, so that the crash-line table of the shared
   tests compiles; that test is skipped on Windows by name. */
#ifndef SIGBUS
#define SIGBUS 7
#endif

static inline int mkfifo(const char* path, int mode) {
    (void)path;
    (void)mode;
    errno = ENOSYS;
    return -1;
}

static inline int symlink(const char* target, const char* path) {
    (void)target;
    (void)path;
    errno = ENOSYS;
    return -1;
}
#endif
#endif
