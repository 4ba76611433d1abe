// The one way a whole file is written: a temporary file beside the target, every write
// flushed and checked, the close checked, the rename done only then.
#include "sys/output_file.h"

#include <cerrno>
#include <cstring>

#include "sys/fs.h"

namespace {

bool Fail(int errnum, const char* otherwise, std::string* reason) {
    if (reason != nullptr) *reason = errnum != 0 ? std::string(std::strerror(errnum)) : std::string(otherwise);
    return false;
}

void RemoveTemporary(const SysOutputFile& out) {
    if (out.root.empty()) {
        std::remove(out.temp.c_str());
    } else {
        std::string ignored;
        (void)SysRemoveFileBeneath(out.root.c_str(), out.temp.c_str(), &ignored);
    }
}

}  // namespace

bool SysBeginOutputFile(SysOutputFile& out, const std::string& path, std::string* reason, const std::string& temp) {
    out = SysOutputFile{};
    out.path = path;
    out.temp = temp.empty() ? path + ".tmp" : temp;
    out.stream = SysCreateOutputFile(out.temp.c_str(), reason);
    return out.stream != nullptr;
}

bool SysBeginOutputFileBeneath(SysOutputFile& out, const std::string& root, const std::string& relative,
                               const std::string& temp_relative, std::string* reason) {
    out = SysOutputFile{};
    out.root = root;
    out.path = relative;
    out.temp = temp_relative;
    out.stream = SysCreateFileBeneath(root.c_str(), temp_relative.c_str(), reason);
    return out.stream != nullptr;
}

bool SysCommitOutputFile(SysOutputFile& out, bool written, std::string* reason) {
    if (out.stream == nullptr) return Fail(0, "the file was not created", reason);
    bool ok = written;
    // Flushed before the close, so that a failed write's reason is read from the stream;
    // a writer that stopped for its own reason leaves the stream without an error.
    if (!ok)
        Fail(std::ferror(out.stream) ? SysStreamErrno(out.stream) : 0, "the file could not be written", reason);
    else if (std::fflush(out.stream) != 0)
        ok = Fail(SysStreamErrno(out.stream), "the file could not be written", reason);
    if (ok && out.durable) ok = SysFlushFileToDisk(out.stream, reason);
    errno = 0;
    if (std::fclose(out.stream) != 0 && ok) ok = Fail(errno, "the file could not be closed", reason);
    out.stream = nullptr;
    if (ok) {
        ok = out.root.empty() ? SysReplaceFile(out.temp.c_str(), out.path.c_str(), reason)
                              : SysRenameBeneath(out.root.c_str(), out.temp.c_str(), out.path.c_str(), reason);
    }
    if (!ok) RemoveTemporary(out);
    return ok;
}

bool SysWriteFileAtomicBeneath(const std::string& root, const std::string& name, const void* data, size_t size,
                               std::string* reason) {
    const size_t slash = name.rfind('/');
    const size_t leaf = slash == std::string::npos ? 0 : slash + 1;
    // Hidden, and a name of its own: a caller's names never start with a dot. Cut so that
    // a name near the system's limit still has room for the marks.
    const std::string temp = name.substr(0, leaf) + "." + name.substr(leaf, 160) + ".tmp";
    SysOutputFile out;
    if (!SysBeginOutputFileBeneath(out, root, name, temp, reason)) return false;
    out.durable = true;
    const bool written = size == 0 || std::fwrite(data, 1, size, out.stream) == size;
    return SysCommitOutputFile(out, written, reason);
}
