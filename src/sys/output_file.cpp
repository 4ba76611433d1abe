// The end of a whole-or-nothing file: every write flushed and checked, the close
// checked, the rename done only then.
#include "sys/output_file.h"

#include <cerrno>
#include <cstring>

#include "sys/fs.h"

namespace {

bool Fail(int errnum, const char* otherwise, std::string& reason) {
    reason = errnum != 0 ? std::string(std::strerror(errnum)) : std::string(otherwise);
    return false;
}

}  // namespace

bool SysCommitOutputFile(FILE* file, const char* temp, const char* path, bool written, std::string& reason) {
    bool ok = written;
    // Flushed before the close, so that a failed write's reason is read from the stream.
    if (!ok || std::fflush(file) != 0) ok = Fail(SysStreamErrno(file), "the file could not be written", reason);
    errno = 0;
    if (std::fclose(file) != 0 && ok) ok = Fail(errno, "the file could not be closed", reason);
    if (ok) ok = SysReplaceFile(temp, path, &reason);
    if (!ok) std::remove(temp);
    return ok;
}
