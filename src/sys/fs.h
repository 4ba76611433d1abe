// File system pieces the engine needs beyond stdio: directories and listings, opening
// outside files for reading without ever blocking on a FIFO or device, creating output
// files without following links, and those operations confined below a root folder.
// Every failure gives its reason as text in *reason (when reason is not null); the
// reason is the system's own answer where it gave one, never a stale errno.
// Files written whole or not at all: sys/output_file.h.
#pragma once
#include <cstdint>
#include <cstdio>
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
    // Not null for what is neither a regular file nor a directory (of the target, for a
    // link): "FIFO", "socket", "device", "dangling link" or "unknown kind". Such entries
    // must not be opened.
    const char* special = nullptr;
};

// mkdir; an existing directory is no error. Returns true when the directory exists afterwards.
[[nodiscard]] bool SysCreateDirectory(const char* path);
// True when a new file can be made in folder, found out by making one (exclusively,
// under a name of its own) and removing it again; permission bits are not looked at.
// reason gets the system's answer when it cannot.
[[nodiscard]] bool SysFolderIsWritable(const char* folder, std::string* reason);
// Lists a directory in the order the system gives, "." and ".." included like the
// platform listing does; false when it cannot be listed, with the system's reason
// (strerror) in *reason when reason is not null.
[[nodiscard]] bool SysListDirectory(const char* path, std::vector<DirEntry>& out, std::string* reason = nullptr);
// Makes path the process's current directory; false when it cannot.
[[nodiscard]] bool SysChangeDirectory(const char* path);
// True when nothing stands at path (not even a dangling link): a failed open or listing
// of it is "missing", not a refusal.
[[nodiscard]] bool SysPathIsMissing(const char* path);

inline constexpr int64_t kNoSizeLimit = -1;
// Opening a file for reading: only through SysOpenInputFile or SysOpenInputFileBeneath.
// Opens an outside file for reading only when it is a regular file. The open never
// blocks (a FIFO or device is opened non-blocking, looked at and refused); directories,
// FIFOs, sockets and devices are refused, and so is a file over size_limit bytes
// (kNoSizeLimit: any size). mode is the stdio read mode ("rb", "rt", "r").
// Returns the stream, or null with *reason set (strerror, "not a regular file (FIFO)",
// "N bytes, more than the limit of M"); *size_out (may be null) gets the file's length.
[[nodiscard]] FILE* SysOpenInputFile(const char* path, const char* mode, int64_t size_limit, int64_t* size_out,
                                     std::string* reason);
// The same for root/relative, found like SysCreateFileBeneath finds it: no folder below
// root may be a link, and a link at the name itself is refused ("not a regular file
// (link)"). The stream reads binary ("rb").
[[nodiscard]] FILE* SysOpenInputFileBeneath(const char* root, const char* relative, int64_t size_limit,
                                            int64_t* size_out, std::string* reason);
// A second stream, with its own position, on the very file that open reads, even when
// its name now stands for another file (replaced or removed since). Null with *reason
// when the system cannot do that.
[[nodiscard]] FILE* SysReopenInputFile(FILE* open, std::string* reason);
// The same refusals, then reads the whole file into bytes.
[[nodiscard]] bool SysReadInputFile(const char* path, int64_t size_limit, std::vector<unsigned char>& bytes,
                                    std::string* reason);
// Creates path afresh for writing ("wb"): a file or link standing there is removed first
// (a link is removed, never followed), then the file is created exclusively without
// following links. Anything else in the way (a directory, FIFO, device) is refused.
[[nodiscard]] FILE* SysCreateOutputFile(const char* path, std::string* reason);
// Creates root/relative for writing like SysCreateOutputFile, making the directories of
// relative on the way ('/'-separated, no empty, "." or ".." components). No component
// below root may be a link: the file always lands inside root.
[[nodiscard]] FILE* SysCreateFileBeneath(const char* root, const char* relative, std::string* reason);
// Renames root/from to root/to, both found like SysCreateFileBeneath finds them (the
// missing folders of to are made), replacing to atomically; a link is renamed, never
// followed. The rename is flushed to the disk.
[[nodiscard]] bool SysRenameBeneath(const char* root, const char* from, const char* to, std::string* reason);
// Removes root/relative (not a directory; a link is removed itself); true when it is
// gone, also when it never existed.
[[nodiscard]] bool SysRemoveFileBeneath(const char* root, const char* relative, std::string* reason);
// Flushes an output stream and then the system's buffers of its file to the disk.
[[nodiscard]] bool SysFlushFileToDisk(FILE* file, std::string* reason);

// Test double of the layer's failures: streams opened by the functions above for
// exactly this path fail every read (Read) or write (Write) with errnum; Open makes the
// open or listing itself fail with errnum.
enum class SysFileFault { Open, Read, Write };
void SysInjectFileFault(const char* path, SysFileFault kind, int errnum);
void SysClearFileFaults();
// The errno of the last failed read, write or flush on stream, read right after it (before
// the stream is closed): errno itself, or the injected errnum of a failing stream (the
// C runtime on Windows cannot carry one there).
int SysStreamErrno(FILE* stream);
// Renames from over to (atomic on one file system). On failure *reason (when reason is
// not null) gets the system's answer as text, on every platform (MoveFileExW sets no errno).
[[nodiscard]] bool SysReplaceFile(const char* from, const char* to, std::string* reason = nullptr);
// Directory of the running executable, with a trailing '/'.
std::string SysExecutableDir();
// The characters that end a folder's name in a path the user gives: the slash, and on
// Windows the backslash too.
const char* SysPathSeparators();
