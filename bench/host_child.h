// Running the quola program as a child in a temporary game folder: the folder with the
// given module as prog.dll, the codec module and a module.ini, and the child started
// there (SDL's dummy drivers, or its X11 driver on the caller's display).
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <filesystem>
#include <string>

struct HostChild {
    std::filesystem::path folder;  // empty when it could not be made
    pid_t pid = -1;
};

// Makes the folder and writes module.ini with the text given. False when it failed.
bool MakeGameFolder(HostChild& child, const char* module, const char* codec, const std::string& module_ini);
// Starts `program` in the folder: SDL's dummy or X11 video driver, the dummy
// sound driver always, the message box log to the null device.
bool StartHost(HostChild& child, const char* program, bool x11_display);
// Waits for the child; its resource use in *usage when given. True when it exited with 0.
bool WaitHost(HostChild& child, rusage* usage = nullptr);
// Removes the folder.
void RemoveGameFolder(HostChild& child);
// The first number in a file of the folder, or -1.
long long ReadNumber(const HostChild& child, const char* file);
// Monotonic clock in nanoseconds (the clock the bench modules stamp with).
long long MonotonicNs();
