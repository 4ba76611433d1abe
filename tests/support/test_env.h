// Fixture set-up calls of the tests, one file per platform (test_env_posix.cpp on POSIX,
// test_env_win.cpp on Windows): environment variables, fresh temporary folders, FIFOs
// and symbolic links, and small disks. Tests call these instead of the system's own calls.
#pragma once
#include <string>

// Sets name to value, replacing a value already set unless replace is false; false on
// failure.
bool TestSetEnv(const char* name, const char* value, bool replace = true);
// Removes name from the environment (nothing to do when it is not set); false on failure.
bool TestUnsetEnv(const char* name);
// Makes a new, empty folder named stem followed by six random characters (stem may hold
// a folder, e.g. "/tmp/quola-fs-"); its path, or "" on failure.
std::string TestMakeTempFolder(const std::string& stem);
// Makes a FIFO (named pipe) at path; false on failure and on Windows, whose named pipes
// live outside the file system.
bool TestMakeFifo(const std::string& path);
// Makes a symbolic link at path to target (taken as written, relative to the link's
// folder); false on failure, and on Windows where the user may not make links.
bool TestMakeSymlink(const std::string& target, const std::string& path);
// The number of the bus-error signal, or 0 where the platform has none (Windows).
int TestBusErrorSignal();
// Mounts an empty file system of about kilobytes KB (a tmpfs) on the existing folder
// path, so writes into it run out of space; false when the process may not mount (not
// root, no tmpfs) and on Windows. TestUnmount takes it away again.
bool TestMountSmallDisk(const std::string& path, int kilobytes);
void TestUnmount(const std::string& path);
