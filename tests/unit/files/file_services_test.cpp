// The resource base, ResolvePath's bound, the file services' count of open handles,
// and ReadResource.
#include <cstring>

#include "files_fixture.h"

namespace files_test {
namespace {

using FilesResourceBase = FilesTest;
using FilesServices = FilesTest;

// Checks how a resource base becomes a path prefix and a pak name, how names are resolved against
// it, how open streams are counted, and where ReadResource finds its data. SetResourceBase opens
// the pak, so a test that needs one writes it to disk first; later reads go through the shared
// main_pak. Every test starts in an empty directory after ResetFiles, with no base set and a count
// of zero. Log checks take a mark from the ring first and compare only the lines added after it.
// Both suite names are aliases of one fixture and only group the tests.
TEST_F(FilesResourceBase, FormsAndPakNames) {
    struct Case {
        const char* given;
        const char* base;
        const char* pak;
    };
    // Backslashes turn into slashes and a final slash is added unless there is one. The pak name
    // is the base without that slash plus ".pak", so "a\b\c" gives "a/b/c/" and "a/b/c.pak", and
    // an empty base gives "/" and ".pak".
    const Case cases[] = {
        {"data\\", "data/", "data.pak"},
        {"data", "data/", "data.pak"},
        {"data/", "data/", "data.pak"},
        {"a\\b\\c", "a/b/c/", "a/b/c.pak"},
        {"", "/", ".pak"},
        {"/", "/", ".pak"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        int mark = ConsoleCurrentLine();
        SetResourceBase(3, c.given);
        EXPECT_STREQ(GetResourceBase(), c.base);
        std::vector<std::string> expected = {std::string("Resource base #3 set to '") + c.base + "'",
                                             std::string("Resource pak '") + c.pak + "' not available."};
        EXPECT_EQ(LinesSince(mark), expected);
        EXPECT_EQ(main_pak.file, nullptr);
    }
}

TEST_F(FilesResourceBase, OpensThePakOfTheBaseAndClosesItOnTheNextBase) {
    // Member names in the pak include the base, here "data/a.txt".
    WriteFile("data.pak", MakePak({{"data/a.txt", {'x'}}}));
    int mark = ConsoleCurrentLine();
    SetResourceBase(0, "data\\");
    EXPECT_EQ(LinesSince(mark).back(), "Resource pak 'data.pak' found.");
    ASSERT_NE(main_pak.file, nullptr);
    EXPECT_EQ(main_pak.count, 1);

    // There is no other.pak, so this shows the old pak being let go even when no new one takes its
    // place.
    SetResourceBase(1, "other");
    EXPECT_EQ(main_pak.file, nullptr);
    EXPECT_EQ(main_pak.entries, nullptr);
    EXPECT_EQ(main_pak.path, nullptr);
}

TEST_F(FilesResourceBase, OverlongBaseIsRefusedAndTheOldOneKept) {
    SetResourceBase(0, "data");
    std::string fits(510, 'b');   // plus the appended '/' makes 511
    SetResourceBase(1, fits.c_str());
    EXPECT_EQ(std::strlen(GetResourceBase()), 511u);

    SetResourceBase(2, "data");
    // With the added slash this would make 512 characters, one more than the longest base taken
    // above.
    std::string too_long(511, 'b');
    int mark = ConsoleCurrentLine();
    SetResourceBase(3, too_long.c_str());
    EXPECT_STREQ(GetResourceBase(), "data/");
    std::vector<std::string> lines = LinesSince(mark);
    // A refusal logs this one line and nothing about a pak, as the old base stays in force.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("ERROR: resource base #3 refused", 0), 0u) << lines[0];
}

TEST_F(FilesResourceBase, ResolvePathJoinsWithoutSeparatorAndRefusesOverflow) {
    EXPECT_STREQ(ResolvePath("x.png"), "x.png");   // empty base: the current directory
    SetResourceBase(0, "data");
    // The join is plain text: ".." is kept as given and not folded away.
    EXPECT_STREQ(ResolvePath("gfx/../x.png"), "data/gfx/../x.png");

    // One byte is for the terminating zero and five are for "data/". With the limit of 1023 the
    // name has 1018 characters, and one more makes the 1024 that the refusal reports.
    std::string longest(kResolvedPathBytes - 1 - 5, 'n');   // "data/" + name fills the buffer
    const char* resolved = ResolvePath(longest.c_str());
    ASSERT_NE(resolved, nullptr);
    EXPECT_EQ(std::strlen(resolved), static_cast<size_t>(kResolvedPathBytes - 1));

    std::string one_more = longest + "n";
    int mark = ConsoleCurrentLine();
    EXPECT_EQ(ResolvePath(one_more.c_str()), nullptr);
    std::vector<std::string> lines = LinesSince(mark);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("ERROR: path of 1024 characters refused (limit 1023)", 0), 0u) << lines[0];
    // Callers of ResolvePath must pass its null on as a failure, without counting a handle.
    EXPECT_EQ(OpenFile(one_more.c_str(), "rb", nullptr), nullptr);
    EXPECT_EQ(ReadResource(one_more.c_str(), nullptr), nullptr);
    EXPECT_EQ(open_file_count, 0);
}

TEST_F(FilesServices, TwoOpensThreeClosesWarnOnceAndEndAtMinusOne) {
    WriteFile("a.txt", "hello");
    // Starts at a value no file can have, so the 5 below must have been written by OpenFile.
    int32_t size = -7;
    FILE* a = OpenFile("a.txt", "rb", &size);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(size, 5);
    EXPECT_EQ(ReadChar(a), 'h');   // measuring the size left the stream at the start
    FILE* b = OpenFile("a.txt", "rb", nullptr);
    FILE* c = std::fopen("a.txt", "rb");   // a stream the services never handed out
    ASSERT_TRUE(b && c);
    EXPECT_EQ(open_file_count, 2);

    int mark = ConsoleCurrentLine();
    CloseFile(a);
    CloseFile(b);
    EXPECT_TRUE(LinesSince(mark).empty());
    EXPECT_EQ(open_file_count, 0);
    // The count is not held at zero: two opens and three closes leave -1, and the warning comes
    // with the close that goes below zero.
    CloseFile(c);
    EXPECT_EQ(LinesSince(mark), std::vector<std::string>{"WARNING: CloseFile closing too many file handles!"});
    EXPECT_EQ(open_file_count, -1);
}

TEST_F(FilesServices, MissingFilesAndBadArgumentsGiveDefinedResults) {
    int mark = ConsoleCurrentLine();
    int32_t size = 42;
    EXPECT_EQ(OpenFile("missing.txt", "rb", &size), nullptr);
    // A failed open leaves the caller's size as it was.
    EXPECT_EQ(size, 42);
    EXPECT_EQ(OpenFile(nullptr, "rb", nullptr), nullptr);
    EXPECT_TRUE(LinesSince(mark).empty());   // a missing file is not logged
    std::filesystem::create_directory("adir");
    EXPECT_EQ(OpenFile("adir", "rb", nullptr), nullptr);
    EXPECT_EQ(OpenFile("adir", "wb", nullptr), nullptr);
    EXPECT_EQ(open_file_count, 0);
    // Missing files and null names fail silently, but a directory is logged, with different
    // wording for reading and for writing.
    EXPECT_EQ(LinesSince(mark), (std::vector<std::string>{"WARNING: OpenFile 'adir' refused: not a regular file (directory)",
                                                          "WARNING: OpenFile 'adir' refused: not a regular file"}));

    EXPECT_EQ(ReadChar(nullptr), -1);
    EXPECT_EQ(SeekFile(nullptr, 0, 0), -1);
    char buffer[4];
    EXPECT_EQ(ReadBlock(buffer, 4, nullptr), 0);
    // Closing null must not lower the count, or it would stand at -1 here.
    CloseFile(nullptr);
    EXPECT_EQ(open_file_count, 0);
}

TEST_F(FilesServices, ReadCharSeekAndReadBlock) {
    WriteFile("b.bin", Bytes{1, 2, 3, 4, 5, 0xFF});
    FILE* s = OpenFile("b.bin", "rb", nullptr);
    ASSERT_NE(s, nullptr);
    unsigned char block[4] = {};
    // The result is the number of whole blocks read, 1 or 0, and not a number of bytes.
    EXPECT_EQ(ReadBlock(block, 4, s), 1);
    EXPECT_EQ(block[3], 4);
    EXPECT_EQ(ReadBlock(block, 4, s), 0);   // only two bytes were left
    // The origins are 0 for the start, 1 for the current position and 2 for the end, so this lands
    // on the last byte.
    EXPECT_EQ(SeekFile(s, -1, 2), 0);
    EXPECT_EQ(ReadChar(s), 0xFF);          // a byte 0xFF is not the end
    EXPECT_EQ(ReadChar(s), -1);
    EXPECT_EQ(SeekFile(s, 1, 0), 0);
    // One byte from the start and one more from there is offset 2, which holds the value 3.
    EXPECT_EQ(SeekFile(s, 1, 1), 0);
    EXPECT_EQ(ReadChar(s), 3);
    // An unknown origin and, below, a negative block size are reported as failures.
    EXPECT_NE(SeekFile(s, 0, 7), 0);
    EXPECT_EQ(ReadBlock(block, -4, s), 0);
    CloseFile(s);
}

TEST_F(FilesServices, ReadResourcePrefersThePakMemberThenTheDisk) {
    WriteFile("data.pak", MakePak({{"data/a.txt", {'p', 'a', 'k'}}, {"data/empty", {}}}));
    WriteFile("data/a.txt", "disk");
    WriteFile("data/only_on_disk.txt", "disk2");
    SetResourceBase(0, "data");

    int32_t size = 0;
    // The upper-case name finds "data/a.txt" in the pak. The disk file of the same name holds four
    // bytes, so a size of 3 tells which one was read.
    unsigned char* a = ReadResource("A.TXT", &size);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(size, 3);
    EXPECT_EQ(std::memcmp(a, "pak", 3), 0);
    std::free(a);

    // An empty member gives a non-null block of size 0, which keeps it apart from the null of a
    // missing resource; the caller frees it all the same.
    unsigned char* empty = ReadResource("empty", &size);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(size, 0);
    std::free(empty);

    unsigned char* disk = ReadResource("only_on_disk.txt", &size);
    ASSERT_NE(disk, nullptr);
    EXPECT_EQ(size, 5);
    EXPECT_EQ(std::memcmp(disk, "disk2", 5), 0);
    std::free(disk);

    EXPECT_EQ(ReadResource("nothing", &size), nullptr);
    // Neither the read from disk nor the failed lookup may leave a handle counted as open.
    EXPECT_EQ(open_file_count, 0);
}

}  // namespace
}  // namespace files_test
