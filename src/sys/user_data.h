// The per-user data folder: where it is, making it, and moving an old one. The file
// operations inside it are those of sys/fs.h confined below a root (SysOpenInputFileBeneath,
// SysRenameBeneath, SysRemoveFileBeneath) and SysWriteFileAtomicBeneath of
// sys/output_file.h. A failure's reason goes to *reason when reason is not null, as in
// sys/fs.h.
#pragma once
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
