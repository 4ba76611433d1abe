// The pak builder: the exact bytes and log lines of a small build, the progress
// marks, listing order and the dot rules, reading a build back through the file
// services, and failed builds that must leave the old pak alone (with read, listing
// and write failures injected through the OS layer).
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "files_fixture.h"
#include "support/test_env.h"
#include "sys/fs.h"

namespace files_test {
namespace {

using FilesPakBuilder = FilesTest;

// A failed listing is reported but not fatal, so the caller still gets whatever entries were
// filled in; tests that depend on one entry must check for it themselves.
std::vector<DirEntry> Listing(const std::string& dir) {
    std::vector<DirEntry> entries;
    EXPECT_TRUE(SysListDirectory(dir.c_str(), entries)) << dir;
    return entries;
}

// 47 bytes are 16 of header, 3 of member data, 4 for the count, 8 for "d/a.txt" with its zero, and
// 16 for the four words of the entry.
TEST_F(FilesPakBuilder, ThreeByteFileGivesThe47BytePak) {
    WriteFile("d/a.txt", "abc");
    // The listing is taken before the build because it supplies the expected order, time and
    // attributes. The pak itself is written beside "d", not in it, so it cannot turn up here.
    std::vector<DirEntry> listing = Listing("d");
    int mark = ConsoleCurrentLine();
    BuildPak("d");

    Bytes pak = ReadFileBytes("d.pak");
    ASSERT_EQ(pak.size(), 47u);
    EXPECT_TRUE(std::equal(kPakMagic, kPakMagic + 8, pak.begin()));
    // The directory starts right behind the data: 16 bytes of header plus the 3 bytes of "abc"
    // give 19.
    EXPECT_EQ(GetU32(pak, 8), 19u);    // D
    EXPECT_EQ(GetU32(pak, 12), 47u);   // total length
    EXPECT_EQ(std::string(pak.begin() + 16, pak.begin() + 19), "abc");
    EXPECT_EQ(GetU32(pak, 19), 1u);
    // The explicit length of 8 keeps the terminator in the expected string; without it the
    // comparison would stop at 7 characters and miss the stored zero.
    EXPECT_EQ(std::string(pak.begin() + 23, pak.begin() + 31), std::string("d/a.txt\0", 8));
    EXPECT_EQ(GetU32(pak, 31), 16u);
    EXPECT_EQ(GetU32(pak, 35), 3u);
    auto file = std::find_if(listing.begin(), listing.end(), [](const DirEntry& e) { return e.name == "a.txt"; });
    // Has to be fatal: the two lines below dereference the iterator.
    ASSERT_NE(file, listing.end());
    EXPECT_EQ(GetU32(pak, 39), file->mtime);
    EXPECT_EQ(GetU32(pak, 43), file->attrib);

    // The expected log is put together from the real listing, as every entry found gets a quoted
    // line of its own, whatever else the system lists in "d". Only a.txt is followed by an
    // "Adding" line.
    std::vector<std::string> expected = {"recursing 'd'.."};
    for (const DirEntry& e : listing) {
        expected.push_back("'d/" + e.name + "'");
        if (e.name == "a.txt") expected.push_back("Adding 0000 'd/a.txt'..");
    }
    // "[..]" is one dot for the read that gets 3 bytes and one for the read that finds the end.
    // The summary line then shows offset 16 and size 3, each padded to ten digits.
    for (const char* line : {"Appending 'd/a.txt'..", "[..]", "0000000016 0000000003 'd/a.txt'",
                             "----------------", "Total 47 bytes"})
        expected.push_back(line);
    EXPECT_EQ(LinesSince(mark), expected);
    EXPECT_FALSE(std::filesystem::exists("d.pak.tmp"));
}

TEST_F(FilesPakBuilder, ProgressMarksOneDotBeforeEveryRead) {
    struct Case {
        size_t size;
        const char* marks;
    };
    // The file is read in blocks of 65536 bytes, and one last read finds the end, so the dots
    // number the blocks, rounded up, plus one. 65536 bytes need one block and give two dots, 65537
    // need two and give three, 131073 need three and give four. An empty file still costs one
    // read.
    const Case cases[] = {{0, "[.]"}, {1, "[..]"}, {65535, "[..]"}, {65536, "[..]"}, {65537, "[...]"}, {131073, "[....]"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        Bytes data = PatternBytes(c.size, 3);
        WriteFile("m.bin", data);
        FILE* out = std::fopen("out.bin", "wb");
        ASSERT_NE(out, nullptr);
        int mark = ConsoleCurrentLine();
        EXPECT_EQ(AppendMember(out, "m.bin"), c.size);
        // The stream must be closed before out.bin is read back below, or bytes still in its
        // buffer would be missing.
        std::fclose(out);
        EXPECT_EQ(LinesSince(mark), (std::vector<std::string>{"Appending 'm.bin'..", c.marks}));
        EXPECT_EQ(ReadFileBytes("out.bin"), data);
    }
}

// A build that fails keeps the old pak and leaves no temporary file.
void ExpectBuildFailsKeeping(const Bytes& good, const std::string& error_line) {
    // Runs a build of "d" under a fault the caller has already injected, and expects it to fail in
    // either of its two steps. The caller passes the bytes of the old pak and the one error line
    // that has to appear.
    int mark = ConsoleCurrentLine();
    PakRecord pak;
    // The && keeps WritePak from running on a record whose BeginPak failed, which is how an
    // unlistable directory ends the build. ClosePak follows in both cases, so the record is
    // released whichever step failed.
    const bool built = BeginPak(pak, "d") && WritePak(pak);
    ClosePak(pak);
    EXPECT_FALSE(built);
    std::vector<std::string> lines = LinesSince(mark);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), error_line), 1) << ::testing::PrintToString(lines);
    // The dashed line belongs to the summary of a finished build, so a failed one must not print
    // it.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "----------------"), 0);
    EXPECT_EQ(ReadFileBytes("d.pak"), good);
    // symlink_status looks at the name itself, so a link left there would be noticed even if its
    // target did not exist.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status("d.pak.tmp")));
}

TEST_F(FilesPakBuilder, UnreadableMemberOrDirectoryFailsTheWholeBuild) {
    WriteFile("d/a.txt", "abc");
    BuildPak("d");
    const Bytes good = ReadFileBytes("d.pak");
    // Guards the comparisons that follow: if the first build had already failed, "the old pak is
    // unchanged" would prove nothing.
    ASSERT_EQ(good.size(), 47u);
    // Added only after the good pak exists. A build that wrongly succeeded would now give a
    // different pak and be caught by the byte comparison.
    WriteFile("d/sub/b.txt", PatternBytes(70000, 9));

    // The member's reads fail (as a bad disk would; chmod 000 does not stop root).
    SysInjectFileFault("d/sub/b.txt", SysFileFault::Read, EIO);
    ExpectBuildFailsKeeping(good, "ERROR: member 'd/sub/b.txt' cannot be read: Input/output error");
    // Faults stay in force until cleared, so each case clears its own before the next one is set;
    // otherwise the error line could come from the wrong fault.
    SysClearFileFaults();
    // The member cannot be opened at all.
    SysInjectFileFault("d/sub/b.txt", SysFileFault::Open, EACCES);
    ExpectBuildFailsKeeping(good, "ERROR: member 'd/sub/b.txt' cannot be read: Permission denied");
    SysClearFileFaults();
    // A directory of the tree cannot be listed: its members would silently be missing.
    SysInjectFileFault("d/sub", SysFileFault::Open, EACCES);
    // This one fails while the tree is being walked, whereas the two before it name a member that
    // had already been found.
    ExpectBuildFailsKeeping(good, "ERROR: directory 'd/sub' cannot be listed: Permission denied");
    SysClearFileFaults();

    // A member that is gone by the time it is copied.
    int mark = ConsoleCurrentLine();
    FILE* out = std::fopen("out.bin", "wb");
    ASSERT_NE(out, nullptr);
    // A return of 0 is also what an empty member gives, so the log is what tells the two apart: an
    // error line here, "[.]" for an empty file.
    EXPECT_EQ(AppendMember(out, "gone.bin"), 0u);
    std::fclose(out);
    EXPECT_EQ(LinesSince(mark), (std::vector<std::string>{"Appending 'gone.bin'..",
                                                          "ERROR: member 'gone.bin' cannot be read: No such file or directory"}));
}

TEST_F(FilesPakBuilder, FifosSocketsAndDevicesInTheTreeAreSkippedNeverOpened) {
    WriteFile("d/a.txt", "abc");
    ASSERT_TRUE(TestMakeFifo("d/pipe"));   // opening it to read would wait for a writer
    std::filesystem::create_symlink("/dev/zero", "d/zero");   // would read for ever
    std::filesystem::create_symlink("nowhere", "d/dangling");
    int mark = ConsoleCurrentLine();
    // Skipped entries are only warned about; the build still succeeds and holds the one regular
    // file, as the pak opened below shows.
    BuildPak("d");
    std::vector<std::string> lines = LinesSince(mark);
    for (const char* line : {"WARNING: skipping 'd/pipe': not a regular file (FIFO)",
                             "WARNING: skipping 'd/zero': not a regular file (device)",
                             "WARNING: skipping 'd/dangling': not a regular file (dangling link)"})
        EXPECT_EQ(std::count(lines.begin(), lines.end(), line), 1) << line;
    PakRecord pak;
    ASSERT_TRUE(OpenPak(pak, "d.pak"));
    // Fatal, because entries[0] is read next.
    ASSERT_EQ(pak.count, 1);
    EXPECT_STREQ(pak.entries[0].name, "d/a.txt");
    ClosePak(pak);
}

TEST_F(FilesPakBuilder, DotDirectoriesAboveTheTreeDoNotCount) {
    // The tree lies under a dot directory, as in /home/me/.games/g/data.
    WriteFile("home/.games/g/data/a.txt", "abc");
    // A second member one level down shows that directories below such a root are still entered,
    // not only its own files listed.
    WriteFile("home/.games/g/data/sub/b.txt", "b");
    WriteFile("home/.games/g/data/.cache/c.txt", "never stored");
    BuildPak("home/.games/g/data");
    PakRecord pak;
    ASSERT_TRUE(OpenPak(pak, "home/.games/g/data.pak"));
    std::vector<std::string> names;
    for (int32_t i = 0; i < pak.count; ++i) names.emplace_back(pak.entries[i].name);
    // The order in which the system lists a directory is not fixed, so both sides are compared
    // sorted.
    std::sort(names.begin(), names.end());
    // Both stored names contain "/.games", yet they are kept; only .cache, which lies below the
    // root of the build, is left out.
    EXPECT_EQ(names, (std::vector<std::string>{"home/.games/g/data/a.txt", "home/.games/g/data/sub/b.txt"}));
    ClosePak(pak);
}

TEST_F(FilesPakBuilder, EmptyOrMissingDirectoryGivesA20BytePak) {
    std::filesystem::create_directory("empty");
    BuildPak("empty");
    // A missing directory is no error at this level: it gives the same empty pak as an empty
    // directory.
    BuildPak("missing");
    for (const char* name : {"empty.pak", "missing.pak"}) {
        Bytes pak = ReadFileBytes(name);
        ASSERT_EQ(pak.size(), 20u) << name;
        // With no data the directory follows the 16 byte header at once, and its 4 byte count of
        // zero ends the file at 20.
        EXPECT_EQ(GetU32(pak, 8), 16u);
        EXPECT_EQ(GetU32(pak, 12), 20u);
        EXPECT_EQ(GetU32(pak, 16), 0u);
    }
}

// Members in listing order, depth first, dot directories skipped, dot files kept.
std::vector<std::string> ExpectedMembers(const std::string& dir) {
    std::vector<std::string> names;
    // Looks for "/." anywhere in the path, so it suits only a root without a dot directory above
    // it. A dot file such as data/.hidden is added by the caller's loop and never reaches this
    // test, and the entries "." and "..", if listed, stop here too.
    if (dir.find("/.") != std::string::npos) return names;
    for (const DirEntry& e : Listing(dir)) {
        std::string path = dir + "/" + e.name;
        if (!e.is_directory) {
            names.push_back(path);
        } else {
            std::vector<std::string> inner = ExpectedMembers(path);
            // The members of a directory go in at the place where the directory itself was listed,
            // which gives the depth first order.
            names.insert(names.end(), inner.begin(), inner.end());
        }
    }
    return names;
}

TEST_F(FilesPakBuilder, RoundTripThroughTheFileServices) {
    const std::vector<std::pair<std::string, Bytes>> files = {
        {"data/a.txt", PatternBytes(3, 1)},
        {"data/gfx/b.bin", PatternBytes(70000, 2)},
        {"data/gfx/c.bin", PatternBytes(65536, 3)},
        {"data/sub/deeper/d.txt", PatternBytes(10, 4)},
        {"data/empty", {}},
        {"data/.hidden", PatternBytes(5, 5)},
        {"data/z.txt", PatternBytes(1, 6)},
    };
    for (const auto& [name, bytes] : files) WriteFile(name, bytes);
    WriteFile("data/.git/config", "never stored");
    WriteFile("data/sub/.cache/x", "never stored");
    // Worked out before the build and the rename below, while "data" can still be listed.
    std::vector<std::string> expected_order = ExpectedMembers("data");
    // The files under .git and .cache were written too but are not in the table, so equal counts
    // mean the helper left both out.
    ASSERT_EQ(expected_order.size(), files.size());

    BuildPak("data");
    std::filesystem::rename("data", "data_moved");   // every read below must come from the pak

    int mark = ConsoleCurrentLine();
    // The base is given with a trailing backslash and still has to lead to data.pak beside the
    // directory.
    SetResourceBase(0, "data\\");
    EXPECT_EQ(LinesSince(mark).back(), "Resource pak 'data.pak' found.");
    ASSERT_EQ(main_pak.count, static_cast<int32_t>(files.size()));
    for (int32_t i = 0; i < main_pak.count; ++i) EXPECT_EQ(main_pak.entries[i].name, expected_order[i]);

    for (const auto& [name, bytes] : files) {
        for (bool upper : {false, true}) {
            // Drops the five characters of "data/", as names are opened relative to the resource
            // base.
            std::string relative = name.substr(5);
            // The second round asks for the same file in capitals, which must find the member
            // stored in lower case.
            if (upper) std::transform(relative.begin(), relative.end(), relative.begin(), ::toupper);
            SCOPED_TRACE(relative);
            int32_t size = -1;
            FILE* s = OpenFile(relative.c_str(), "rb", &size);
            ASSERT_NE(s, nullptr);
            ASSERT_EQ(size, static_cast<int32_t>(bytes.size()));
            Bytes read(bytes.size());
            // An empty vector may have no storage, and a block of size 0 has nothing to check, so
            // the read is left out for data/empty.
            if (!read.empty()) {
                EXPECT_EQ(ReadBlock(read.data(), size, s), 1);
            }
            EXPECT_EQ(read, bytes);
            CloseFile(s);
        }
    }
    // Every successful OpenFile above was paired with a CloseFile, so the counter must be back at
    // zero.
    EXPECT_EQ(open_file_count, 0);
    // Neither source can supply it: the dot directory was never packed and the tree on disk has
    // been renamed.
    EXPECT_EQ(OpenFile(".git/config", "rb", nullptr), nullptr);
}

TEST_F(FilesPakBuilder, LinkedDirectoriesAreNotEntered) {
    WriteFile("t/a.txt", "a");
    WriteFile("elsewhere/b.txt", "b");
    // The target is relative to "t", so it leads to the test directory that holds "t" itself.
    std::filesystem::create_directory_symlink("..", "t/loop");   // would recurse for ever
    std::filesystem::create_directory_symlink("../elsewhere", "t/linked");
    std::filesystem::create_symlink("../elsewhere/b.txt", "t/file_link.txt");
    int mark = ConsoleCurrentLine();
    BuildPak("t");
    std::vector<std::string> lines = LinesSince(mark);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "> not entering linked directory 't/loop'"), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "> not entering linked directory 't/linked'"), 1);

    PakRecord pak;
    ASSERT_TRUE(OpenPak(pak, "t.pak"));
    std::vector<std::string> names;
    for (int32_t i = 0; i < pak.count; ++i) names.emplace_back(pak.entries[i].name);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"t/a.txt", "t/file_link.txt"}));   // a linked file is packed
    ClosePak(pak);
}

TEST_F(FilesPakBuilder, FailedWriteKeepsTheOldPak) {
    WriteFile("d/a.txt", "abc");
    BuildPak("d");
    Bytes good = ReadFileBytes("d.pak");
    ASSERT_EQ(good.size(), 47u);
    // The extra member makes the new pak differ from the old one, so keeping the old bytes cannot
    // be mistaken for a successful rebuild.
    WriteFile("d/b.txt", PatternBytes(200000, 9));

    // The disk is full: every write to the temporary file fails.
    SysInjectFileFault("d.pak.tmp", SysFileFault::Write, ENOSPC);
    // The message names the pak that was asked for, though the write that failed was to its
    // temporary file.
    ExpectBuildFailsKeeping(good, "ERROR: pak 'd.pak' could not be written: No space left on device");
    SysClearFileFaults();

    // A stored name the reader could not read back fails the build before any write.
    std::string deep = "d/" + std::string(520, 'n');
    PakRecord pak;
    ASSERT_TRUE(BeginPak(pak, "d"));
    PakEntry entry_template;
    entry_template.name = deep.data();
    AddEntry(pak, entry_template);
    // The fault was cleared before, so the refusal can come only from the name.
    EXPECT_FALSE(WritePak(pak));
    ClosePak(pak);
    EXPECT_EQ(ReadFileBytes("d.pak"), good);
}

TEST_F(FilesPakBuilder, LeftOverTemporaryFileIsReplacedAndALinkThereNeverFollowed) {
    WriteFile("d/a.txt", "abc");
    WriteFile("d.pak.tmp", PatternBytes(5000, 1));   // what a killed build leaves
    BuildPak("d");
    // 47 bytes again, so nothing of the 5000 left over has ended up in the pak.
    EXPECT_EQ(ReadFileBytes("d.pak").size(), 47u);
    EXPECT_FALSE(std::filesystem::exists("d.pak.tmp"));

    WriteFile("victim.txt", "keep me");
    std::filesystem::create_symlink("victim.txt", "d.pak.tmp");
    BuildPak("d");
    // Opening the temporary name for writing through the link would have emptied or overwritten
    // this file.
    EXPECT_EQ(ReadFileBytes("victim.txt"), Bytes({'k', 'e', 'e', 'p', ' ', 'm', 'e'}));
    EXPECT_EQ(ReadFileBytes("d.pak").size(), 47u);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status("d.pak.tmp")));

    // A directory in the way is not removed: the build fails and names why.
    std::filesystem::create_directory("d.pak.tmp");
    PakRecord pak;
    ASSERT_TRUE(BeginPak(pak, "d"));
    // Taken after BeginPak, so the listing lines are left out and the error has to be the only
    // line WritePak prints.
    int mark = ConsoleCurrentLine();
    EXPECT_FALSE(WritePak(pak));
    ClosePak(pak);
    EXPECT_EQ(LinesSince(mark), std::vector<std::string>{"ERROR: pak 'd.pak.tmp' cannot be created: a directory stands there"});
}

TEST_F(FilesPakBuilder, WritePakRefusesAnOpenPakAndAnUncreatableFile) {
    WriteFile("d/a.txt", "abc");
    BuildPak("d");
    PakRecord pak;
    ASSERT_TRUE(OpenPak(pak, "d.pak"));
    // A record that came from OpenPak stands for a finished pak being read, and WritePak must turn
    // it down.
    EXPECT_FALSE(WritePak(pak));
    ClosePak(pak);

    // The record is used again after ClosePak. BeginPak succeeds although the directory is
    // missing, so the failure shows up only when WritePak creates its temporary file.
    ASSERT_TRUE(BeginPak(pak, "no_such_dir/x"));
    int mark = ConsoleCurrentLine();
    EXPECT_FALSE(WritePak(pak));
    EXPECT_EQ(LinesSince(mark),
              std::vector<std::string>{"ERROR: pak 'no_such_dir/x.pak.tmp' cannot be created: No such file or directory"});
    ClosePak(pak);
}

}  // namespace
}  // namespace files_test
