// Files written whole or not at all: the writer fills a temporary file beside the
// target (made by SysCreateOutputFile or SysCreateFileBeneath, so exclusively and never
// through a link) and this ends it, replacing the target only when all went well.
#pragma once
#include <cstdio>

// Flushes and closes file, the open temporary file temp, then renames temp over path.
// written says whether the writer's own writes all succeeded. On any failure temp is
// removed, what stood at path stays as it was, and false is returned with the system's
// reason in errnum (0 when it gave none). file is closed in every case.
bool SysCommitOutputFile(FILE* file, const char* temp, const char* path, bool written, int& errnum);
