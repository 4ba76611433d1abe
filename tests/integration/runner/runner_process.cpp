// quola-run for the tests: the parts every platform shares.
#include "runner_process.h"

#include "integration/process.h"

#include <filesystem>
#include <fstream>
#include <sstream>

RunnerResult RunRunner(const std::string& cwd, const std::vector<std::string>& args,
                       const std::vector<std::string>& env, int timeout_ms) {
    const std::string output_file = cwd + "/runner_output.txt";
    return WaitRunner(StartRunner(cwd, args, output_file, env), output_file, timeout_ms);
}

void CopyDemoInto(const std::string& demo_dir, const GameFolder& folder) {
    namespace fs = std::filesystem;
    const fs::path demo = demo_dir;
    for (const char* name : {"prog.dll", "data.pak"}) fs::copy_file(demo / name, fs::path(folder.path()) / name);
    fs::copy(demo / "models", fs::path(folder.path()) / "models", fs::copy_options::recursive);
}

std::string ReadRunnerOutput(const std::string& output_file) {
    std::ifstream in(output_file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}
