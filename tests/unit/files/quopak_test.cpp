// quopak: extraction never writes outside its destination nor through a link; build
// and verify agree with the reader; verify's warnings; names printed escaped.
#include <cerrno>
#include <cstring>

#include "files_fixture.h"
#include "quopak_commands.h"
#include "support/test_env.h"
#include "sys/fs.h"

namespace files_test {
namespace {

using FilesQuopak = FilesTest;

TEST_F(FilesQuopak, MemberNameSafety) {
    struct Case {
        const char* name;
        bool safe;
    };
    // ".." is refused only as a whole component, so "a..b/c" and "..a" pass. A backslash separates
    // components as a slash does, and a drive letter or a leading separator makes a name absolute.
    // A name that is empty or ends in a slash names no file.
    const Case cases[] = {
        {"data/a.txt", true},  {"a", true},          {"./a", true},         {"a..b/c", true},
        {"..a", true},         {"../x", false},       {"..", false},         {"a/../../b", false},
        {"a/..", false},       {"a\\..\\b", false},   {"/abs", false},       {"\\abs", false},
        {"C:/x", false},       {"", false},           {"dir/", false},
    };
    for (const Case& c : cases) {
        // Reset for each case, so the check below shows that a reason is given exactly when the
        // name is refused.
        const char* why = nullptr;
        EXPECT_EQ(IsSafeMemberName(c.name, &why), c.safe) << c.name;
        EXPECT_EQ(why == nullptr, c.safe) << c.name;
    }
}

TEST_F(FilesQuopak, ExtractRefusesEscapingNamesAndWritesTheRest) {
    // An absolute path inside the test's own directory, so even a failing test would write nowhere
    // else.
    std::string absolute = (dir_ / "abs_target.txt").string();
    // The last member is a good one, to show that extraction goes on after the refused names.
    WriteFile("evil.pak", MakePak({{"ok/sub/x.txt", {'o', 'k'}},
                                   {"../escaped.txt", {'e'}},
                                   {absolute, {'a'}},
                                   {"ok/../../up.txt", {'u'}},
                                   {"ok/y.txt", {'y'}}}));
    // The status is 1 although two members were written: a single refused name is enough.
    EXPECT_EQ(QuopakExtract("evil.pak", "out/dest"), 1);
    EXPECT_EQ(ReadFileBytes("out/dest/ok/sub/x.txt"), (Bytes{'o', 'k'}));
    EXPECT_EQ(ReadFileBytes("out/dest/ok/y.txt"), (Bytes{'y'}));
    // The places the names would reach if simply joined to out/dest: "../escaped.txt" climbs one
    // level to out, and so does "ok/../../up.txt".
    EXPECT_FALSE(std::filesystem::exists("out/escaped.txt"));
    EXPECT_FALSE(std::filesystem::exists("out/up.txt"));
    EXPECT_FALSE(std::filesystem::exists(absolute));
    // Nor may the leading slash be dropped and the rest created below the destination.
    EXPECT_FALSE(std::filesystem::exists("out/dest" + absolute));
}

TEST_F(FilesQuopak, ExtractNeverWritesThroughALinkOrOverASpecialFile) {
    WriteFile("p.pak", MakePak({{"p/a.txt", {'a'}}, {"p/b.txt", {'b'}}, {"p/sub/c.txt", {'c'}}, {"p/fifo", {'f'}}}));
    WriteFile("victim.txt", "keep");
    std::filesystem::create_directories("outside");
    std::filesystem::create_directories("dest/p");
    std::filesystem::create_symlink("../../victim.txt", "dest/p/a.txt");   // replaced, never followed
    WriteFile("dest/p/b.txt", "old");                                      // replaced
    std::filesystem::create_directory_symlink("../../outside", "dest/p/sub");   // refused on the way
    ASSERT_TRUE(TestMakeFifo("dest/p/fifo"));                                 // refused, left alone
    // Two members are replaced and two refused, which makes the whole run fail.
    EXPECT_EQ(QuopakExtract("p.pak", "dest"), 1);
    EXPECT_EQ(ReadFileBytes("victim.txt"), (Bytes{'k', 'e', 'e', 'p'}));
    // The link itself has been replaced by a regular file, while its target keeps its contents.
    EXPECT_FALSE(std::filesystem::is_symlink("dest/p/a.txt"));
    EXPECT_EQ(ReadFileBytes("dest/p/a.txt"), (Bytes{'a'}));
    EXPECT_EQ(ReadFileBytes("dest/p/b.txt"), (Bytes{'b'}));
    // A link to a directory on the way to the member would have sent c.txt here.
    EXPECT_FALSE(std::filesystem::exists("outside/c.txt"));
    EXPECT_TRUE(std::filesystem::is_fifo("dest/p/fifo"));
}

// A member is written beside its place and replaces the file there only when whole: a
// failed write (injected, or a real disk of 8 KB where one can be mounted) keeps the old
// file and leaves no temporary one.
TEST_F(FilesQuopak, AFullDiskKeepsTheFileAtAMembersPlace) {
    WriteFile("p.pak", MakePak({{"p/big", PatternBytes(70000, 3)}}));
    WriteFile("dest/p/big", "old");
    // The fault is tied to the temporary name, the member's path with ".tmp" added, so it also
    // fixes where the data is first written.
    SysInjectFileFault("dest/p/big.tmp", SysFileFault::Write, ENOSPC);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(QuopakExtract("p.pak", "dest"), 1);
    SysClearFileFaults();
    // All of the error output is compared, so the failure must be reported once, with the system's
    // reason and nothing else.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              std::string("quopak: writing member 'p/big' failed: ") + std::strerror(ENOSPC) + "\n");
    EXPECT_EQ(ReadFileBytes("dest/p/big"), (Bytes{'o', 'l', 'd'}));
    EXPECT_FALSE(std::filesystem::exists("dest/p/big.tmp"));

    std::filesystem::create_directories("disk");
    // Mounting needs rights that a normal run may not have. The injected case above has been
    // checked by then, so only the real disk is skipped.
    if (!TestMountSmallDisk("disk", 8)) GTEST_SKIP() << "no small disk can be mounted here";
    WriteFile("disk/p/big", "old");
    ::testing::internal::CaptureStderr();
    const int status = QuopakExtract("p.pak", "disk");
    ::testing::internal::GetCapturedStderr();
    // Everything is gathered before the unmount, which takes the files away, and checked after it,
    // so a failed expectation cannot leave the disk mounted.
    const Bytes kept = ReadFileBytes("disk/p/big");
    const bool temporary_left = std::filesystem::exists("disk/p/big.tmp");
    TestUnmount("disk");
    EXPECT_EQ(status, 1);
    EXPECT_EQ(kept, (Bytes{'o', 'l', 'd'}));
    EXPECT_FALSE(temporary_left);
}

// The temporary name never takes the file of another member.
TEST_F(FilesQuopak, AMemberNamedLikeAnotherMembersTemporaryFileIsKept) {
    // "p/a.tmp" is extracted first, just where the temporary file of "p/a" would normally go. The
    // third name differs from "p/a.1.tmp" only in case, so a numbered substitute may collide with
    // it where case does not count.
    WriteFile("p.pak", MakePak({{"p/a.tmp", {'t'}}, {"p/a", {'a'}}, {"p/A.1.TMP", {'u'}}}));
    EXPECT_EQ(QuopakExtract("p.pak", "dest"), 0);
    EXPECT_EQ(ReadFileBytes("dest/p/a.tmp"), (Bytes{'t'}));
    EXPECT_EQ(ReadFileBytes("dest/p/a"), (Bytes{'a'}));
    EXPECT_EQ(ReadFileBytes("dest/p/A.1.TMP"), (Bytes{'u'}));
    size_t files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("dest/p")) ++files;
    // Three members and three files: no temporary file was left under yet another name.
    EXPECT_EQ(files, 3u);
}

TEST_F(FilesQuopak, NamesArePrintedWithControlCharactersEscaped) {
    // Each control byte, 0x7F included, becomes \x and two capital hex digits, so a name can
    // neither start a terminal sequence nor break the line.
    EXPECT_EQ(EscapedName("p/\x1b[31mred\r\n\x7f.txt"), "p/\\x1B[31mred\\x0D\\x0A\\x7F.txt");
    EXPECT_EQ(EscapedName("p/caf\xc3\xa9 \\x"), "p/caf\xc3\xa9 \\x");   // UTF-8 and backslashes stay
    WriteFile("p.pak", MakePak({{"p/\x1b]0;title\x07", {'x'}}}));
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(QuopakList("p.pak"), 0);
    const std::string listed = ::testing::internal::GetCapturedStdout();
    // The line feed in the search string shows that the whole escaped name, up to its last byte,
    // ends the line.
    EXPECT_NE(listed.find("p/\\x1B]0;title\\x07\n"), std::string::npos) << listed;
    EXPECT_EQ(listed.find('\x1b'), std::string::npos);
}

TEST_F(FilesQuopak, VerifyWarnsOfSharedDataAndNamesStoredTwice) {
    Bytes pak = MakePak({{"p/a", {'1', '2', '3', '4'}}, {"p/b", {'5', '6'}}, {"P/A", {'7'}}, {"p/e", {}}});
    const uint32_t dir = GetU32(pak, 8);
    // There are 7 data bytes, so the directory is at 23, and the offset word of "p/b" is at 23 + 4
    // + 20 + 4 = 51.
    const uint32_t b_offset_at = dir + 4 + (4 + 16) + 4;   // after the count and entry "p/a"
    // "p/a" covers 16 to 20 and "p/b" now covers 18 to 20, so two bytes are shared. The offset
    // used to be 20.
    SetU32(pak, b_offset_at, 18);   // "p/b" now starts inside "p/a"
    WriteFile("p.pak", pak);
    ::testing::internal::CaptureStdout();
    // Warnings have a status of their own, neither the 0 of a pak without findings nor the 1 of a
    // failed check.
    EXPECT_EQ(QuopakVerify("p.pak"), kVerifyWarnings);
    const std::string out = ::testing::internal::GetCapturedStdout();
    // "P/A" counts as a repeat of "p/a" because lookups ignore case. The empty "p/e" draws no
    // warning. The length is 23 + 4 + 4 * 20 = 107.
    EXPECT_EQ(out,
              "p.pak: warning: members 0 ('p/a') and 1 ('p/b') share data\n"
              "p.pak: warning: member 2 ('P/A') has the name of member 0; lookups find only the first\n"
              "p.pak: readable, 4 members, 107 bytes, 2 warnings\n");
    // A sound pak gives no warnings; an empty member sharing an offset is no overlap.
    WriteFile("q.pak", MakePak({{"q/a", {'1'}}, {"q/e", {}}, {"q/b", {'2'}}}));
    EXPECT_EQ(QuopakVerify("q.pak"), 0);
}

TEST_F(FilesQuopak, BuildThenVerifyAndExtractReproduceTheTree) {
    WriteFile("tree/a.txt", PatternBytes(100, 1));
    WriteFile("tree/sub/b.bin", PatternBytes(70000, 2));
    EXPECT_EQ(QuopakBuild("tree/"), 0);   // a trailing slash still stores tree/...
    EXPECT_EQ(QuopakVerify("tree.pak"), 0);
    // The stored names begin with "tree/", so the tree appears as a directory below the
    // destination and not directly in it.
    EXPECT_EQ(QuopakExtract("tree.pak", "copy"), 0);
    EXPECT_EQ(ReadFileBytes("copy/tree/a.txt"), PatternBytes(100, 1));
    EXPECT_EQ(ReadFileBytes("copy/tree/sub/b.bin"), PatternBytes(70000, 2));

    Bytes pak = ReadFileBytes("tree.pak");
    // One byte more than the header declares, which the reader refuses, so verify fails outright
    // instead of warning.
    pak.push_back(0);
    WriteFile("bad.pak", pak);
    EXPECT_EQ(QuopakVerify("bad.pak"), 1);
    EXPECT_EQ(QuopakVerify("none.pak"), 1);
    // The command is stricter than BuildPak, which makes an empty pak for a missing directory.
    EXPECT_EQ(QuopakBuild("no_such_dir"), 1);
    EXPECT_FALSE(std::filesystem::exists("no_such_dir.pak"));
}

TEST_F(FilesQuopak, BuildReportsWhatItSkippedAndWhyItFailed) {
    WriteFile("tree/a.txt", "a");
    ASSERT_TRUE(TestMakeFifo("tree/pipe"));
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    // A skipped entry is no failure: the status stays 0, with the warning on the error output and
    // the count in the summary.
    EXPECT_EQ(QuopakBuild("tree"), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "quopak: WARNING: skipping 'tree/pipe': not a regular file (FIFO)\n");
    // 48 bytes are 16 of header, 1 of data, 4 for the count, 11 for "tree/a.txt" with its zero and
    // 16 for the words.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "built tree.pak: 1 members, 48 bytes, 1 entries skipped (not regular files)\n");
    const Bytes good = ReadFileBytes("tree.pak");

    WriteFile("tree/b.txt", "b");
    SysInjectFileFault("tree/b.txt", SysFileFault::Read, EIO);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(QuopakBuild("tree"), 1);
    SysClearFileFaults();
    const std::string errors = ::testing::internal::GetCapturedStderr();
    // Searched for and not compared whole, because the pipe is still in the tree and other lines
    // may stand beside this one.
    EXPECT_NE(errors.find("quopak: ERROR: member 'tree/b.txt' cannot be read: Input/output error\n"), std::string::npos)
        << errors;
    EXPECT_NE(errors.find("quopak: cannot write 'tree.pak'\n"), std::string::npos) << errors;
    EXPECT_EQ(ReadFileBytes("tree.pak"), good);
}

TEST_F(FilesQuopak, VerifyWantsTheBuildersLayout) {
    // Readable, but a member overlaps the directory: the reader takes it, verify does not.
    Bytes pak = MakePak({{"p/a", {'A', 'A'}}});
    // Two data bytes put the directory at 18, so entry 0 starts at 22, its offset word is at 26
    // and its size word at 30.
    uint32_t dir = GetU32(pak, 8);
    SetU32(pak, dir + 8, dir);   // entry 0 ("p/a" and its zero at D + 4): offset D
    // The member now covers 18 to 22, the directory's count. That is well inside the 42 bytes of
    // the file, which is all the reader asks for.
    SetU32(pak, dir + 12, 4);    // size 4
    WriteFile("p.pak", pak);
    PakRecord record;
    EXPECT_TRUE(OpenPak(record, "p.pak"));
    ClosePak(record);
    // An overlap with the directory is a failure, status 1, and not one of the warnings given when
    // members share data.
    EXPECT_EQ(QuopakVerify("p.pak"), 1);
}

TEST_F(FilesQuopak, CommandLine) {
    // The arguments are taken by value, so the strings that argv points into are writable and live
    // until QuopakMain returns.
    auto run = [](std::vector<std::string> args) {
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        return QuopakMain(static_cast<int>(argv.size()), argv.data());
    };
    EXPECT_EQ(run({"quopak", "--help"}), 0);
    // Asking for help after a command succeeds even though the command's own argument is missing.
    for (const char* command : {"build", "list", "extract", "verify"}) EXPECT_EQ(run({"quopak", command, "--help"}), 0);
    // Wrong usage gives 2: no command, an unknown one, or too few or too many arguments. That
    // keeps it apart from the 1 of a command that ran and failed.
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
