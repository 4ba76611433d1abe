// The pak builder: the exact bytes and log lines of a small build, the progress
// marks, listing order and the dot rules, reading a build back through the file
// services, and failed builds that must leave the old pak alone.
#include <algorithm>
#include <cstring>

#include "files_fixture.h"
#include "sys/fs.h"

namespace files_test {
namespace {

using FilesPakBuilder = FilesTest;

// A failed listing is reported with EXPECT and not ASSERT, because gtest's ASSERT macros return
// without a value and cannot stand in a function that returns one. The caller then goes on with
// whatever was listed.
std::vector<DirEntry> Listing(const std::string& dir) {
    std::vector<DirEntry> entries;
    EXPECT_TRUE(SysListDirectory(dir.c_str(), entries)) << dir;
    return entries;
}

// The 47 bytes are 16 of header, 3 of data, 4 for the member count, 8 for "d/a.txt" with its
// terminator, and 16 for the entry's four words.
TEST_F(FilesPakBuilder, ThreeByteFileGivesThe47BytePak) {
    WriteFile("d/a.txt", "abc");
    // The listing is kept because its order, time and attributes depend on the machine. The
    // expected log and the stored words are derived from it and not from constants.
    std::vector<DirEntry> listing = Listing("d");
    int mark = ConsoleCurrentLine();
    BuildPak("d");

    Bytes pak = ReadFileBytes("d.pak");
    ASSERT_EQ(pak.size(), 47u);
    EXPECT_TRUE(std::equal(kPakMagic, kPakMagic + 8, pak.begin()));
    // The directory starts right after the data: 16 + 3 = 19.
    EXPECT_EQ(GetU32(pak, 8), 19u);    // D
    EXPECT_EQ(GetU32(pak, 12), 47u);   // total length
    EXPECT_EQ(std::string(pak.begin() + 16, pak.begin() + 19), "abc");
    EXPECT_EQ(GetU32(pak, 19), 1u);
    // The explicit length 8 takes the terminator into the comparison. After it come the words for
    // offset, size, time and attributes at 31, 35, 39 and 43.
    EXPECT_EQ(std::string(pak.begin() + 23, pak.begin() + 31), std::string("d/a.txt\0", 8));
    EXPECT_EQ(GetU32(pak, 31), 16u);
    EXPECT_EQ(GetU32(pak, 35), 3u);
    auto file = std::find_if(listing.begin(), listing.end(), [](const DirEntry& e) { return e.name == "a.txt"; });
    ASSERT_NE(file, listing.end());
    EXPECT_EQ(GetU32(pak, 39), file->mtime);
    EXPECT_EQ(GetU32(pak, 43), file->attrib);

    std::vector<std::string> expected = {"recursing 'd'.."};
    // Each listed entry gets a quoted line, and the file gets its "Adding" line directly after its
    // own, so the position within the listing matters.
    for (const DirEntry& e : listing) {
        expected.push_back("'d/" + e.name + "'");
        if (e.name == "a.txt") expected.push_back("Adding 0000 'd/a.txt'..");
    }
    for (const char* line : {"Appending 'd/a.txt'..", "[..]", "0000000016 0000000003 'd/a.txt'",
                             "----------------", "Total 47 bytes"})
        expected.push_back(line);
    EXPECT_EQ(LinesSince(mark), expected);
    // The build goes through a temporary file, which must be gone once the pak has its final name.
    EXPECT_FALSE(std::filesystem::exists("d.pak.tmp"));
}

TEST_F(FilesPakBuilder, ProgressMarksOneDotBeforeEveryRead) {
    struct Case {
        size_t size;
        const char* marks;
    };
    // Data is read in pieces of 65536 bytes until a read returns nothing, and that last read has
    // its dot too. So 65536 bytes take two dots, and 65537 take three: a full piece, one byte, and
    // the end.
    const Case cases[] = {{0, "[.]"}, {1, "[..]"}, {65535, "[..]"}, {65536, "[..]"}, {65537, "[...]"}, {131073, "[....]"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        Bytes data = PatternBytes(c.size, 3);
        WriteFile("m.bin", data);
        FILE* out = std::fopen("out.bin", "wb");
        ASSERT_NE(out, nullptr);
        int mark = ConsoleCurrentLine();
        EXPECT_EQ(AppendMember(out, "m.bin"), c.size);
        // The stream must be closed before the file is read back, since buffered bytes may not
        // have reached it yet.
        std::fclose(out);
        EXPECT_EQ(LinesSince(mark), (std::vector<std::string>{"Appending 'm.bin'..", c.marks}));
        EXPECT_EQ(ReadFileBytes("out.bin"), data);
    }
}

TEST_F(FilesPakBuilder, MissingMemberIsStoredEmptyWithOnlyItsAppendingLine) {
    FILE* out = std::fopen("out.bin", "wb");
    ASSERT_NE(out, nullptr);
    int mark = ConsoleCurrentLine();
    EXPECT_EQ(AppendMember(out, "gone.bin"), 0u);
    std::fclose(out);
    EXPECT_EQ(LinesSince(mark), std::vector<std::string>{"Appending 'gone.bin'.."});
    // LinesSince shows completed lines only, so a progress line that was begun and left open would
    // be missed there. Write position 0 rules that out.
    EXPECT_EQ(ConsoleWritePos(), 0);

    std::filesystem::create_directory("d");
    PakRecord pak;
    ASSERT_TRUE(BeginPak(pak, "d"));
    PakEntry entry_template;
    // The field is not const, hence the cast. The name points at a literal, so nothing may write
    // to it or free it.
    entry_template.name = const_cast<char*>("d/gone");
    // The wrong size is there on purpose: the pak must store the 0 bytes that were really
    // appended, not the 99 announced.
    entry_template.size = 99;
    AddEntry(pak, entry_template);
    ASSERT_TRUE(WritePak(pak));
    ClosePak(pak);
    ASSERT_TRUE(OpenPak(pak, "d.pak"));
    ASSERT_EQ(pak.count, 1);
    EXPECT_EQ(pak.entries[0].size, 0u);
    // The first member starts directly behind the 16-byte header, even when it has no data.
    EXPECT_EQ(pak.entries[0].offset, 16u);
    ClosePak(pak);
}

TEST_F(FilesPakBuilder, EmptyOrMissingDirectoryGivesA20BytePak) {
    std::filesystem::create_directory("empty");
    BuildPak("empty");
    // A missing directory is no error for the builder: it gives the same pak as an empty one, 16
    // bytes of header and a count of zero, with the directory at 16.
    BuildPak("missing");
    for (const char* name : {"empty.pak", "missing.pak"}) {
        Bytes pak = ReadFileBytes(name);
        ASSERT_EQ(pak.size(), 20u) << name;
        EXPECT_EQ(GetU32(pak, 8), 16u);
        EXPECT_EQ(GetU32(pak, 12), 20u);
        EXPECT_EQ(GetU32(pak, 16), 0u);
    }
}

// Members in listing order, depth first, dot directories skipped, dot files kept.
std::vector<std::string> ExpectedMembers(const std::string& dir) {
    std::vector<std::string> names;
    // The test is made on directory paths only, so "data/.git" gives nothing while the file
    // "data/.hidden" is still listed by its parent. It would also end the recursion at "." or ".."
    // if a listing held them.
    if (dir.find("/.") != std::string::npos) return names;
    for (const DirEntry& e : Listing(dir)) {
        std::string path = dir + "/" + e.name;
        if (!e.is_directory) {
            names.push_back(path);
        } else {
            // The inner names go in at the place of the directory itself, which gives the
            // depth-first order of the pak.
            std::vector<std::string> inner = ExpectedMembers(path);
            names.insert(names.end(), inner.begin(), inner.end());
        }
    }
    return names;
}

TEST_F(FilesPakBuilder, RoundTripThroughTheFileServices) {
    // The sizes cover an empty member, one of exactly one 65536-byte piece, and one of 70000 bytes
    // that needs a second piece.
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
    // The expected order has to be taken while the directory still has its name; after the rename
    // below it could not be listed.
    std::vector<std::string> expected_order = ExpectedMembers("data");
    // Seven names are expected, so the two files in dot directories are already left out here.
    ASSERT_EQ(expected_order.size(), files.size());

    BuildPak("data");
    std::filesystem::rename("data", "data_moved");   // every read below must come from the pak

    int mark = ConsoleCurrentLine();
    SetResourceBase(0, "data\\");
    EXPECT_EQ(LinesSince(mark).back(), "Resource pak 'data.pak' found.");
    ASSERT_EQ(main_pak.count, static_cast<int32_t>(files.size()));
    for (int32_t i = 0; i < main_pak.count; ++i) EXPECT_EQ(main_pak.entries[i].name, expected_order[i]);

    for (const auto& [name, bytes] : files) {
        for (bool upper : {false, true}) {
            // The five characters of "data/" are cut off because OpenFile puts the base in front
            // again.
            std::string relative = name.substr(5);
            // The upper-case spelling must lead to the same member with the same size and bytes.
            if (upper) std::transform(relative.begin(), relative.end(), relative.begin(), ::toupper);
            SCOPED_TRACE(relative);
            int32_t size = -1;
            FILE* s = OpenFile(relative.c_str(), "rb", &size);
            ASSERT_NE(s, nullptr);
            ASSERT_EQ(size, static_cast<int32_t>(bytes.size()));
            Bytes read(bytes.size());
            // For an empty member there is no block to read and data() may be null, so the stream
            // and its size of 0 are all that is checked.
            if (!read.empty()) {
                EXPECT_EQ(ReadBlock(read.data(), size, s), 1);
            }
            EXPECT_EQ(read, bytes);
            CloseFile(s);
        }
    }
    EXPECT_EQ(open_file_count, 0);
    // The name is neither in the pak nor on the disk, as the directory has been renamed.
    EXPECT_EQ(OpenFile(".git/config", "rb", nullptr), nullptr);
}

TEST_F(FilesPakBuilder, LinkedDirectoriesAreNotEntered) {
    WriteFile("t/a.txt", "a");
    WriteFile("elsewhere/b.txt", "b");
    // A link's target is taken from the link's own directory, so ".." leads to the parent of "t",
    // which contains "t" again.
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
    // The listing order depends on the file system, so the names are sorted before they are
    // compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"t/a.txt", "t/file_link.txt"}));   // a linked file is packed
    ClosePak(pak);
}

TEST_F(FilesPakBuilder, FailedWriteKeepsTheOldPak) {
    WriteFile("d/a.txt", "abc");
    BuildPak("d");
    Bytes good = ReadFileBytes("d.pak");
    ASSERT_EQ(good.size(), 47u);
    WriteFile("d/b.txt", PatternBytes(200000, 9));

    // Opening /dev/full succeeds and writing to it fails for lack of space, so the build breaks
    // during the write and not at creation. The device does not exist on every system, hence the
    // condition.
    if (std::filesystem::exists("/dev/full")) {
        // Every write to the temporary file fails: the target must stay as it was.
        std::filesystem::create_symlink("/dev/full", "d.pak.tmp");
        PakRecord pak;
        ASSERT_TRUE(BeginPak(pak, "d"));
        int mark = ConsoleCurrentLine();
        EXPECT_FALSE(WritePak(pak));
        ClosePak(pak);
        std::vector<std::string> lines = LinesSince(mark);
        EXPECT_EQ(lines.back(), "ERROR: pak 'd.pak' could not be written");
        // The closing total must not be logged for a build that failed.
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "Total 47 bytes"), 0);
        EXPECT_EQ(ReadFileBytes("d.pak"), good);
        // symlink_status looks at the link itself and not at its target, so this says that the
        // temporary name has been removed.
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status("d.pak.tmp")));
    }

    // A stored name the reader could not read back fails the build before any write.
    std::string deep = "d/" + std::string(520, 'n');
    // The name is 2 + 520 = 522 bytes long, more than the 510 that the reader can take whole.
    PakRecord pak;
    ASSERT_TRUE(BeginPak(pak, "d"));
    PakEntry entry_template;
    entry_template.name = deep.data();
    AddEntry(pak, entry_template);
    EXPECT_FALSE(WritePak(pak));
    ClosePak(pak);
    EXPECT_EQ(ReadFileBytes("d.pak"), good);
}

TEST_F(FilesPakBuilder, WritePakRefusesAnOpenPakAndAnUncreatableFile) {
    WriteFile("d/a.txt", "abc");
    BuildPak("d");
    PakRecord pak;
    ASSERT_TRUE(OpenPak(pak, "d.pak"));
    // A record opened for reading cannot be written; it has to be closed and begun again with
    // BeginPak.
    EXPECT_FALSE(WritePak(pak));
    ClosePak(pak);

    // BeginPak does not notice that the target's directory is missing. The failure shows in
    // WritePak, and unlike a failed write it leaves no error line.
    ASSERT_TRUE(BeginPak(pak, "no_such_dir/x"));
    int mark = ConsoleCurrentLine();
    EXPECT_FALSE(WritePak(pak));
    EXPECT_TRUE(LinesSince(mark).empty());   // nothing is logged
    ClosePak(pak);
}

}  // namespace
}  // namespace files_test
