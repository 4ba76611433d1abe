// Streams whose reads or writes fail, on Windows (which has no custom streams): the
// descriptor is opened in the other direction only, so every read (or write) fails
// with the stream's error flag set and errno set to errnum when the stream is made.
#include <io.h>

#include <cerrno>

#include "sys/fs_faults.h"

FILE* SysFaultyStream(int fd, const char* mode, SysFileFault kind, int errnum) {
    (void)mode;
    FILE* stream = _fdopen(fd, kind == SysFileFault::Read ? "ab" : "rb");
    if (stream == nullptr) {
        _close(fd);
        return nullptr;
    }
    errno = errnum;
    return stream;
}
