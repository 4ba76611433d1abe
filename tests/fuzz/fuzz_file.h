// Writes a fuzz input into a private temporary file for readers that take paths or streams.
#pragma once
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

class FuzzFile {
public:
    FuzzFile(const uint8_t* data, size_t size) {
        char name[] = "/tmp/quola-fuzz-XXXXXX";
        int fd = mkstemp(name);
        path_ = name;
        if (fd >= 0) {
            size_t done = 0;
            while (done < size) {
                ssize_t n = write(fd, data + done, size - done);
                if (n <= 0) break;
                done += static_cast<size_t>(n);
            }
            close(fd);
        }
    }
    ~FuzzFile() { unlink(path_.c_str()); }
    const char* path() const { return path_.c_str(); }
private:
    std::string path_;
};
