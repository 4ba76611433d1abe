// Reading a whole outside file after the refusals of SysOpenInputFile.
#include <cstring>

#include "sys/fs.h"

bool SysReadInputFile(const char* path, int64_t size_limit, std::vector<unsigned char>& bytes, std::string* reason) {
    bytes.clear();
    int64_t size = 0;
    FILE* stream = SysOpenInputFile(path, "rb", size_limit, &size, reason);
    if (stream == nullptr) return false;
    bytes.resize(static_cast<size_t>(size));
    const size_t got = size > 0 ? std::fread(bytes.data(), 1, bytes.size(), stream) : 0;
    const bool failed = std::ferror(stream) != 0;
    const int errnum = SysStreamErrno(stream);
    std::fclose(stream);
    if (failed) {
        bytes.clear();
        if (reason != nullptr) *reason = std::strerror(errnum);
        return false;
    }
    bytes.resize(got);   // a file that shrank while it was read keeps what was there
    return true;
}
