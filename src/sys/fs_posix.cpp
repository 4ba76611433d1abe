// Directories for the engine: creating one, listing one with the size, time and
// attribute bits the pak builder stores, replacing a file, and the executable's folder.
#include "sys/fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "sys/fs_faults.h"

namespace {

// Saturates instead of wrapping: -1 gives 0, 4294967296 gives 4294967295. Size and time both pass
// through here, so a time before 1970 reads as 0.
uint32_t ClampToU32(long long value) {
    if (value < 0) return 0;
    if (static_cast<unsigned long long>(value) > std::numeric_limits<uint32_t>::max())
        return std::numeric_limits<uint32_t>::max();
    return static_cast<uint32_t>(value);
}

// Looks at the name twice: lstat tells whether it is a link, stat supplies the target's data. A
// link to a directory thus has is_link and is_directory both set, and size 0.
DirEntry DescribeEntry(const std::string& dir, const char* name) {
    DirEntry entry;
    entry.name = name;
    std::string full = dir;
    // "data" and "data/" both lead to "data/x".
    if (!full.empty() && full.back() != '/') full += '/';
    full += name;

    struct stat link_info{};
    const bool have_link_info = lstat(full.c_str(), &link_info) == 0;
    entry.is_link = have_link_info && S_ISLNK(link_info.st_mode);
    struct stat info{};
    // Follow links like the platform listing reports their targets; a dangling link keeps
    // the link's own data.
    if (stat(full.c_str(), &info) != 0) {
        // Neither call worked, for instance because the entry vanished after readdir returned it.
        // It is still listed, by name and with the archive bit alone.
        if (!have_link_info) {
            entry.attrib = kAttribArchive;
            return entry;
        }
        info = link_info;
        // The chain below leaves this word alone, because its last test lets links through.
        if (entry.is_link) entry.special = "dangling link";
    }
    entry.is_directory = S_ISDIR(info.st_mode);
    if (S_ISFIFO(info.st_mode)) entry.special = "FIFO";
    else if (S_ISSOCK(info.st_mode)) entry.special = "socket";
    else if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) entry.special = "device";
    else if (!S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode) && !S_ISLNK(info.st_mode)) entry.special = "unknown kind";
    // Sizes past 4 GiB do not fit the listing's 32-bit field: they read as the largest value.
    entry.size = entry.is_directory ? 0 : ClampToU32(static_cast<long long>(info.st_size));
    entry.mtime = ClampToU32(static_cast<long long>(info.st_mtime));
    uint32_t attrib = entry.is_directory ? kAttribDirectory : kAttribArchive;
    // Only the owner's write bit counts: mode 0444 is read-only, 0644 is not.
    if ((info.st_mode & S_IWUSR) == 0) attrib |= kAttribReadOnly;
    if (name[0] == '.') attrib |= kAttribHidden;
    entry.attrib = attrib;
    return entry;
}

}  // namespace

// Makes the last path component only, so "a/b" fails while "a" does not exist. A directory already
// there counts as success; stat follows links, so a link to a directory does too, but a plain file
// of that name does not.
bool SysCreateDirectory(const char* path) {
    if (!path || !*path) return false;
    if (mkdir(path, 0777) == 0) return true;
    if (errno != EEXIST) return false;
    struct stat info{};
    return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

bool SysFolderIsWritable(const char* folder, std::string* reason) {
    if (!folder || !*folder) {
        if (reason) *reason = "no folder name";
        return false;
    }
    // mkostemp overwrites the X's in place, so afterwards this string holds the real name that
    // unlink needs.
    std::string probe = std::string(folder) + "/.quola-write-test-XXXXXX";
    const int fd = mkostemp(probe.data(), O_CLOEXEC);
    if (fd < 0) {
        if (reason) *reason = std::strerror(errno);
        return false;
    }
    close(fd);
    unlink(probe.c_str());
    return true;
}

// Entries come in readdir's order, "." and ".." included. If reading fails midway the result is
// false, but out keeps the entries gathered so far.
bool SysListDirectory(const char* path, std::vector<DirEntry>& out, std::string* reason) {
    out.clear();
    if (!path || !*path) {
        if (reason) *reason = "no directory name";
        return false;
    }
    if (const int injected = SysInjectedFault(path, SysFileFault::Open)) {
        if (reason) *reason = std::strerror(injected);
        return false;
    }
    DIR* dir = opendir(path);
    if (!dir) {
        if (reason) *reason = std::strerror(errno);
        return false;
    }
    const std::string base(path);
    errno = 0;
    while (dirent* item = readdir(dir)) {
        out.push_back(DescribeEntry(base, item->d_name));
        // DescribeEntry can leave errno set (a dangling link leaves ENOENT), which would make the
        // normal end of the listing look like a failure.
        errno = 0;
    }
    const int errnum = errno;   // readdir ends with a null and errno set on failure
    closedir(dir);
    if (errnum != 0) {
        if (reason) *reason = std::strerror(errnum);
        return false;
    }
    return true;
}

// lstat does not follow links, so a dangling link counts as present. Errors other than ENOENT,
// such as a denied folder, also give false.
bool SysPathIsMissing(const char* path) {
    struct stat info{};
    return path != nullptr && lstat(path, &info) != 0 && errno == ENOENT;
}

// rename takes the place of an existing target in one step, but only within one file system.
bool SysReplaceFile(const char* from, const char* to, std::string* reason) {
    if (!from || !to) return false;
    if (std::rename(from, to) == 0) return true;
    if (reason) *reason = std::strerror(errno);
    return false;
}

bool SysChangeDirectory(const char* path) { return path != nullptr && chdir(path) == 0; }

std::string SysExecutableDir() {
    char buffer[4096];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return std::string();
    // readlink writes no terminating null, so the length must come from n.
    std::string path(buffer, static_cast<size_t>(n));
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return std::string();
    // Keeps the slash, so a file name can be appended directly: "/opt/game/bin" gives
    // "/opt/game/".
    return path.substr(0, slash + 1);
}

const char* SysPathSeparators() { return "/"; }
