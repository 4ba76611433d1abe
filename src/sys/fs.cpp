// Directories for the engine: creating one, listing one with the size, time and
// attribute bits the pak builder stores, replacing a file, and the executable's folder.
#include "sys/fs.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <limits>

namespace {

uint32_t ClampToU32(long long value) {
    if (value < 0) return 0;
    if (static_cast<unsigned long long>(value) > std::numeric_limits<uint32_t>::max())
        return std::numeric_limits<uint32_t>::max();
    return static_cast<uint32_t>(value);
}

DirEntry DescribeEntry(const std::string& dir, const char* name) {
    DirEntry entry;
    entry.name = name;
    std::string full = dir;
    if (!full.empty() && full.back() != '/') full += '/';
    full += name;

    struct stat link_info{};
    const bool have_link_info = lstat(full.c_str(), &link_info) == 0;
    entry.is_link = have_link_info && S_ISLNK(link_info.st_mode);
    struct stat info{};
    // Follow links like the platform listing reports their targets; a dangling link keeps
    // the link's own data.
    if (stat(full.c_str(), &info) != 0) {
        if (!have_link_info) {
            entry.attrib = kAttribArchive;
            return entry;
        }
        info = link_info;
    }
    entry.is_directory = S_ISDIR(info.st_mode);
    // Sizes past 4 GiB do not fit the listing's 32-bit field: they read as the largest value.
    entry.size = entry.is_directory ? 0 : ClampToU32(static_cast<long long>(info.st_size));
    entry.mtime = ClampToU32(static_cast<long long>(info.st_mtime));
    uint32_t attrib = entry.is_directory ? kAttribDirectory : kAttribArchive;
    if ((info.st_mode & S_IWUSR) == 0) attrib |= kAttribReadOnly;
    if (name[0] == '.') attrib |= kAttribHidden;
    entry.attrib = attrib;
    return entry;
}

}  // namespace

bool SysCreateDirectory(const char* path) {
    if (!path || !*path) return false;
    if (mkdir(path, 0777) == 0) return true;
    if (errno != EEXIST) return false;
    struct stat info{};
    return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

bool SysListDirectory(const char* path, std::vector<DirEntry>& out) {
    out.clear();
    if (!path || !*path) return false;
    DIR* dir = opendir(path);
    if (!dir) return false;
    const std::string base(path);
    while (dirent* item = readdir(dir)) out.push_back(DescribeEntry(base, item->d_name));
    closedir(dir);
    return true;
}

bool SysReplaceFile(const char* from, const char* to) {
    if (!from || !to) return false;
    return std::rename(from, to) == 0;
}

std::string SysExecutableDir() {
    char buffer[4096];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return std::string();
    std::string path(buffer, static_cast<size_t>(n));
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return std::string();
    return path.substr(0, slash + 1);
}
