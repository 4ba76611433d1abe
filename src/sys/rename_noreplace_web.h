// Linux's renameat2 for the POSIX sources built for a browser page, whose C library
// lacks it: included before user_data_posix.cpp by the web build. The call fails with
// ENOSYS, so the caller takes its path for a file system without the flag.
#pragma once
#define RENAME_NOREPLACE (1 << 0)
extern "C" int renameat2(int old_dir, const char* old_path, int new_dir, const char* new_path, unsigned flags);
