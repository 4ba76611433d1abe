// The per-user data folder and the file operations saving needs: whole-file reads that
// refuse what is not a regular file, atomic replacement (temporary file, flush, rename),
// renames and removal. Paths are full paths; the caller has checked the names.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// The base folder for per-user application data: $XDG_DATA_HOME when it is an absolute
// path, else $HOME/.local/share, else the user database's home + /.local/share.
// Empty when none of them is known. No trailing '/'.
std::string SysUserDataHome();
// Creates path and its missing parents (mode 0700 for new ones); true when it is a
// directory afterwards. error gets the system's reason on failure.
bool SysCreateDirectories(const std::string& path, std::string& error);
// Opens a regular file for reading; null (with error) for anything else (a FIFO, a
// device, a directory: never blocks on them) or a missing file. size_out gets its size.
FILE* SysOpenRegularFile(const std::string& path, int64_t* size_out, std::string& error);
// Replaces path with data: written to a new temporary file in the same folder, flushed
// to the disk, renamed over path, and the folder flushed. On failure the old file is
// untouched and the temporary file removed.
bool SysWriteFileAtomic(const std::string& path, const void* data, size_t size, std::string& error);
// Renames from to to, replacing to atomically; links are renamed, never followed.
bool SysRenamePath(const std::string& from, const std::string& to, std::string& error);
// Removes a file (not a directory); true when it is gone, also when it never existed.
bool SysRemoveFile(const std::string& path, std::string& error);
