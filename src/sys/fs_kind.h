// The kind of a file system entry as a word for messages ("FIFO", "link"...), from the
// POSIX mode bits; used by the POSIX twins only.
#pragma once
#include <sys/stat.h>

inline const char* SysFileKindName(mode_t mode) {
    if (S_ISREG(mode)) return "regular file";
    if (S_ISDIR(mode)) return "directory";
    if (S_ISFIFO(mode)) return "FIFO";
    if (S_ISSOCK(mode)) return "socket";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "device";
    if (S_ISLNK(mode)) return "link";
    return "unknown kind";
}
