// File system pieces the engine needs beyond stdio: directories and listings.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

inline constexpr uint32_t kAttribReadOnly = 0x01;
inline constexpr uint32_t kAttribHidden = 0x02;
inline constexpr uint32_t kAttribSystem = 0x04;
inline constexpr uint32_t kAttribDirectory = 0x10;
inline constexpr uint32_t kAttribArchive = 0x20;

struct DirEntry {
    std::string name;       // entry name without the directory
    bool is_directory = false;
    uint32_t size = 0;      // bytes (files); 0 for directories
    uint32_t mtime = 0;     // seconds since 1970 UTC
    uint32_t attrib = 0;    // read-only from the write permission, hidden for dot names, archive otherwise
    bool is_link = false;   // the entry is a symbolic link (size, time and kind are its target's);
                            // a tree walk should not enter linked directories, which can loop
};

// mkdir; an existing directory is no error. Returns true when the directory exists afterwards.
bool SysCreateDirectory(const char* path);
// Lists a directory in the order the system gives, "." and ".." included like the
// platform listing does; false when it cannot be listed.
bool SysListDirectory(const char* path, std::vector<DirEntry>& out);
// Renames from over to (atomic on one file system).
bool SysReplaceFile(const char* from, const char* to);
// Directory of the running executable, with a trailing '/'.
std::string SysExecutableDir();
