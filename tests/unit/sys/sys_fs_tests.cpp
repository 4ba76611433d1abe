// The directory pieces: listing with "." and "..", sizes, times and attribute bits;
// creating directories; replacing files; the executable's directory. Opening outside
// files (refusals that never block), creating output files without following links,
// and the injected failures.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/test_env.h"
#include "sys/fs.h"

namespace {

// Runs the directory and file calls against real files, links and FIFOs in a temporary folder.
// Each SysFs test gets its own folder from SetUp, names things in it through Path, fills files
// through Write and loses it all in TearDown, so no test depends on another's files. The
// executable's directory needs no such folder and is tested outside the fixture. Injected faults
// are not part of the folder: TearDown leaves them alone, so the test that sets them clears them
// itself.
class SysFs : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = TestMakeTempFolder("/tmp/quola-sys-fs-");
        // With an empty dir_, Path("a.txt") would give "/a.txt"; the fatal check keeps the test
        // body from running against the filesystem root.
        ASSERT_FALSE(dir_.empty());
    }
    void TearDown() override {
        std::error_code ec;
        // The error_code form reports failure without throwing, so a failed clean-up does not fail
        // the test. Links are removed as links, so "loop" is not walked and link targets are not
        // emptied through them.
        std::filesystem::remove_all(dir_, ec);
    }
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }
    // Replaces an existing file; the parent folder must already exist. Binary mode keeps the byte
    // count equal to bytes.size(), which the size checks rely on. A failed ASSERT here returns
    // from Write only, and the calling test goes on.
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
    // utimbuf holds the access time first, then the modification time. The two differ so that
    // reporting the wrong one fails the mtime check. This has to follow Write, which would set the
    // time anew.
    utimbuf times{1000000000, 1234567890};
    ASSERT_EQ(utime(Path("a.txt").c_str(), &times), 0);

    std::vector<DirEntry> entries;
    ASSERT_TRUE(SysListDirectory(dir_.c_str(), entries));
    std::map<std::string, DirEntry> by_name;
    for (const DirEntry& e : entries) by_name[e.name] = e;
    // Counted on the vector, not the map: a name listed twice would collapse into one map key and
    // go unnoticed.
    ASSERT_EQ(entries.size(), 6u) << "'.', '..' and four entries";

    struct Expect { const char* name; bool dir; uint32_t size; uint32_t attrib; };
    // A leading dot means hidden, which includes "." and ".."; files carry the archive bit and
    // directories do not; directories report size 0. Mode 0444 has no write bit, hence read-only
    // for "locked.bin".
    const Expect table[] = {
        {".", true, 0, kAttribDirectory | kAttribHidden},
        {"..", true, 0, kAttribDirectory | kAttribHidden},
        {"a.txt", false, 3, kAttribArchive},
        {".hidden", false, 5, kAttribArchive | kAttribHidden},
        {"locked.bin", false, 0, kAttribArchive | kAttribReadOnly},
        {"sub", true, 0, kAttribDirectory},
    };
    for (const Expect& e : table) {
        // Checked before the lookup, because operator[] would insert an empty entry for a missing
        // name.
        ASSERT_EQ(by_name.count(e.name), 1u) << e.name;
        const DirEntry& got = by_name[e.name];
        EXPECT_EQ(got.is_directory, e.dir) << e.name;
        EXPECT_EQ(got.size, e.size) << e.name;
        EXPECT_EQ(got.attrib, e.attrib) << e.name << ": expected 0x" << std::hex << e.attrib << ", got 0x" << got.attrib;
        EXPECT_FALSE(got.is_link) << e.name;
    }
    EXPECT_EQ(by_name["a.txt"].mtime, 1234567890u);
}

// "loop" points at its own folder, so a walk that followed it would descend through loop/loop
// without end. is_directory describes the target and is_link the entry itself, so a walk has to
// test is_link too. A dangling link is still listed, as a link that is no directory.
TEST_F(SysFs, LinkedDirectoriesAreMarkedSoWalksCanAvoidLoops) {
    ASSERT_TRUE(TestMakeSymlink(".", Path("loop")));
    ASSERT_TRUE(TestMakeSymlink("missing-target", Path("dangling")));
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
            EXPECT_FALSE(e.is_directory);
            ++seen;
        }
    }
    // Without this count, an entry left out of the listing would skip its checks and pass.
    EXPECT_EQ(seen, 2);
}

TEST_F(SysFs, MissingDirectoryCannotBeListed) {
    // Starts with three entries to show that a failed listing empties the vector instead of
    // leaving old results.
    std::vector<DirEntry> entries(3);
    EXPECT_FALSE(SysListDirectory(Path("nowhere").c_str(), entries));
    EXPECT_TRUE(entries.empty());
}

TEST_F(SysFs, CreateDirectoryAcceptsAnExistingOneButNotAFile) {
    EXPECT_TRUE(SysCreateDirectory(Path("logs").c_str()));
    EXPECT_TRUE(SysCreateDirectory(Path("logs").c_str()));
    Write("plain", "x");
    EXPECT_FALSE(SysCreateDirectory(Path("plain").c_str()));
    // Only the last component is created; missing parents are a failure.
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
            // "new" has 3 bytes and "old-contents" 12, so the size tells whose contents survived.
            EXPECT_EQ(e.size, 3u);
        }
    }
    EXPECT_TRUE(found_old);
    // The reason comes as text on every platform (MoveFileExW leaves errno alone).
    std::string reason;
    EXPECT_FALSE(SysReplaceFile(Path("gone").c_str(), Path("old.pak").c_str(), &reason));
    EXPECT_EQ(reason, "No such file or directory");
}

TEST(SysFsExecutable, DirectoryHoldsTheRunningProgram) {
    const std::string dir = SysExecutableDir();
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir.front(), '/');
    // The trailing slash lets callers append a file name directly, as the next check does. That
    // check also needs the test program to be named sys_tests.
    EXPECT_EQ(dir.back(), '/');
    EXPECT_EQ(access((dir + "sys_tests").c_str(), X_OK), 0) << dir;
}

TEST_F(SysFs, InputFilesMustBeRegularAndWithinTheLimit) {
    Write("small.txt", "hello");
    ASSERT_TRUE(TestMakeFifo(Path("pipe")));   // no writer: a blocking open would hang
    ASSERT_TRUE(SysCreateDirectory(Path("dir").c_str()));
    std::filesystem::create_symlink(Path("small.txt"), Path("link.txt"));
    struct Case {
        std::string path;
        int64_t limit;
        const char* reason;   // null: opened
    };
    // The limit is inclusive: the 5 bytes of "hello" pass a limit of 5 and fail a limit of 4.
    const Case cases[] = {
        {Path("small.txt"), kNoSizeLimit, nullptr},
        {Path("small.txt"), 5, nullptr},
        {Path("small.txt"), 4, "5 bytes, more than the limit of 4"},
        {Path("link.txt"), kNoSizeLimit, nullptr},   // a link to a regular file is read
        {Path("pipe"), kNoSizeLimit, "not a regular file (FIFO)"},
        {"/dev/zero", kNoSizeLimit, "not a regular file (device)"},
        {Path("dir"), kNoSizeLimit, "not a regular file (directory)"},
        {Path("missing"), kNoSizeLimit, "No such file or directory"},
        {"", kNoSizeLimit, "no file name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string reason;
        int64_t size = -1;
        FILE* f = SysOpenInputFile(c.path.c_str(), "rb", c.limit, &size, &reason);
        EXPECT_EQ(f != nullptr, c.reason == nullptr) << reason;
        if (f) {
            EXPECT_EQ(size, 5);
            // Eight zeroed bytes for five of text: the short read shows the end of the file, and
            // the remaining zeros terminate the string.
            char text[8] = {};
            EXPECT_EQ(std::fread(text, 1, sizeof text, f), 5u);   // reads block as usual again
            EXPECT_STREQ(text, "hello");
            std::fclose(f);
        } else {
            EXPECT_EQ(reason, c.reason);
        }
        std::vector<unsigned char> bytes;
        // Reading whole files must accept and refuse the same cases, takes a null reason, and
        // leaves the vector empty on refusal.
        EXPECT_EQ(SysReadInputFile(c.path.c_str(), c.limit, bytes, nullptr), c.reason == nullptr);
        EXPECT_EQ(bytes.size(), c.reason == nullptr ? 5u : 0u);
    }
    EXPECT_TRUE(SysPathIsMissing(Path("missing").c_str()));
    // The pipe is refused as input yet exists, so a refusal alone does not mean the path is
    // missing.
    EXPECT_FALSE(SysPathIsMissing(Path("pipe").c_str()));
}

TEST_F(SysFs, OutputFilesReplaceFilesAndLinksButNeverFollowThem) {
    Write("victim.txt", "keep");
    std::filesystem::create_symlink(Path("victim.txt"), Path("out.txt"));
    std::string reason;
    FILE* f = SysCreateOutputFile(Path("out.txt").c_str(), &reason);
    ASSERT_NE(f, nullptr) << reason;
    std::fputs("new", f);
    std::fclose(f);
    EXPECT_FALSE(std::filesystem::is_symlink(Path("out.txt")));
    EXPECT_EQ(std::filesystem::file_size(Path("out.txt")), 3u);
    // Had the link been followed, "new" would have cut the victim from 4 bytes to 3. The stream is
    // closed first, since buffered text does not count in file_size.
    EXPECT_EQ(std::filesystem::file_size(Path("victim.txt")), 4u);
    ASSERT_TRUE(TestMakeFifo(Path("pipe")));
    EXPECT_EQ(SysCreateOutputFile(Path("pipe").c_str(), &reason), nullptr);
    EXPECT_EQ(reason, "a FIFO stands there");
}

TEST_F(SysFs, FilesBeneathARootStayInsideIt) {
    ASSERT_TRUE(SysCreateDirectory(Path("root").c_str()));
    ASSERT_TRUE(SysCreateDirectory(Path("outside").c_str()));
    std::filesystem::create_directory_symlink(Path("outside"), Path("root/linked"));
    const std::string root = Path("root");
    std::string reason;
    // Neither "a" nor "a/b" exists yet; they are made on the way, unlike with SysCreateDirectory.
    FILE* f = SysCreateFileBeneath(root.c_str(), "a/b/c.txt", &reason);
    ASSERT_NE(f, nullptr) << reason;
    std::fclose(f);
    EXPECT_TRUE(std::filesystem::is_regular_file(Path("root/a/b/c.txt")));
    EXPECT_EQ(SysCreateFileBeneath(root.c_str(), "linked/x.txt", &reason), nullptr);
    EXPECT_EQ(reason, "'linked': is a link");
    EXPECT_FALSE(std::filesystem::exists(Path("outside/x.txt")));
    // Refused by spelling: "a/.." is rejected although it would resolve to the root itself.
    for (const char* bad : {"../x", "a/./x", "a//x", "a/.."}) {
        EXPECT_EQ(SysCreateFileBeneath(root.c_str(), bad, &reason), nullptr) << bad;
    }
    // Reading below the root: the refusals of SysOpenInputFile, and no link at all.
    Write("outside/secret", "12345");
    Write("root/a/b/c.txt", "hello");
    std::filesystem::create_symlink(Path("outside/secret"), Path("root/a/name_link"));
    ASSERT_TRUE(TestMakeFifo(Path("root/a/pipe")));
    // A link in the middle of the path is reported by its component, a link at the end as the
    // wrong kind of file. Both targets exist, so neither refusal comes from a missing file.
    const std::pair<const char*, const char*> reads[] = {
        {"a/b/c.txt", nullptr},
        {"linked/secret", "'linked': is a link"},
        {"a/name_link", "not a regular file (link)"},
        {"a/pipe", "not a regular file (FIFO)"},
        {"a/b", "not a regular file (directory)"},
        {"a/missing", "No such file or directory"},
        {"a/../b", "bad path component '..'"},
    };
    for (const auto& [relative, refusal] : reads) {
        SCOPED_TRACE(relative);
        int64_t size = -1;
        FILE* in = SysOpenInputFileBeneath(root.c_str(), relative, kNoSizeLimit, &size, &reason);
        EXPECT_EQ(in != nullptr, refusal == nullptr) << reason;
        if (in != nullptr) {
            EXPECT_EQ(size, 5);
            std::fclose(in);
        } else {
            EXPECT_EQ(reason, refusal);
        }
    }
}

TEST_F(SysFs, InjectedFailuresReachReadsWritesAndListings) {
    Write("in.txt", "hello");
    SysInjectFileFault(Path("in.txt").c_str(), SysFileFault::Read, EIO);
    SysInjectFileFault(Path("out.txt").c_str(), SysFileFault::Write, ENOSPC);
    // This fault covers opening the folder itself for listing, not the files in it: in.txt below
    // still fails with its own EIO.
    SysInjectFileFault(dir_.c_str(), SysFileFault::Open, EACCES);
    std::vector<unsigned char> bytes;
    std::string reason;
    EXPECT_FALSE(SysReadInputFile(Path("in.txt").c_str(), kNoSizeLimit, bytes, &reason));
    EXPECT_EQ(reason, "Input/output error");
    FILE* out = SysCreateOutputFile(Path("out.txt").c_str(), &reason);
    ASSERT_NE(out, nullptr);
    std::fputs("x", out);
    // Creation succeeds because the fault is on writing, and fputs only fills the buffer; the
    // flush is the first real write. The error is fetched before fclose, which ends the stream's
    // life.
    EXPECT_NE(std::fflush(out), 0);
    EXPECT_EQ(SysStreamErrno(out), ENOSPC);
    std::fclose(out);
    std::vector<DirEntry> entries;
    EXPECT_FALSE(SysListDirectory(dir_.c_str(), entries, &reason));
    EXPECT_EQ(reason, "Permission denied");
    SysClearFileFaults();
    // The same calls succeed once the faults are cleared, so the failures came from the injection
    // alone.
    EXPECT_TRUE(SysReadInputFile(Path("in.txt").c_str(), kNoSizeLimit, bytes, &reason));
    EXPECT_TRUE(SysListDirectory(dir_.c_str(), entries, &reason));
}

}  // namespace
