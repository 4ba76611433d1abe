// A real display for the programs a test starts: a private X server (Xvfb) on POSIX,
// the system's own window system on Windows (whose test pass runs under Xvfb).
#pragma once
#include <memory>
#include <string>
#include <vector>

class RealDisplay {
public:
    RealDisplay();
    ~RealDisplay();
    RealDisplay(const RealDisplay&) = delete;
    RealDisplay& operator=(const RealDisplay&) = delete;

    bool ok() const;
    const std::string& error() const;
    // The environment entries that put a program's window on this display.
    std::vector<std::string> Env() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
