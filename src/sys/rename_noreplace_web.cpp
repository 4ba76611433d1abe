// renameat2 in a browser page: not offered by the page's file system (see the header).
#include "sys/rename_noreplace_web.h"

#include <cerrno>

extern "C" int renameat2(int, const char*, int, const char*, unsigned) {
    errno = ENOSYS;
    return -1;
}
