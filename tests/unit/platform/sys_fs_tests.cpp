// The directory pieces: listing with "." and "..", sizes, times and attribute bits;
// creating directories; replacing files; the executable's directory.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "sys/fs.h"

namespace {

// Each test works in its own temporary directory, made in SetUp and removed with its contents in
// TearDown. Files are prepared with Write and plain system calls, then the directory functions are
// called and their effect is read back, mostly through SysListDirectory. The last test stands
// outside the fixture because it looks only at the running program's own location.
class SysFs : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/quola-sys-fs-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }
    void Write(const std::string& name, const std::string& bytes) const {
        FILE* f = std::fopen(Path(name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    std::string dir_;
};

TEST_F(SysFs, ListingReportsEveryEntryWithItsAttributes) {
    Write("a.txt", "abc");
    Write(".hidden", "12345");
    Write("locked.bin", "");
    ASSERT_EQ(chmod(Path("locked.bin").c_str(), 0444), 0);
    ASSERT_TRUE(SysCreateDirectory(Path("sub").c_str()));
    // Access time first, then modification time. They differ so that a listing reporting the wrong
    // one fails the mtime check at the end.
    utimbuf times{1000000000, 1234567890};
    ASSERT_EQ(utime(Path("a.txt").c_str(), &times), 0);

    std::vector<DirEntry> entries;
    ASSERT_TRUE(SysListDirectory(dir_.c_str(), entries));
    std::map<std::string, DirEntry> by_name;
    for (const DirEntry& e : entries) by_name[e.name] = e;
    // The count is taken from the vector because the map would merge duplicate names. Together
    // with the lookups below it proves that each name came exactly once.
    ASSERT_EQ(entries.size(), 6u) << "'.', '..' and four entries";

    struct Expect { const char* name; bool dir; uint32_t size; uint32_t attrib; };
    // Directories report size 0 whatever the file system says. A leading dot sets the hidden bit,
    // even for "." and "..", and a file without write permission gets the read-only bit.
    const Expect table[] = {
        {".", true, 0, kAttribDirectory | kAttribHidden},
        {"..", true, 0, kAttribDirectory | kAttribHidden},
        {"a.txt", false, 3, kAttribArchive},
        {".hidden", false, 5, kAttribArchive | kAttribHidden},
        {"locked.bin", false, 0, kAttribArchive | kAttribReadOnly},
        {"sub", true, 0, kAttribDirectory},
    };
    for (const Expect& e : table) {
        ASSERT_EQ(by_name.count(e.name), 1u) << e.name;
        const DirEntry& got = by_name[e.name];
        EXPECT_EQ(got.is_directory, e.dir) << e.name;
        EXPECT_EQ(got.size, e.size) << e.name;
        EXPECT_EQ(got.attrib, e.attrib) << e.name << ": expected 0x" << std::hex << e.attrib << ", got 0x" << got.attrib;
        EXPECT_FALSE(got.is_link) << e.name;
    }
    EXPECT_EQ(by_name["a.txt"].mtime, 1234567890u);
}

TEST_F(SysFs, LinkedDirectoriesAreMarkedSoWalksCanAvoidLoops) {
    // The target is relative to the link's own directory, so loop leads back to dir_ and a walk
    // that followed it would never end.
    ASSERT_EQ(symlink(".", Path("loop").c_str()), 0);
    ASSERT_EQ(symlink("missing-target", Path("dangling").c_str()), 0);
    std::vector<DirEntry> entries;
    ASSERT_TRUE(SysListDirectory(dir_.c_str(), entries));
    int seen = 0;
    for (const DirEntry& e : entries) {
        if (e.name == "loop") {
            EXPECT_TRUE(e.is_link);
            EXPECT_TRUE(e.is_directory);
            ++seen;
        } else if (e.name == "dangling") {
            EXPECT_TRUE(e.is_link);
            // A link with no target is still listed, but as something other than a directory.
            EXPECT_FALSE(e.is_directory);
            ++seen;
        }
    }
    EXPECT_EQ(seen, 2);
}

TEST_F(SysFs, MissingDirectoryCannotBeListed) {
    // Starts with three stale entries to show that a failed listing empties the vector.
    std::vector<DirEntry> entries(3);
    EXPECT_FALSE(SysListDirectory(Path("nowhere").c_str(), entries));
    EXPECT_TRUE(entries.empty());
}

TEST_F(SysFs, CreateDirectoryAcceptsAnExistingOneButNotAFile) {
    EXPECT_TRUE(SysCreateDirectory(Path("logs").c_str()));
    EXPECT_TRUE(SysCreateDirectory(Path("logs").c_str()));
    Write("plain", "x");
    EXPECT_FALSE(SysCreateDirectory(Path("plain").c_str()));
    // Only the last part of a path is created, so missing parents make the call fail.
    EXPECT_FALSE(SysCreateDirectory(Path("no/such/parent").c_str()));
}

TEST_F(SysFs, ReplaceFileMovesOverTheTarget) {
    Write("new.pak", "new");
    Write("old.pak", "old-contents");
    ASSERT_TRUE(SysReplaceFile(Path("new.pak").c_str(), Path("old.pak").c_str()));
    std::vector<DirEntry> entries;
    ASSERT_TRUE(SysListDirectory(dir_.c_str(), entries));
    bool found_old = false;
    for (const DirEntry& e : entries) {
        EXPECT_NE(e.name, "new.pak");
        if (e.name == "old.pak") {
            found_old = true;
            // Size 3 is that of "new"; the old contents had 12 bytes.
            EXPECT_EQ(e.size, 3u);
        }
    }
    EXPECT_TRUE(found_old);
    // A missing source is reported as a failure.
    EXPECT_FALSE(SysReplaceFile(Path("gone").c_str(), Path("old.pak").c_str()));
}

TEST(SysFsExecutable, DirectoryHoldsTheRunningProgram) {
    const std::string dir = SysExecutableDir();
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir.front(), '/');
    // The closing slash is part of the result, so a file name can be appended directly, as the
    // next check does.
    EXPECT_EQ(dir.back(), '/');
    EXPECT_EQ(access((dir + "sys_tests").c_str(), X_OK), 0) << dir;
}

}  // namespace
