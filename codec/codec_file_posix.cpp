// Reading a whole image file: opened without blocking (a FIFO would wait for a writer)
// and checked before anything is read.
#include "codec_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

bool CodecReadWholeFile(const char* path, size_t limit, std::vector<uint8_t>& out, char* reason, size_t reason_size) {
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        std::snprintf(reason, reason_size, "%s", std::strerror(errno));
        return false;
    }
    bool ok = false;
    struct stat info{};
    if (fstat(fd, &info) != 0) {
        std::snprintf(reason, reason_size, "%s", std::strerror(errno));
    } else if (!S_ISREG(info.st_mode)) {
        std::snprintf(reason, reason_size, "not a regular file");
    } else if (info.st_size == 0) {
        std::snprintf(reason, reason_size, "empty file");
    } else if (static_cast<uint64_t>(info.st_size) > limit) {
        std::snprintf(reason, reason_size, "file of %lld bytes is over the limit of %zu",
                      static_cast<long long>(info.st_size), limit);
    } else {
        out.resize(static_cast<size_t>(info.st_size));
        size_t done = 0;
        while (done < out.size()) {
            const ssize_t n = read(fd, out.data() + done, out.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        out.resize(done);  // a file that shrank meanwhile decodes as what was there
        ok = done > 0;
        if (!ok) std::snprintf(reason, reason_size, "cannot read the file");
    }
    close(fd);
    return ok;
}
