// Memory measurements on Linux: f runs in a child process whose peak resident size
// (VmHWM) is reset first, so the peak is f's alone, or whose address space is limited;
// the pages come from mmap.
#include "codec_memory.h"

#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Returns the kB value of the /proc/self/status line that starts with field, or -1 when the file
// cannot be opened or no line matches. Pass the colon too, since atol starts right after the
// prefix.
long ResidentKb(const char* field) {
    long kb = -1;
    if (FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f))
            if (std::strncmp(line, field, std::strlen(field)) == 0) kb = std::atol(line + std::strlen(field));
        std::fclose(f);
    }
    return kb;
}

}  // namespace

long PeakGrowthKb(bool (*f)()) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        if (FILE* clear = std::fopen("/proc/self/clear_refs", "w")) {
            std::fputs("5", clear);  // resets the peak to the current size
            std::fclose(clear);
        }
        const long before = ResidentKb("VmHWM:");
        const bool ok = f();
        const long growth = ok ? ResidentKb("VmHWM:") - before : -1;
        const ssize_t n = write(fds[1], &growth, sizeof growth);
        // _exit skips the exit handlers and stdio buffers inherited from the test program.
        _exit(n == sizeof growth ? 0 : 1);
    }
    // The parent must drop its write end before reading: if f kills the child, read then sees end
    // of file and the result is -1, instead of blocking forever.
    close(fds[1]);
    long growth = -1;
    if (read(fds[0], &growth, sizeof growth) != sizeof growth) growth = -1;
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return growth;
}

void* ReserveUntouched(size_t length) {
    void* block = mmap(nullptr, length, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return block == MAP_FAILED ? nullptr : block;
}

void ReleaseUntouched(void* block, size_t length) { munmap(block, length); }

int RunWithAddressSpaceRoom(size_t room, bool (*f)()) {
#if defined(__SANITIZE_ADDRESS__)
    (void)room;
    (void)f;
    return -1;
#else
    const pid_t pid = fork();
    if (pid == 0) {
        const long size_kb = ResidentKb("VmSize:");
        if (size_kb < 0) _exit(2);
        // VmSize is in kB, room in bytes: 100000 kB with 66 MiB of room gives 102400000 + 69206016
        // = 171606016 bytes.
        const rlim_t limit = static_cast<rlim_t>(size_kb) * 1024 + room;
        const struct rlimit bound = {limit, limit};
        if (setrlimit(RLIMIT_AS, &bound) != 0) _exit(2);
        _exit(f() ? 0 : 1);
    }
    if (pid < 0) return -1;
    int status = 0;
    // Exit code 2 means the limit could not be set; that, or a child ended by a signal, counts as
    // not measurable rather than as f returning false.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) > 1) return -1;
    return WEXITSTATUS(status) == 0 ? 1 : 0;
#endif
}
