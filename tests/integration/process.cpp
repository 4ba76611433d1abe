// Game folders and child processes for the integration tests.
#include "integration/process.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/test_env.h"

namespace fs = std::filesystem;

GameFolder::GameFolder() {
    path_ = TestMakeTempFolder((fs::temp_directory_path() / "quola-game-").string());
}

GameFolder::~GameFolder() {
    std::error_code ec;
    // The error code overload keeps a failed removal from throwing out of the destructor.
    if (!path_.empty() && !std::getenv("QUOLA_KEEP_TEST_FOLDERS")) fs::remove_all(path_, ec);
}

void GameFolder::Write(const std::string& name, const std::string& text) const {
    // The temporary stream closes at the end of the statement, so the file is complete when Write
    // returns.
    std::ofstream(File(name), std::ios::binary) << text;
}

std::string GameFolder::Read(const std::string& name) const {
    // A missing file reads as an empty string, which lets a test poll for a file that another
    // process has yet to write.
    std::ifstream in(File(name), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string GameFolder::ReadText(const std::string& name) const {
    std::string text = Read(name);
    std::string out;
    out.reserve(text.size());
    // Drops a "\r" only right before "\n": "a\r\nb\r" becomes "a\nb\r".
    for (size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
    return out;
}

void GameFolder::CopyIn(const std::string& from, const std::string& name) const {
    fs::path to = File(name);
    // The name may contain subfolders.
    fs::create_directories(to.parent_path());
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    // Keeps a copied program executable.
    fs::permissions(to, fs::status(from).permissions());
}


RunResult RunIn(const GameFolder& folder, const std::string& program, const std::vector<std::string>& env,
                int timeout_ms) {
    // With an empty function RunProgram has nothing to ask and never sends the termination signal.
    return RunProgram(folder, program, env, nullptr, timeout_ms);
}

RunResult RunAndCloseWindow(const GameFolder& folder, const std::string& program, const std::vector<std::string>& env,
                            const std::function<bool()>& ready, int timeout_ms) {
    return RunProgram(folder, program, env, ready, timeout_ms);
}
