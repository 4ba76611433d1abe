// The background run of quola with the video test module and the readers of its files.
#include "game_run.h"

#include <fstream>
#include <sstream>

GameRun::GameRun(const std::string& module_ini, const std::string& quola_ini, std::vector<std::string> env) {
    // The folder has to be complete before the thread below starts the program in it. That thread
    // keeps a pointer to this object and writes result_, which may be read only after the join.
    folder_.CopyIn(VIDEO_MODULE, "prog.dll");
    folder_.CopyIn(QUOLA_CODEC, "picture_codec.dll");
    folder_.Write("module.ini", module_ini);
    folder_.Write("quola.ini", quola_ini);
    env.push_back("SDL_AUDIODRIVER=dummy");
    env.push_back("QUOLA_MESSAGE_BOX_LOG=" + folder_.File("boxes.txt"));
    // The process is killed after 20 s whatever happens; a normal run takes a second or two.
    runner_ = std::thread([this, env] { result_ = RunIn(folder_, QUOLA_BIN, env, 20000); });
}

// Destroying a thread that is still joinable would terminate the test program, so a run nobody
// waited for is ended here.
GameRun::~GameRun() {
    if (!done_) {
        Touch("quit.now");
        Wait();
    }
}

std::map<std::string, int> GameRun::WaitReady(int switches, int timeout_ms) {
    std::map<std::string, int> values;
    WaitUntil(
        [&] {
            // Each poll starts afresh. After a timeout the caller gets the last values read,
            // perhaps none or from before the switch, and has to check them.
            values.clear();
            std::istringstream in(folder_.Read("ready.txt"));
            std::string key;
            int value = 0;
            while (in >> key >> value) values[key] = value;
            return values.count("switches") && values["switches"] >= switches;
        },
        timeout_ms);
    return values;
}

std::vector<std::string> GameRun::Events() const {
    std::vector<std::string> lines;
    std::istringstream in(folder_.Read("events.txt"));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

int GameRun::WaitEvent(const std::string& prefix, size_t from, int timeout_ms) const {
    int found = -1;
    WaitUntil(
        [&] {
            const std::vector<std::string> lines = Events();
            for (size_t i = from; i < lines.size(); ++i)
                if (lines[i].rfind(prefix, 0) == 0) {
                    // Counted from the start of the file, not from `from`, so it can serve as the
                    // next call's `from`.
                    found = static_cast<int>(i);
                    return true;
                }
            return false;
        },
        timeout_ms);
    return found;
}

int GameRun::FramesOf(const std::string& line) {
    // Searches from the end and skips the 7 characters of "frames=": "shutdown frames=42" gives
    // 42.
    const size_t at = line.rfind("frames=");
    return at == std::string::npos ? -1 : std::stoi(line.substr(at + 7));
}

void GameRun::Touch(const std::string& name) const { folder_.Write(name, "1\n"); }

RunResult GameRun::Wait() {
    // A thread can be joined only once; later calls return the stored result.
    if (!done_) {
        runner_.join();
        done_ = true;
    }
    return result_;
}
