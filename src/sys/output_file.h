// Files written whole or not at all: the writer fills a temporary file beside the
// target (made by SysCreateOutputFile or SysCreateFileBeneath, so exclusively and never
// through a link) and this ends it, replacing the target only when all went well.
#pragma once
#include <cstdio>
#include <string>

// Flushes and closes file, the open temporary file temp, then renames temp over path.
// written says whether the writer's own writes all succeeded. On any failure temp is
// removed, what stood at path stays as it was, and false is returned with the reason
// (the system's where it gave one) in reason. file is closed in every case.
[[nodiscard]] bool SysCommitOutputFile(FILE* file, const char* temp, const char* path, bool written,
                                       std::string& reason);
