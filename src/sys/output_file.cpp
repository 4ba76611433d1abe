// The end of a whole-or-nothing file: every write flushed and checked, the close
// checked, the rename done only then.
#include "sys/output_file.h"

#include <cerrno>

#include "sys/fs.h"

bool SysCommitOutputFile(FILE* file, const char* temp, const char* path, bool written, int& errnum) {
    errnum = 0;
    // Flushed before the close, so that a failed write's reason is read from the stream.
    if (!written || std::fflush(file) != 0) {
        written = false;
        errnum = SysStreamErrno(file);
    }
    if (std::fclose(file) != 0 && written) {
        written = false;
        errnum = errno;
    }
    if (written && !SysReplaceFile(temp, path)) {
        written = false;
        errnum = errno;
    }
    if (!written) std::remove(temp);
    return written;
}
