// quopak: extraction never writes outside its destination; build and verify agree
// with the reader.
#include "files_fixture.h"
#include "quopak_commands.h"

namespace files_test {
namespace {

using FilesQuopak = FilesTest;

TEST_F(FilesQuopak, MemberNameSafety) {
    struct Case {
        const char* name;
        bool safe;
    };
    // A leading dot pair is refused only when it is a whole path component: "..a" and "a..b/c"
    // pass, while "a/.." fails although it would resolve inside the destination. Backslashes count
    // as separators and drive prefixes are refused.
    const Case cases[] = {
        {"data/a.txt", true},  {"a", true},          {"./a", true},         {"a..b/c", true},
        {"..a", true},         {"../x", false},       {"..", false},         {"a/../../b", false},
        {"a/..", false},       {"a\\..\\b", false},   {"/abs", false},       {"\\abs", false},
        {"C:/x", false},       {"", false},           {"dir/", false},
    };
    for (const Case& c : cases) {
        // Cleared for each case because a safe name must leave it null; a reason kept from the
        // previous case would fail the second check.
        const char* why = nullptr;
        EXPECT_EQ(IsSafeMemberName(c.name, &why), c.safe) << c.name;
        EXPECT_EQ(why == nullptr, c.safe) << c.name;
    }
}

TEST_F(FilesQuopak, ExtractRefusesEscapingNamesAndWritesTheRest) {
    std::string absolute = (dir_ / "abs_target.txt").string();
    WriteFile("evil.pak", MakePak({{"ok/sub/x.txt", {'o', 'k'}},
                                   {"../escaped.txt", {'e'}},
                                   {absolute, {'a'}},
                                   {"ok/../../up.txt", {'u'}},
                                   {"ok/y.txt", {'y'}}}));
    // The result is 1 because members were refused, yet ok/y.txt, which follows them in the
    // archive, must still be written.
    EXPECT_EQ(QuopakExtract("evil.pak", "out/dest"), 1);
    EXPECT_EQ(ReadFileBytes("out/dest/ok/sub/x.txt"), (Bytes{'o', 'k'}));
    EXPECT_EQ(ReadFileBytes("out/dest/ok/y.txt"), (Bytes{'y'}));
    // Seen from out/dest, both climbing names would land directly in out.
    EXPECT_FALSE(std::filesystem::exists("out/escaped.txt"));
    EXPECT_FALSE(std::filesystem::exists("out/up.txt"));
    EXPECT_FALSE(std::filesystem::exists(absolute));
    // The absolute name must be refused, not moved below the destination.
    EXPECT_FALSE(std::filesystem::exists("out/dest" + absolute));
}

TEST_F(FilesQuopak, BuildThenVerifyAndExtractReproduceTheTree) {
    WriteFile("tree/a.txt", PatternBytes(100, 1));
    // 70000 is above 65535, so a size cut to 16 bits would show here.
    WriteFile("tree/sub/b.bin", PatternBytes(70000, 2));
    EXPECT_EQ(QuopakBuild("tree/"), 0);   // a trailing slash still stores tree/...
    EXPECT_EQ(QuopakVerify("tree.pak"), 0);
    EXPECT_EQ(QuopakExtract("tree.pak", "copy"), 0);
    EXPECT_EQ(ReadFileBytes("copy/tree/a.txt"), PatternBytes(100, 1));
    EXPECT_EQ(ReadFileBytes("copy/tree/sub/b.bin"), PatternBytes(70000, 2));

    Bytes pak = ReadFileBytes("tree.pak");
    // One byte added at the end is enough for verify to refuse the archive.
    pak.push_back(0);
    WriteFile("bad.pak", pak);
    EXPECT_EQ(QuopakVerify("bad.pak"), 1);
    EXPECT_EQ(QuopakVerify("none.pak"), 1);
    EXPECT_EQ(QuopakBuild("no_such_dir"), 1);
    EXPECT_FALSE(std::filesystem::exists("no_such_dir.pak"));
}

TEST_F(FilesQuopak, VerifyWantsTheBuildersLayout) {
    // Readable, but a member overlaps the directory: the reader takes it, verify does not.
    Bytes pak = MakePak({{"p/a", {'A', 'A'}}});
    // Byte 8 of the header holds the directory's position D. The name takes D + 4 to D + 7, so the
    // entry's offset field is at D + 8 and its size at D + 12; a longer name would move both.
    uint32_t dir = GetU32(pak, 8);
    SetU32(pak, dir + 8, dir);   // entry 0 ("p/a" and its zero at D + 4): offset D
    SetU32(pak, dir + 12, 4);    // size 4
    WriteFile("p.pak", pak);
    PakRecord record;
    EXPECT_TRUE(OpenPak(record, "p.pak"));
    ClosePak(record);
    EXPECT_EQ(QuopakVerify("p.pak"), 1);
}

TEST_F(FilesQuopak, CommandLine) {
    auto run = [](std::vector<std::string> args) {
        // The pointers refer to the strings in args, which live until the call returns.
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        return QuopakMain(static_cast<int>(argv.size()), argv.data());
    };
    EXPECT_EQ(run({"quopak", "--help"}), 0);
    for (const char* command : {"build", "list", "extract", "verify"}) EXPECT_EQ(run({"quopak", command, "--help"}), 0);
    // Usage errors give 2, distinct from the 1 that the commands return for failed work.
    EXPECT_EQ(run({"quopak"}), 2);
    EXPECT_EQ(run({"quopak", "frobnicate"}), 2);
    EXPECT_EQ(run({"quopak", "list"}), 2);
    EXPECT_EQ(run({"quopak", "verify", "a", "b"}), 2);
    WriteFile("p.pak", MakePak({{"p/a", {'A'}}}));
    EXPECT_EQ(run({"quopak", "list", "p.pak"}), 0);
    EXPECT_EQ(run({"quopak", "extract", "p.pak", "dest"}), 0);
    EXPECT_EQ(ReadFileBytes("dest/p/a"), (Bytes{'A'}));
}

}  // namespace
}  // namespace files_test
