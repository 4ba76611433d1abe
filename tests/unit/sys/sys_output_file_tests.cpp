// Files written whole or not at all: a commit that fails at any step reports that step's
// own reason (the rename's answer on every platform, never a stale errno), removes the
// temporary file and leaves what stood at the target as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "support/test_env.h"
#include "sys/fs.h"
#include "sys/output_file.h"

namespace {

namespace fs = std::filesystem;

class SysOutputFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = TestMakeTempFolder("/tmp/quola-sys-output-");
        ASSERT_FALSE(dir_.empty());
    }
    void TearDown() override {
        SysClearFileFaults();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }
    static std::string Contents(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::string dir_;
};

TEST_F(SysOutputFileTest, CommitReplacesTheTargetOnlyWhenWhole) {
    std::ofstream(Path("out.bin")) << "old";
    SysOutputFile out;
    std::string reason;
    ASSERT_TRUE(SysBeginOutputFile(out, Path("out.bin"), &reason)) << reason;
    EXPECT_EQ(out.temp, Path("out.bin.tmp"));
    std::fputs("new contents", out.stream);
    ASSERT_TRUE(SysCommitOutputFile(out, true, &reason)) << reason;
    EXPECT_EQ(Contents(Path("out.bin")), "new contents");
    EXPECT_FALSE(fs::exists(Path("out.bin.tmp")));

    ASSERT_TRUE(SysCreateDirectory(Path("root").c_str()));
    ASSERT_TRUE(SysWriteFileAtomicBeneath(Path("root"), "a/b/save.dat", "save", 4, &reason)) << reason;
    EXPECT_EQ(Contents(Path("root/a/b/save.dat")), "save");
    EXPECT_FALSE(fs::exists(Path("root/a/b/.save.dat.tmp")));
    const std::string longest(250, 'n');   // its temporary file must still have a legal name
    ASSERT_TRUE(SysWriteFileAtomicBeneath(Path("root"), longest, "x", 1, &reason)) << reason;
    EXPECT_EQ(Contents(Path("root/" + longest)), "x");
}

// Each case prepares a failure of one step; the commit must give that step's reason.
TEST_F(SysOutputFileTest, FailedCommitReportsTheFailingStepsOwnReason) {
    struct Case {
        const char* what;
        std::function<bool(SysOutputFile&, std::string&)> begin;  // false: the case cannot be set up here
        std::function<bool()> prepare;                           // runs between the writes and the commit
        bool written;
        std::vector<std::string> reasons;                        // the platforms' answers
        std::string target;                                      // must keep what it held
    };
    // The temporary file is removed, except where its folder moved away under a link:
    // nothing is removed through the link.
    ASSERT_TRUE(SysCreateDirectory(Path("root").c_str()));
    ASSERT_TRUE(SysCreateDirectory(Path("root/sub").c_str()));
    ASSERT_TRUE(SysCreateDirectory(Path("outside").c_str()));
    std::ofstream(Path("kept.bin")) << "old";
    ASSERT_TRUE(SysCreateDirectory(Path("dir_target").c_str()));
    std::ofstream(Path("dir_target/inside")) << "x";
    const std::vector<Case> cases = {
        {"the target's folder is missing",
         [&](SysOutputFile& out, std::string& why) {
             return SysBeginOutputFile(out, Path("no_folder/out.bin"), &why, Path("out.tmp"));
         },
         [] { return true; }, true, {"No such file or directory"}, ""},
        // POSIX rename says EISDIR; MoveFileExW denies access.
        {"a folder stands at the target",
         [&](SysOutputFile& out, std::string& why) { return SysBeginOutputFile(out, Path("dir_target"), &why); },
         [] { return true; }, true, {"Is a directory", "Permission denied"}, ""},
        {"a write fails (disk full)",
         [&](SysOutputFile& out, std::string& why) {
             SysInjectFileFault(Path("kept.bin.tmp").c_str(), SysFileFault::Write, ENOSPC);
             return SysBeginOutputFile(out, Path("kept.bin"), &why);
         },
         [] { return true; }, true, {"No space left on device"}, Path("kept.bin")},
        {"the writer stopped for its own reason",
         [&](SysOutputFile& out, std::string& why) { return SysBeginOutputFile(out, Path("kept.bin"), &why); },
         [] { return true; }, false, {"the file could not be written"}, Path("kept.bin")},
        {"a folder below the root became a link",
         [&](SysOutputFile& out, std::string& why) {
             return SysBeginOutputFileBeneath(out, Path("root"), "sub/save.dat", "sub/.save.dat.tmp", &why);
         },
         [&] {
             std::error_code ec;
             fs::rename(Path("root/sub"), Path("root/moved"), ec);
             return !ec && TestMakeSymlink(Path("outside"), Path("root/sub"));
         },
         true, {"'sub': is a link"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SysOutputFile out;
        std::string reason;
        ASSERT_TRUE(c.begin(out, reason)) << reason;
        const std::string temp = out.root.empty() ? out.temp : out.root + "/" + out.temp;
        std::fputs("partial", out.stream);
        if (!c.prepare()) {
            std::string ignored;
            (void)SysCommitOutputFile(out, false, &ignored);
            continue;   // no symbolic links on this system
        }
        errno = EDOM;   // what a caller reading errno afterwards would wrongly report
        EXPECT_FALSE(SysCommitOutputFile(out, c.written, &reason));
        EXPECT_NE(reason, std::strerror(EDOM));
        EXPECT_NE(std::find(c.reasons.begin(), c.reasons.end(), reason), c.reasons.end()) << reason;
        EXPECT_EQ(out.stream, nullptr);
        if (out.root.empty()) {
            EXPECT_FALSE(fs::exists(fs::symlink_status(temp))) << temp;
        }
        if (!c.target.empty()) {
            EXPECT_EQ(Contents(c.target), "old");
        }
        SysClearFileFaults();
    }
    EXPECT_TRUE(fs::is_empty(Path("outside")));
    EXPECT_TRUE(fs::exists(Path("dir_target/inside")));
}

}  // namespace
