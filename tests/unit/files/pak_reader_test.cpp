// The pak reader: broken paks refused as a whole, the name index against the
// directory-order scan, and the streams handed out for members.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>

#include "files_fixture.h"
#include "support/test_env.h"
#include "sys/fs.h"

namespace files_test {
namespace {

using FilesPakReader = FilesTest;

// "p/a" = AAAA at 16, "p/bb" = BBBBBB at 20; D = 26; entries at 30 and 50; length 71.
Bytes TwoMemberPak() {
    // The first entry takes 4 bytes of name and 16 of words, 30 to 50; the second takes 5 and 16,
    // 50 to 71.
    return MakePak({{"p/a", {'A', 'A', 'A', 'A'}}, {"p/bb", {'B', 'B', 'B', 'B', 'B', 'B'}}});
}

// The state expected both after a refused open and after ClosePak: no pointer left behind and a
// count of zero, so a loop over the entries does nothing.
void ExpectCleared(const PakRecord& pak) {
    EXPECT_EQ(pak.file, nullptr);
    EXPECT_EQ(pak.entries, nullptr);
    EXPECT_EQ(pak.path, nullptr);
    EXPECT_EQ(pak.index, nullptr);
    EXPECT_EQ(pak.count, 0);
}

// The damage table below patches fixed byte positions. If the layout made by MakePak changes, this
// test fails first and points to the cause.
TEST_F(FilesPakReader, LayoutOfTheHandMadePakIsWhatTheTableAssumes) {
    Bytes pak = TwoMemberPak();
    ASSERT_EQ(pak.size(), 71u);
    EXPECT_EQ(GetU32(pak, 8), 26u);
    // The offset word follows the name and its zero: 30 + 4 for "p/a", and 50 + 5 for "p/bb"
    // below. The size word lies 4 bytes further on, at 38 and 59.
    EXPECT_EQ(GetU32(pak, 34), 16u);
    EXPECT_EQ(GetU32(pak, 55), 20u);
}

TEST_F(FilesPakReader, BrokenPaksAreRefusedAsAWhole) {
    struct Case {
        const char* what;
        // Changes a fresh copy of the sound pak in place, so the cases do not build on one
        // another.
        std::function<void(Bytes&)> damage;
        bool opens;
        int count;
    };
    // The limits are hit exactly. A directory at 68 leaves 3 bytes for a 4 byte count. The second
    // member starts at 20, so size 51 ends at 71 and is accepted, while 52 ends at 72 and is not.
    // 0xFFFFFFF0 + 0x20 wraps to 0x10, which would look valid in 32 bits. The pak cut to 64 bytes
    // also declares 64, so only the check of the entry itself can refuse it. A negative count
    // opens as an empty pak.
    const Case cases[] = {
        {"sound", [](Bytes&) {}, true, 2},
        {"wrong magic", [](Bytes& b) { b[4] = 'X'; }, false, 0},
        {"file one byte longer than declared", [](Bytes& b) { b.push_back(0); }, false, 0},
        {"declared one byte more than the file", [](Bytes& b) { SetU32(b, 12, 72); }, false, 0},
        {"header cut", [](Bytes& b) { b.resize(10); }, false, 0},
        {"empty file", [](Bytes& b) { b.clear(); }, false, 0},
        {"directory offset at the end", [](Bytes& b) { SetU32(b, 8, 71); }, false, 0},
        {"directory offset with no room for the count", [](Bytes& b) { SetU32(b, 8, 68); }, false, 0},
        {"directory offset far beyond", [](Bytes& b) { SetU32(b, 8, 0xFFFFFFFF); }, false, 0},
        {"huge count", [](Bytes& b) { SetU32(b, 26, 0x7FFFFFFF); }, false, 0},
        {"count one more than fits", [](Bytes& b) { SetU32(b, 26, 3); }, false, 0},
        {"member size past the end", [](Bytes& b) { SetU32(b, 59, 52); }, false, 0},
        {"member offset past the end", [](Bytes& b) { SetU32(b, 34, 71); }, false, 0},
        {"offset plus size wraps 32 bits", [](Bytes& b) { SetU32(b, 34, 0xFFFFFFF0); SetU32(b, 38, 0x20); }, false, 0},
        {"last name running to the end without terminator",
         [](Bytes& b) { std::fill(b.begin() + 50, b.end(), 'x'); }, false, 0},
        {"last entry cut inside its words", [](Bytes& b) { b.resize(64); SetU32(b, 12, 64); }, false, 0},
        {"count zero", [](Bytes& b) { SetU32(b, 26, 0); }, true, 0},
        {"negative count", [](Bytes& b) { SetU32(b, 26, 0xFFFFFFFF); }, true, 0},
        {"member ending exactly at the end of the file", [](Bytes& b) { SetU32(b, 59, 51); }, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bytes = TwoMemberPak();
        c.damage(bytes);
        WriteFile("p.pak", bytes);

        PakRecord pak;
        EXPECT_EQ(OpenPak(pak, "p.pak"), c.opens);
        if (c.opens) {
            EXPECT_NE(pak.file, nullptr);
            EXPECT_EQ(pak.count, c.count);
            EXPECT_EQ(pak.length, bytes.size());
            ClosePak(pak);
        }
        // Runs for both outcomes: a refused pak must leave the record as empty as a closed one.
        ExpectCleared(pak);

        int mark = ConsoleCurrentLine();
        // The same bytes again through the resource base, which appends ".pak" to "p" and reports
        // the outcome in the log instead of returning it.
        SetResourceBase(0, "p");
        EXPECT_EQ(LinesSince(mark).back(),
                  c.opens ? "Resource pak 'p.pak' found." : "Resource pak 'p.pak' not available.");
        EXPECT_EQ(main_pak.file != nullptr, c.opens);
        // main_pak is shared by all cases, so it is reset before the next one overwrites p.pak.
        ResetFiles();
    }
}

TEST_F(FilesPakReader, MissingPakAndReasonsForTools) {
    PakRecord pak;
    char reason[128];
    // The reason is written into the caller's buffer, whose size is passed along; the plain
    // OpenPak used elsewhere gives only the yes or no.
    EXPECT_FALSE(OpenPakChecked(pak, "none.pak", reason, sizeof reason));
    EXPECT_STREQ(reason, "cannot be opened: No such file or directory");
    ASSERT_TRUE(TestMakeFifo("fifo.pak"));   // refused at once, never waited on
    EXPECT_FALSE(OpenPakChecked(pak, "fifo.pak", reason, sizeof reason));
    EXPECT_STREQ(reason, "cannot be opened: not a regular file (FIFO)");
    Bytes bytes = TwoMemberPak();
    // One byte too many, while the header still declares 71.
    bytes.push_back(0);
    WriteFile("p.pak", bytes);
    EXPECT_FALSE(OpenPakChecked(pak, "p.pak", reason, sizeof reason));
    EXPECT_STREQ(reason, "declared length 71, file has 72 bytes");
    ExpectCleared(pak);
}

TEST_F(FilesPakReader, NamesUpTo510BytesAreReadWhole) {
    // 2 + 508 = 510 bytes, the longest name that is kept whole. The second member shows that
    // reading goes on at the right place after it.
    std::string at_limit = "p/" + std::string(508, 'n');
    WriteFile("p.pak", MakePak({{at_limit, {'x'}}, {"p/next", {'y'}}}));
    PakRecord pak;
    ASSERT_TRUE(OpenPak(pak, "p.pak"));
    EXPECT_EQ(std::strlen(pak.entries[0].name), 510u);
    EXPECT_EQ(FindPakEntryIndex(pak, at_limit.c_str()), 0);
    EXPECT_EQ(FindPakEntryIndex(pak, "P/NEXT"), 1);
    ClosePak(pak);

    // One byte more: 511 bytes are consumed, the name keeps 510, and the offset is
    // read from the name's terminator on; here that points past the end: refused.
    WriteFile("p.pak", MakePak({{at_limit + "n", {'x'}}}));
    // The offset 16 is stored as 10 00 00 00. Read one byte early, from the terminator on, it
    // becomes 00 10 00 00, which is 4096, and the file has only 549 bytes.
    EXPECT_FALSE(OpenPak(pak, "p.pak"));

    // Stored with no terminator: the 511th byte ends the name read, the name keeps 510,
    // and the fields after it and the next entry are read where they lie.
    Bytes cut(kPakMagic, kPakMagic + 8);
    // The directory offset: 16 bytes of header and the two data bytes 'x' and 'y'.
    PutU32(cut, 18);
    // Holds the place of the total length, which is known only at the end and is filled in by
    // SetU32 below.
    PutU32(cut, 0);
    cut.push_back('x');
    cut.push_back('y');
    PutU32(cut, 2);
    // 511 bytes: the reader consumes the final 'c' but does not keep it.
    const std::string unterminated = at_limit + "c";
    cut.insert(cut.end(), unterminated.begin(), unterminated.end());
    // Offset, size, time and attributes follow the name directly, with no zero between. A reader
    // that looked for a terminator first would run into these words.
    for (uint32_t field : {16u, 1u, 7u, 0x20u}) PutU32(cut, field);
    const std::string next = "p/next";
    cut.insert(cut.end(), next.begin(), next.end() + 1);
    for (uint32_t field : {17u, 1u, 8u, 0x20u}) PutU32(cut, field);
    SetU32(cut, 12, static_cast<uint32_t>(cut.size()));
    WriteFile("p.pak", cut);
    ASSERT_TRUE(OpenPak(pak, "p.pak"));
    ASSERT_EQ(pak.count, 2);
    EXPECT_EQ(pak.entries[0].name, at_limit);
    EXPECT_EQ(pak.entries[0].offset, 16u);
    EXPECT_EQ(pak.entries[0].mtime, 7u);
    EXPECT_STREQ(pak.entries[1].name, "p/next");
    EXPECT_EQ(pak.entries[1].offset, 17u);
    // The full 511 byte name is not cut to fit during a lookup, so it does not match the 510 bytes
    // that were kept.
    EXPECT_EQ(FindPakEntryIndex(pak, unterminated.c_str()), -1);
    EXPECT_EQ(FindPakEntryIndex(pak, at_limit.c_str()), 0);
    ClosePak(pak);
}

TEST_F(FilesPakReader, IndexAgreesWithTheScanOnCaseAndDuplicates) {
    // Past the first eight bytes too: '@' and '`', '[' and '{' differ by the case bit but
    // are no letters, nor are bytes of 0x80 and above whose low seven bits spell one.
    const std::vector<std::string> names = {"d/A.txt", "d/a.TXT", "d/B",  "d/b",   "d/c",  "d/c",
                                            "d/\xC4",  "d/\xE4",  "",     "D/Ab[", "d/ab{",
                                            "data/Level01/Member@.PNG", "data/level01/member`.png",
                                            "x/\xC1\xC1\xC1\xC1\xC1\xC1\xC1\xC1\xC1", "x/\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE1"};
    std::vector<RawMember> members;
    for (const std::string& n : names) members.push_back({n, {'z'}});
    WriteFile("d.pak", MakePak(members));
    PakRecord pak;
    ASSERT_TRUE(OpenPak(pak, "d.pak"));
    // Without an index the second lookup below would not test what this test is about.
    ASSERT_NE(pak.index, nullptr);

    struct Query {
        const char* name;
        int32_t expected;
    };
    // "d/b" gives 2 and not 3, because "d/B" comes first in the directory; "d/ab[" gives 9 but
    // "D/AB{" gives 10, as the brackets are not folded. The empty name is a member like any other
    // here and is found at 8.
    const Query queries[] = {
        {"d/A.txt", 0}, {"d/a.txt", 0}, {"D/A.TXT", 0}, {"d/a.TXT", 0}, {"d/B", 2},   {"d/b", 2},
        {"d/C", 4},     {"d/c", 4},     {"d/\xC4", 6},  {"d/\xE4", 7},  {"", 8},      {"d/ab[", 9},
        {"D/AB{", 10},  {"d/a.tx", -1}, {"d/a.txt ", -1}, {"missing", -1}, {"d", -1},
        {"DATA/LEVEL01/MEMBER@.png", 11}, {"data/level01/member`.PNG", 12}, {"data/level01/member@.pn", -1},
        {"X/\xC1\xC1\xC1\xC1\xC1\xC1\xC1\xC1\xC1", 13}, {"x/\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE1\xE1", 14},
    };
    for (const Query& q : queries) {
        SCOPED_TRACE(q.name);
        // Both lookups are held to the same literal answer, not merely to each other, so an error
        // they shared would show as well.
        EXPECT_EQ(ScanPakEntryIndex(pak, q.name), q.expected);
        EXPECT_EQ(FindPakEntryIndex(pak, q.name), q.expected);
    }
    EXPECT_EQ(FindPakEntryIndex(pak, nullptr), -1);
    ClosePak(pak);

    // Enough members for long probe runs in the index: each found under another case,
    // and names one byte off not found.
    members.clear();
    // The running number keeps all 3000 names distinct, while the 37 directory names repeat and
    // give many names a common start.
    for (int i = 0; i < 3000; ++i) members.push_back({"gfx/Level" + std::to_string(i % 37) + "/m" + std::to_string(i), {'z'}});
    WriteFile("many.pak", MakePak(members));
    ASSERT_TRUE(OpenPak(pak, "many.pak"));
    // Errors are counted and checked once, so a broken index gives one failure and not thousands.
    long wrong = 0;
    for (int i = 0; i < 3000; ++i) {
        std::string upper = members[i].name;
        // toupper takes only values of unsigned char or EOF, and plain char may be negative.
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        wrong += FindPakEntryIndex(pak, upper.c_str()) != i;
        wrong += FindPakEntryIndex(pak, (members[i].name + "x").c_str()) != -1;
    }
    EXPECT_EQ(wrong, 0);
    ClosePak(pak);
}

TEST_F(FilesPakReader, FindPakMemberModesAndEntryCopy) {
    WriteFile("p.pak", TwoMemberPak());
    PakRecord pak;
    ASSERT_TRUE(OpenPak(pak, "p.pak"));
    PakEntry entry;
    // A mode is accepted when it is exactly two letters, r and then b or t, in either case. The
    // refused ones further down include "r" alone and "rb+".
    for (const char* mode : {"rb", "RT", "rT", "Rb"}) {
        FILE* s = FindPakMember(pak, entry, "P/BB", mode);
        ASSERT_NE(s, nullptr) << mode;
        // The stream arrives already placed on the member's first byte, offset 20 of the pak.
        EXPECT_EQ(std::fgetc(s), 'B');
        // Each call hands out a stream of its own, which the caller closes; the pak stays open for
        // the next mode.
        std::fclose(s);
    }
    EXPECT_STREQ(entry.name, "p/bb");
    EXPECT_EQ(entry.offset, 20u);
    EXPECT_EQ(entry.size, 6u);
    EXPECT_EQ(entry.mtime, 1000001u);
    EXPECT_EQ(entry.attrib, 0x20u);
    for (const char* mode : {"r", "wb", "rb+", "", "w"}) EXPECT_EQ(FindPakMember(pak, entry, "p/bb", mode), nullptr) << mode;
    // "p/b" is only the start of "p/bb", and a lookup must compare the whole name.
    EXPECT_EQ(FindPakMember(pak, entry, "p/b", "rb"), nullptr);
    ClosePak(pak);
}

TEST_F(FilesPakReader, APakReplacedOnDiskIsStillReadFromTheFileItsDirectoryCameFrom) {
    WriteFile("p.pak", TwoMemberPak());
    PakRecord pak;
    ASSERT_TRUE(OpenPak(pak, "p.pak"));
    // The same layout with other bytes, put over the name (a game updater, a rebuild).
    WriteFile("new.pak", MakePak({{"p/a", {'Z', 'Z', 'Z', 'Z'}}, {"p/bb", {'Y', 'Y', 'Y', 'Y', 'Y', 'Y'}}}));
    ASSERT_TRUE(SysReplaceFile("new.pak", "p.pak"));
    PakEntry entry;
    // The member is asked for only after the replacement. Opening the pak by its name again at
    // this point would read the new file through the old directory.
    FILE* s = FindPakMember(pak, entry, "p/a", "rb");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(std::fgetc(s), 'A');
    std::fclose(s);
    ClosePak(pak);
}

TEST_F(FilesPakReader, MemberStreamsAreStreamsOnTheWholePak) {
    Bytes bytes = TwoMemberPak();
    WriteFile("p.pak", bytes);
    // Lies in the base directory but not in the pak, for the fall back to the disk further down.
    WriteFile("p/disk.txt", "disk");
    SetResourceBase(0, "p");
    ASSERT_NE(main_pak.file, nullptr);

    int32_t size = 0;
    // Looked up as "p/a" under the base "p"; the size is that of the member, 4, and not of the
    // pak.
    FILE* a = OpenFile("A", "rb", &size);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(size, 4);
    char block[8] = {};
    EXPECT_EQ(ReadBlock(block, 4, a), 1);
    EXPECT_EQ(std::memcmp(block, "AAAA", 4), 0);
    // The four bytes read end at offset 20, where "p/bb" begins. Nothing stops a read at the end
    // of a member, so callers must go by the size they were given.
    EXPECT_EQ(ReadChar(a), 'B');   // past the member: the next member's bytes
    // The last argument is the origin, 0 for the start and 2 for the end, and both refer to the
    // pak and not to the member.
    EXPECT_EQ(SeekFile(a, 0, 0), 0);
    EXPECT_EQ(ReadBlock(block, 8, a), 1);
    EXPECT_EQ(std::memcmp(block, kPakMagic, 8), 0);   // position 0 is the pak's header
    EXPECT_EQ(SeekFile(a, 0, 2), 0);
    EXPECT_EQ(std::ftell(a), 71);                       // the end is the pak's end
    EXPECT_EQ(ReadChar(a), -1);

    FILE* b = OpenFile("bb", "w", &size);   // a write mode still gives a read stream
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(size, 6);
    EXPECT_EQ(std::fputc('x', b), EOF);
    EXPECT_EQ(SeekFile(b, 20, 0), 0);
    EXPECT_EQ(ReadChar(b), 'B');
    // 20 + 6 = 26 is where the directory starts, and the low byte of its count of 2 comes first.
    EXPECT_EQ(SeekFile(b, 26, 0), 0);
    EXPECT_EQ(ReadChar(b), 2);   // after the last member comes the directory's count

    FILE* disk = OpenFile("disk.txt", "rb", &size);   // not in the pak: from the disk
    ASSERT_NE(disk, nullptr);
    EXPECT_EQ(size, 4);
    EXPECT_EQ(ReadChar(disk), 'd');
    // Streams from the pak and from the disk are counted alike, and each CloseFile below takes one
    // off.
    EXPECT_EQ(open_file_count, 3);
    CloseFile(a);
    CloseFile(b);
    CloseFile(disk);
    EXPECT_EQ(open_file_count, 0);
    // Opening a member with "w" and writing to it must not have changed the pak.
    EXPECT_EQ(ReadFileBytes("p.pak"), bytes);
}

}  // namespace
}  // namespace files_test
