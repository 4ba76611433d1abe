// The per-user data folder and the file operations saving needs, confined to one folder:
// every name is relative to a root folder, and no operation follows a link (or, on
// Windows, a reparse point) below the root, so none can act outside it. Whole-file reads
// refuse what is not a regular file; writes are atomic replacements (temporary file,
// flush, rename). The caller has checked the names ('/'-separated, no empty, "." or ".."
// parts). A failure's reason goes to *reason when reason is not null, as in sys/fs.h.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

// The base folder for per-user application data: $XDG_DATA_HOME when it is an absolute
// path, else $HOME/.local/share, else the user database's home + /.local/share.
// Empty when none of them is known. No trailing '/'.
std::string SysUserDataHome();
// Creates path and its missing parents (mode 0700 for new ones); true when it is a
// directory afterwards, else false with the system's reason.
[[nodiscard]] bool SysCreateDirectories(const std::string& path, std::string* reason);
// True when path is a folder itself, not a link to one (nor a file).
[[nodiscard]] bool SysIsRealDirectory(const std::string& path);
// Renames the folder from to to, only when nothing stands at to (never merges or
// replaces); false with the reason otherwise.
[[nodiscard]] bool SysMoveFolderNoReplace(const std::string& from, const std::string& to, std::string* reason);

// Opens root/name for reading; null (with the reason) for anything but a regular file (a
// FIFO, a device, a directory: never blocks on them), a link anywhere below root, or a
// missing file. size_out gets its size.
[[nodiscard]] FILE* SysOpenRegularFileBeneath(const std::string& root, const std::string& name, int64_t* size_out,
                                              std::string* reason);
// Replaces root/name with data, making the missing folders of name: written to a new
// temporary file in the same folder, flushed to the disk, renamed over the name (a link
// standing at the name itself is replaced, not followed), and the folder flushed. On
// failure the old file is untouched and the temporary file removed.
[[nodiscard]] bool SysWriteFileAtomicBeneath(const std::string& root, const std::string& name, const void* data,
                                             size_t size, std::string* reason);
// Renames root/from to root/to, replacing to atomically and making the missing folders
// of to; a link is renamed, never followed.
[[nodiscard]] bool SysRenameBeneath(const std::string& root, const std::string& from, const std::string& to,
                                    std::string* reason);
// Removes root/name (not a directory; a link is removed itself); true when it is gone,
// also when it never existed.
[[nodiscard]] bool SysRemoveFileBeneath(const std::string& root, const std::string& name, std::string* reason);
