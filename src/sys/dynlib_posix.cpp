// Shared libraries through dlopen: the game module, the codec module and the system's
// OpenGL library are all opened here. A file is checked before dlopen maps it: a
// truncated ELF file would be mapped past its end and fault (SIGBUS) while loading.
#include "sys/dynlib.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Loads pass through SysLoadLibrary, which has CheckElfFile compare the file's headers with its
// size before dlopen maps it. SysLoadLibraryCopy goes the same way, but first duplicates the file
// into a fresh folder and afterwards removes that duplicate. Helpers hand a failure reason up
// through a why string, and the public functions store it in one string shared by the whole file.
// A successful load or symbol lookup clears that string; unloading, removing a copy and the
// address test leave it alone.
struct DynlibState {
    std::string last_error;
};
DynlibState dynlib_state;

// dlerror clears its message when read, so it is called once and kept; the fallback covers a null
// result, which cannot be assigned to a std::string.
void NoteError(const char* fallback) {
    const char* err = dlerror();
    dynlib_state.last_error = err ? err : fallback;
}

// Starts at the highest byte, so the result does not depend on the host's byte order: bytes 34 12
// give 0x12, then 0x1234. At most 8 bytes fit.
uint64_t ReadLe(const uint8_t* p, int bytes) {
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

// True means the full length was read: short reads are continued, and end of file counts as
// failure.
bool ReadAt(int fd, uint64_t offset, uint8_t* out, size_t length) {
    size_t done = 0;
    while (done < length) {
        const ssize_t n = pread(fd, out + done, length - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Returns false every time, so a check can store its reason and leave in one statement.
bool Fail(std::string* why, const char* text) {
    *why = text;
    return false;
}

// The file's ELF headers against its size: every header table and every segment the
// loader maps must lie inside the file. Other checks are the dynamic loader's.
bool CheckElfFile(const std::string& path, std::string* why) {
    // O_NONBLOCK keeps open from waiting on a FIFO that has no writer; the regular file test below
    // then refuses it.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *why = path + ": " + std::strerror(errno);
        return false;
    }
    // Closes the file on every return below. The destructor runs after the return expression, so
    // close cannot disturb the errno that strerror reads there.
    struct FdCloser {
        int fd;
        ~FdCloser() { close(fd); }
    } closer{fd};
    struct stat st {};
    if (fstat(fd, &st) != 0) return Fail(why, std::strerror(errno));
    if (!S_ISREG(st.st_mode)) return Fail(why, "not a regular file");
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    uint8_t header[64] = {};
    // A 32-bit header has 52 bytes and a 64-bit one 64. For a file of 52 to 63 bytes only 52 are
    // read, and the class decides below whether that is enough.
    if (size < 52 || !ReadAt(fd, 0, header, size < 64 ? 52 : 64)) return Fail(why, "file too short for an ELF header");
    if (std::memcmp(header, "\x7f" "ELF", 4) != 0) return Fail(why, "not an ELF file");
    const bool wide = header[4] == 2;
    if (header[4] != 1 && !wide) return Fail(why, "bad ELF class");
    if (header[5] != 1) return true;  // not little-endian: the dynamic loader refuses it
    if (wide && size < 64) return Fail(why, "file too short for an ELF header");
    const uint64_t phoff = wide ? ReadLe(header + 32, 8) : ReadLe(header + 28, 4);
    const uint64_t shoff = wide ? ReadLe(header + 40, 8) : ReadLe(header + 32, 4);
    const uint64_t phentsize = ReadLe(header + (wide ? 54 : 42), 2);
    const uint64_t phnum = ReadLe(header + (wide ? 56 : 44), 2);
    const uint64_t shentsize = ReadLe(header + (wide ? 58 : 46), 2);
    const uint64_t shnum = ReadLe(header + (wide ? 60 : 48), 2);
    const uint64_t min_phentsize = wide ? 56 : 32;
    char text[192];
    if (phnum == 0 || phentsize < min_phentsize) return Fail(why, "ELF file without program headers");
    // phoff is tested first so that size - phoff cannot wrap. With 1000 bytes and phoff 64, 936
    // remain: 16 entries of 56 (896) pass, 17 (952) are refused.
    if (phoff > size || phnum * phentsize > size - phoff) {
        std::snprintf(text, sizeof text, "truncated ELF file: program headers end past its %llu bytes",
                      static_cast<unsigned long long>(size));
        return Fail(why, text);
    }
    // A zero shoff means there is no section header table, which is accepted.
    if (shoff != 0 && (shoff > size || shnum * shentsize > size - shoff)) {
        std::snprintf(text, sizeof text, "truncated ELF file: section headers end past its %llu bytes",
                      static_cast<unsigned long long>(size));
        return Fail(why, text);
    }
    for (uint64_t i = 0; i < phnum; ++i) {
        uint8_t ph[56] = {};
        if (!ReadAt(fd, phoff + i * phentsize, ph, static_cast<size_t>(min_phentsize)))
            return Fail(why, "unreadable program header");
        const uint64_t type = ReadLe(ph, 4);
        constexpr uint64_t kLoad = 1, kDynamic = 2;
        if (type != kLoad && type != kDynamic) continue;
        // The offsets differ by class because a 64-bit entry keeps its flags right after the type,
        // and its fields are wider.
        const uint64_t offset = wide ? ReadLe(ph + 8, 8) : ReadLe(ph + 4, 4);
        const uint64_t filesz = wide ? ReadLe(ph + 32, 8) : ReadLe(ph + 16, 4);
        // Only bytes stored in the file count; a segment may be larger in memory. Offset 4096 with
        // filesz 8192 in a 10000-byte file fails, as 8192 exceeds 5904.
        if (offset > size || filesz > size - offset) {
            std::snprintf(text, sizeof text,
                          "truncated or corrupt ELF file: segment %llu ends at byte %llu, the file has %llu bytes",
                          static_cast<unsigned long long>(i), static_cast<unsigned long long>(offset + filesz),
                          static_cast<unsigned long long>(size));
            return Fail(why, text);
        }
    }
    return true;
}

// Copies from into a new file at to (never an existing name, never through a link).
bool CopyExclusively(const char* from, const std::string& to, std::string* why) {
    const int in = open(from, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (in < 0) {
        *why = std::string(from) + ": " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(in);
        *why = std::string(from) + ": not a regular file";
        return false;
    }
    const int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700);
    if (out < 0) {
        *why = to + ": " + std::strerror(errno);
        // Closed after the message is built, because close may overwrite errno.
        close(in);
        return false;
    }
    char buffer[64 * 1024];
    bool ok = true;
    for (;;) {
        const ssize_t n = read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            *why = std::string(from) + ": " + std::strerror(errno);
            ok = false;
        }
        if (n <= 0) break;
        // write may take only part of the buffer, so the rest is offered again from done.
        for (ssize_t done = 0; ok && done < n;) {
            const ssize_t w = write(out, buffer + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            // A write of zero bytes sets no errno; it is reported as a full disk and ends the
            // loop.
            if (w <= 0) {
                *why = to + ": " + std::strerror(w < 0 ? errno : ENOSPC);
                ok = false;
            } else {
                done += w;
            }
        }
        if (!ok) break;
    }
    close(in);
    // close can report a delayed write error. It runs in any case, but an earlier reason is kept.
    if (close(out) != 0 && ok) {
        *why = to + ": " + std::strerror(errno);
        ok = false;
    }
    return ok;
}

}  // namespace

void* SysLoadLibraryCopy(const char* path, std::string* leftover) {
    leftover->clear();
    if (!path || !*path) {
        dynlib_state.last_error = "empty library path";
        return nullptr;
    }
    const char* tmp = std::getenv("TMPDIR");
    const std::string temp = tmp && *tmp ? tmp : "/tmp";
    // mkdtemp replaces the six X characters in place, so folder holds the real name afterwards.
    std::string folder = temp + "/quola-reload-XXXXXX";
    // mkdtemp makes a folder of a new name with mode 0700: nobody else can plant a file in it.
    if (!mkdtemp(folder.data())) {
        dynlib_state.last_error = "no private folder in '" + temp + "': " + std::strerror(errno);
        return nullptr;
    }
    const char* slash = std::strrchr(path, '/');
    // Only the last path component is kept, so the copy lies directly in the folder: "mods/a.so"
    // becomes folder + "/a.so".
    const std::string copy = folder + "/" + (slash ? slash + 1 : path);
    std::string why;
    void* library = nullptr;
    if (!CopyExclusively(path, copy, &why)) dynlib_state.last_error = "not copied: " + why;
    else library = SysLoadLibrary(copy.c_str());
    // Mapped now (or refused): the file is not needed any more.
    if (!SysRemoveLibraryCopy(copy)) *leftover = copy;
    return library;
}

bool SysRemoveLibraryCopy(const std::string& copy) {
    // A file already gone counts as removed, which also covers a copy that was never created.
    if (unlink(copy.c_str()) != 0 && errno != ENOENT) return false;
    const size_t slash = copy.rfind('/');
    return slash == std::string::npos || rmdir(copy.substr(0, slash).c_str()) == 0 || errno == ENOENT;
}

bool SysLibraryHolds(void* library, const void* address) {
    if (!library || !address) return false;
    // The object that holds the address, by its link map, against the library's own.
    Dl_info info{};
    struct link_map* holder = nullptr;
    if (dladdr1(address, &info, reinterpret_cast<void**>(&holder), RTLD_DL_LINKMAP) == 0 || !holder) return false;
    struct link_map* own = nullptr;
    if (dlinfo(library, RTLD_DI_LINKMAP, &own) != 0) return false;
    // Link maps are compared, not paths, so two loaded copies of one library are told apart.
    return own == holder;
}

void* SysLoadLibrary(const char* path) {
    if (!path || !*path) {
        dynlib_state.last_error = "empty library path";
        return nullptr;
    }
    // dlopen searches the library path for a bare name; the callers mean the current directory.
    std::string full = std::strchr(path, '/') ? std::string(path) : std::string("./") + path;
    std::string why;
    if (!CheckElfFile(full, &why)) {
        dynlib_state.last_error = why;
        return nullptr;
    }
    // Drops any stale message, so that NoteError reports this call's failure.
    dlerror();
    // RTLD_NOW makes unresolved functions fail here instead of at their first call; RTLD_LOCAL
    // keeps the symbols from libraries loaded later.
    void* library = dlopen(full.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library) dynlib_state.last_error.clear();
    else NoteError("dlopen failed");
    return library;
}

void* SysGetSymbol(void* library, const char* name) {
    if (!library || !name) {
        dynlib_state.last_error = "no library or symbol name";
        return nullptr;
    }
    dlerror();
    // A symbol whose address is null is also reported as not found.
    void* symbol = dlsym(library, name);
    if (symbol) dynlib_state.last_error.clear();
    else NoteError("symbol not found");
    return symbol;
}

void SysFreeLibrary(void* library) {
    if (library) dlclose(library);
}

// The pointer refers to the shared string, so copy the text before the next load or lookup.
const char* SysLibraryError() { return dynlib_state.last_error.c_str(); }
