// Folder watching: a file written and closed, or renamed into place, is reported as
// "folder/name"; a new sub-folder is not; a folder that does not exist is refused with
// a reason; polling never waits.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "sys/file_watch.h"

namespace {

namespace fs = std::filesystem;

bool Seen(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Polls until every wanted name was reported (some systems report a moment later).
std::vector<std::string> PollFor(SysFileWatch* watch, const std::vector<std::string>& wanted) {
    std::vector<std::string> seen;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
        SysFileWatchPoll(watch, seen);
        if (std::all_of(wanted.begin(), wanted.end(), [&](const std::string& w) { return Seen(seen, w); })) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return seen;
}

TEST(SysFileWatch, WrittenAndRenamedFilesAreReportedAndFoldersAreNot) {
    const fs::path dir = fs::temp_directory_path() /
                         ("quola-watch-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    fs::create_directories(dir);
    const std::string folder = dir.generic_string();
    SysFileWatch* watch = SysFileWatchOpen();
    ASSERT_NE(watch, nullptr) << SysFileWatchError();
    ASSERT_TRUE(SysFileWatchAddFolder(watch, folder)) << SysFileWatchError();
    ASSERT_TRUE(SysFileWatchAddFolder(watch, folder));  // again: no second watch
    std::vector<std::string> none;
    SysFileWatchPoll(watch, none);
    EXPECT_TRUE(none.empty());

    { std::ofstream(dir / "written.txt") << "all of it"; }
    { std::ofstream(dir / "part.tmp") << "new build"; }
    fs::rename(dir / "part.tmp", dir / "moved.dll");
    fs::create_directory(dir / "sub");
    const std::vector<std::string> seen = PollFor(watch, {folder + "/written.txt", folder + "/moved.dll"});
    EXPECT_TRUE(Seen(seen, folder + "/written.txt"));
    EXPECT_TRUE(Seen(seen, folder + "/moved.dll"));
    EXPECT_FALSE(Seen(seen, folder + "/sub"));

    EXPECT_FALSE(SysFileWatchAddFolder(watch, (dir / "missing").generic_string()));
    EXPECT_STRNE(SysFileWatchError(), "");
    SysFileWatchClose(watch);
    fs::remove_all(dir);
}

}  // namespace
