// Running the quola binary in a game folder for integration tests.
#pragma once
#include <functional>
#include <string>
#include <vector>

struct RunResult {
    int exit_code = -1000;   // the process's exit status (255 for -1), or -1000 when killed
    int signal = 0;          // the signal that ended it, 0 when it exited
    bool timed_out = false;
    std::string terminal;    // what it wrote to the standard error it was started with
};

// A fresh temporary game folder, removed by the destructor.
class GameFolder {
public:
    GameFolder();
    ~GameFolder();
    const std::string& path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }
    void Write(const std::string& name, const std::string& text) const;
    std::string Read(const std::string& name) const;
    // A text file with its line ends as "\n" (text mode writes "\r\n" on Windows).
    std::string ReadText(const std::string& name) const;
    void CopyIn(const std::string& from, const std::string& name) const;
    // Copies a program as name and returns the path to start it by. On Windows it gets
    // ".exe" and the DLLs it needs beside it (SDL's and the compiler's runtime, never the
    // picture codec), as an installed program has them.
    std::string CopyProgram(const std::string& from, const std::string& name) const;
private:
    std::string path_;
};

// Runs program in folder with extra environment entries ("NAME=value"; a bare "NAME"
// removes the variable); kills it after timeout_ms. Its standard error is captured.
RunResult RunIn(const GameFolder& folder, const std::string& program,
                const std::vector<std::string>& env = {}, int timeout_ms = 20000);

// As RunIn, and once ready() turns true sends the termination signal, which SDL turns
// into the closing of the main window.
RunResult RunAndCloseWindow(const GameFolder& folder, const std::string& program, const std::vector<std::string>& env,
                            const std::function<bool()>& ready, int timeout_ms = 20000);

// The platform half behind RunIn and RunAndCloseWindow (process_run_posix.cpp, process_run_win.cpp).
RunResult RunProgram(const GameFolder& folder, const std::string& program, const std::vector<std::string>& env,
                     const std::function<bool()>& close_when, int timeout_ms);
