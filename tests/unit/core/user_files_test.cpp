// UserFiles: the folder made from the game's exact name (and the one-time move of the
// saves of the older folder name), whole-file round trips, atomic replacement that keeps
// the old file when the write fails, refused names, links that would lead out of the
// folder, and files that are not regular files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/host.h"
#include "core/services.h"
#include "core/user_files.h"
#include "support/log_since.h"
#include "support/test_env.h"

namespace {

namespace fs = std::filesystem;

// Runs the UserFiles table on a fresh directory under the system's temporary folder, with a
// made-up game record supplying the name. SetUp only looks the table up; the game's folder appears
// on first use, so tests that place things in it by hand call GetUserDirectory first. What the
// operations report is compared with what std::filesystem finds under Folder(), the current name,
// and Legacy(), the older one. ResetUserFiles stands for a new start of the game: the next use
// works the folder out again.
class UserFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        BuildCoreInterface();
        AllocateConsoleRing();
        // Remembers whether the variable was set at all, not only its text, so that TearDown can
        // choose between restoring and removing it.
        if (const char* appdata = std::getenv("APPDATA")) {
            had_appdata_ = true;
            appdata_ = appdata;
        }
        // The process id keeps test programs running side by side apart; the removal below clears
        // what an earlier process with the same id may have left.
        root_ = fs::temp_directory_path() / ("quola-userfiles-" + std::to_string(getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_);
        TestSetEnv("XDG_DATA_HOME", root_.string().c_str());
        TestSetEnv("APPDATA", root_.string().c_str());  // the data folder's base on Windows
        std::memset(&prog_, 0, sizeof prog_);
        // The space, colon and exclamation mark are characters the older folder name replaced, so
        // Folder() and Legacy() differ for this game.
        std::strcpy(prog_.name, "My Game: Part 2!");
        host.prog = &prog_;
        // Comes after the environment and host.prog are set, so that the next use starts from
        // these values and not from an earlier test's folder.
        ResetUserFiles();
        files_ = static_cast<UserFilesInterface*>(core_interface.GetInterface("UserFiles", "GetInterface"));
        ASSERT_NE(files_, nullptr);
    }
    void TearDown() override {
        // host.prog points into this fixture, so it is cleared before the fixture is destroyed.
        host.prog = nullptr;
        ResetUserFiles();
        TestUnsetEnv("XDG_DATA_HOME");
        if (had_appdata_) TestSetEnv("APPDATA", appdata_.c_str());
        else TestUnsetEnv("APPDATA");
        fs::remove_all(root_);
    }
    fs::path Folder() const { return root_ / "quola" / SafeGameFolderName(prog_.name); }
    // Each replaced character becomes one '_': the ": " in the middle gives two and the final "!"
    // gives the last.
    fs::path Legacy() const { return root_ / "quola" / "My_Game__Part_2_"; }
    std::string Read(const char* name) {
        char buffer[256] = {};
        // A negative result means no readable file, which keeps "(missing)" apart from an empty
        // file's "". Files read here must fit the 256 bytes, because for a larger one the call
        // returns the full size and fills nothing.
        const int32_t n = files_->ReadUserFile(name, buffer, sizeof buffer);
        return n < 0 ? "(missing)" : std::string(buffer, static_cast<size_t>(n));
    }
    // Entries below the folder, not counting the record of the game it belongs to.
    size_t Entries() const {
        size_t n = 0;
        // Walks into sub-folders and counts the folders themselves as well as the files.
        for (auto it = fs::recursive_directory_iterator(Folder()); it != fs::recursive_directory_iterator(); ++it)
            n += it->path().filename() != ".game-name";
        return n;
    }

    fs::path root_;
    bool had_appdata_ = false;
    std::string appdata_;
    ProgInterface prog_{};
    UserFilesInterface* files_ = nullptr;
};

TEST_F(UserFilesTest, TheTableIsFoundByItsExactNameAndMakesTheFolderOnFirstUse) {
    EXPECT_EQ(files_->version, QUOLA_USERFILES_VERSION);
    EXPECT_EQ(core_interface.GetInterface("userfiles", "GetInterface"), nullptr);
    EXPECT_EQ(core_interface.GetInterface("UserFiles", "getinterface"), nullptr);
    EXPECT_FALSE(fs::exists(Folder()));
    ASSERT_NE(files_->GetUserDirectory(), nullptr);
    const std::string folder = files_->GetUserDirectory();
    ASSERT_EQ(folder.back(), '/');
    // Compares the identity on disk and not the spelling, so another way of writing the same path
    // passes.
    EXPECT_TRUE(fs::equivalent(folder.substr(0, folder.size() - 1), Folder())) << folder;
    EXPECT_TRUE(fs::is_directory(Folder()));
}

TEST_F(UserFilesTest, WholeFilesRoundTripAndAReplaceIsAtomic) {
    ASSERT_TRUE(files_->WriteUserFile("save.dat", "level 1", 7));
    EXPECT_EQ(Read("save.dat"), "level 1");
    ASSERT_TRUE(files_->WriteUserFile("save.dat", "level 12", 8));
    EXPECT_EQ(Read("save.dat"), "level 12");
    ASSERT_TRUE(files_->WriteUserFile("slots/2/save.dat", "deep", 4));  // sub-folders are made
    EXPECT_EQ(Read("slots/2/save.dat"), "deep");
    // A null pointer is allowed with length 0 and makes a real, empty file, which then reads as ""
    // and not as "(missing)".
    ASSERT_TRUE(files_->WriteUserFile("empty", nullptr, 0));
    EXPECT_EQ(Read("empty"), "");
    // No temporary file stays behind: save.dat, slots, slots/2, its save.dat, empty.
    EXPECT_EQ(Entries(), 5u);

    // Too small a buffer: nothing is read, the size is told.
    char small[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(files_->ReadUserFile("save.dat", small, sizeof small), 8);
    EXPECT_EQ(small[0], 'x');

    int32_t size = 0;
    FILE* f = files_->OpenUserFile("save.dat", &size);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(size, 8);
    files_->CloseUserFile(f);
    size = 77;
    EXPECT_EQ(files_->OpenUserFile("nothing.dat", &size), nullptr);
    EXPECT_EQ(size, 0) << "a missing file's size is 0, not what the variable held";
    EXPECT_EQ(files_->ReadUserFile("nothing.dat", small, sizeof small), -1);

    ASSERT_TRUE(files_->RenameUserFile("save.dat", "slots/backup.dat"));
    EXPECT_EQ(Read("save.dat"), "(missing)");
    EXPECT_EQ(Read("slots/backup.dat"), "level 12");
    // The file has already moved away, so there is no source: a rename reports that as a failure,
    // unlike the repeated delete below.
    EXPECT_FALSE(files_->RenameUserFile("save.dat", "other.dat"));
    EXPECT_TRUE(files_->DeleteUserFile("slots/backup.dat"));
    EXPECT_TRUE(files_->DeleteUserFile("slots/backup.dat"));  // gone already: still true
    EXPECT_EQ(Read("slots/backup.dat"), "(missing)");
}

TEST_F(UserFilesTest, AFailedWriteKeepsWhatWasThereAndLeavesNoTemporaryFile) {
    ASSERT_NE(files_->GetUserDirectory(), nullptr);
    // A folder where the file should go: the final rename fails.
    fs::create_directories(Folder() / "save.dat" / "inside");
    LogSince log;
    EXPECT_FALSE(files_->WriteUserFile("save.dat", "new", 3));
    EXPECT_TRUE(fs::is_directory(Folder() / "save.dat" / "inside"));
    // Just save.dat and inside: a temporary file left behind would make 3.
    EXPECT_EQ(Entries(), 2u);
    bool logged = false;
    // Matches only the start of the line, since the reason after the last colon depends on the
    // system.
    for (const std::string& line : log.Lines())
        logged = logged || line.rfind("ERROR: user files: 'save.dat' not written (the old file stays): ", 0) == 0;
    EXPECT_TRUE(logged);
}

TEST_F(UserFilesTest, NamesThatLeaveTheFolderOrHideFilesAreRefused) {
    // The rule looks at each part between slashes: none may be empty, "." or "..", or begin with a
    // dot, and backslashes and line breaks are refused anywhere. "a/../b" fails although it would
    // stay inside. The dot rule also covers the folder's own .game-name record.
    const char* refused[] = {"", "/etc/passwd", "../x", "a/../b", "./a", ".hidden", "a/.b", "a//b", "a/",
                             "a\\b", "line\nbreak"};
    for (const char* name : refused) {
        SCOPED_TRACE(name);
        LogSince log;
        EXPECT_FALSE(files_->WriteUserFile(name, "x", 1));
        EXPECT_EQ(files_->ReadUserFile(name, nullptr, 0), -1);
        EXPECT_EQ(files_->OpenUserFile(name, nullptr), nullptr);
        EXPECT_FALSE(files_->DeleteUserFile(name));
        EXPECT_FALSE(log.Lines().empty());
    }
    EXPECT_FALSE(files_->WriteUserFile(nullptr, "x", 1));
    // Spaces, '-', '_' and a dot inside a part are allowed.
    EXPECT_TRUE(files_->WriteUserFile("a b/c-d_e.f", "ok", 2));
    EXPECT_FALSE(fs::exists(root_ / "x"));
}

TEST_F(UserFilesTest, AFifoIsNotReadAndDoesNotBlock) {
    ASSERT_NE(files_->GetUserDirectory(), nullptr);
    ASSERT_TRUE(TestMakeFifo((Folder() / "pipe").string()));
    char buffer[8];
    // Opening a pipe that has no writer normally waits for one, so a mistake here would show as a
    // test that hangs.
    EXPECT_EQ(files_->ReadUserFile("pipe", buffer, sizeof buffer), -1);
    EXPECT_EQ(files_->OpenUserFile("pipe", nullptr), nullptr);
}

// Writes directly to disk without the table, making the parent folders first, so a test can lay
// out any starting state.
void WriteText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A file that cannot be opened gives "", so callers compare with text that is not empty.
std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A link inside the folder leads nowhere: every operation through it fails and the
// place it points to stays as it was.
TEST_F(UserFilesTest, LinksInsideTheFolderNeverLeadOutOfIt) {
    // Makes the folder, which must exist before links can be placed in it.
    ASSERT_NE(files_->GetUserDirectory(), nullptr);
    const fs::path outside = root_ / "outside";
    WriteText(outside / "secret", "kept");
    if (!TestMakeSymlink(outside.string(), (Folder() / "out").string()) ||
        !TestMakeSymlink((outside / "secret").string(), (Folder() / "file").string()))
        GTEST_SKIP() << "no symbolic links here";
    char buffer[16];
    EXPECT_EQ(files_->ReadUserFile("out/secret", buffer, sizeof buffer), -1);
    EXPECT_EQ(files_->OpenUserFile("out/secret", nullptr), nullptr);
    // Tries both an existing file and a new name behind the linked folder, as replacing and
    // creating could fail differently.
    EXPECT_FALSE(files_->WriteUserFile("out/secret", "lost", 4));
    EXPECT_FALSE(files_->WriteUserFile("out/new", "lost", 4));
    EXPECT_FALSE(files_->DeleteUserFile("out/secret"));
    EXPECT_FALSE(files_->RenameUserFile("out/secret", "mine"));
    EXPECT_FALSE(files_->RenameUserFile("save", "out/taken"));
    // A link at a file's own name is not read; a write replaces the link, not its target.
    EXPECT_EQ(files_->ReadUserFile("file", buffer, sizeof buffer), -1);
    ASSERT_TRUE(files_->WriteUserFile("file", "mine", 4));
    EXPECT_FALSE(fs::is_symlink(Folder() / "file"));
    EXPECT_EQ(Read("file"), "mine");
    EXPECT_EQ(ReadText(outside / "secret"), "kept");
    // Only secret may be there: a second entry would mean that a write or rename had gone through
    // the link.
    EXPECT_EQ(std::distance(fs::directory_iterator(outside), fs::directory_iterator()), 1);
}

TEST(UserFilesNames, EachExactGameNameHasAFolderOfItsOwn) {
    // Names kept byte for byte keep the folder earlier versions made.
    for (const char* plain : {"Quola_Demo", "Space-Game.2", "a"}) {
        EXPECT_EQ(SafeGameFolderName(plain), plain);
        EXPECT_EQ(LegacyGameFolderName(plain), plain);
    }
    // Others get the mapped name and a hash of the exact name.
    const char* lossy[] = {"My Game", "My!Game", "My Game ", "\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0",
                           "\xE6\x97\x85\xE4\xBA\xBA", ".config", "", "../../etc", "Caf\xE9"};
    std::vector<std::string> folders;
    for (const char* name : lossy) {
        SCOPED_TRACE(name);
        const std::string folder = SafeGameFolderName(name);
        const std::string legacy = LegacyGameFolderName(name);
        // The 9 extra characters are '~' and 8 of hash: the 7 of My_Game become 16.
        ASSERT_EQ(folder.size(), legacy.size() + 9) << folder;
        EXPECT_EQ(folder.substr(0, legacy.size()), legacy);
        EXPECT_EQ(folder[legacy.size()], '~');
        // The same name must give the same folder at every start, or the saves would not be found
        // again.
        EXPECT_EQ(folder, SafeGameFolderName(name)) << "stable";
        EXPECT_TRUE(IsSafeUserFileName(folder.c_str())) << "a plain folder name";
        // Each folder is compared with all earlier ones, so by the end every pair has been
        // checked.
        for (const std::string& other : folders) EXPECT_NE(folder, other);
        folders.push_back(folder);
    }
    // My_Game is kept as it is and gets no hash, so it cannot meet the folder of "My Game". Under
    // the older scheme both shared one folder, which is why a move has to check whose saves it
    // holds.
    EXPECT_NE(SafeGameFolderName("My Game"), SafeGameFolderName("My_Game"));
    EXPECT_EQ(LegacyGameFolderName("My Game"), LegacyGameFolderName("My_Game"));
    EXPECT_EQ(LegacyGameFolderName(""), "game");
    EXPECT_EQ(SafeGameFolderName(nullptr), SafeGameFolderName(""));
    // The longest names still fit a file name.
    EXPECT_EQ(SafeGameFolderName(std::string(255, 'x').c_str()), std::string(255, 'x'));
    // Each space maps to '_', so 255 of them plus the 9 characters would make 264; the mapped part
    // has to be shortened to stay within 255.
    EXPECT_LE(SafeGameFolderName(std::string(255, ' ').c_str()).size(), 255u);
}

// The saves of the older folder name move once to the new one, with a log line; never
// into a folder that exists, never from a folder another game has claimed or a link.
TEST_F(UserFilesTest, SavesOfTheOlderFolderNameMoveOnceAndOnlyWhenSurelyThisGames) {
    // The state of the disk before the game starts, which decides whether the old saves may move.
    enum class Before { Plain, NewExists, ClaimedByOther, ClaimedBySelf, IsLink };
    struct Case {
        const char* name;
        Before before;
        bool moved;
    };
    const Case cases[] = {
        {"plain", Before::Plain, true},
        {"new folder exists", Before::NewExists, false},
        {"claimed by another game", Before::ClaimedByOther, false},
        {"claimed by this game", Before::ClaimedBySelf, true},
        {"a link", Before::IsLink, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears both folders, and the reset below makes the next GetUserDirectory decide about
        // the move afresh for this case.
        fs::remove_all(root_ / "quola");
        ResetUserFiles();
        if (c.before == Before::IsLink) {
            WriteText(root_ / "elsewhere" / "save.dat", "old save");
            if (!TestMakeSymlink((root_ / "elsewhere").string(), Legacy().string())) continue;
        } else {
            WriteText(Legacy() / "save.dat", "old save");
        }
        if (c.before == Before::NewExists) WriteText(Folder() / "save.dat", "new save");
        // The other game's exact name equals this game's older folder name. Such a plain name is
        // kept unchanged, so the folder is rightly that game's own.
        if (c.before == Before::ClaimedByOther) WriteText(Legacy() / ".game-name", "My_Game__Part_2_");
        if (c.before == Before::ClaimedBySelf) WriteText(Legacy() / ".game-name", prog_.name);
        LogSince log;
        ASSERT_NE(files_->GetUserDirectory(), nullptr);
        const std::string moved_line =
            "> user files: saves moved from 'My_Game__Part_2_' to '" + SafeGameFolderName(prog_.name) + "'";
        // One comparison covers both outcomes: the line must appear when the saves move and must
        // be absent when they stay.
        EXPECT_EQ(log.Has(moved_line), c.moved);
        if (c.moved) {
            EXPECT_EQ(Read("save.dat"), "old save");
            EXPECT_FALSE(fs::exists(Legacy()));
        } else {
            EXPECT_EQ(ReadText(Legacy() / "save.dat"), "old save") << "the old folder stays whole";
            // An existing new folder keeps its own save; in the other cases without a move the
            // game starts with an empty folder.
            EXPECT_EQ(Read("save.dat"), c.before == Before::NewExists ? "new save" : "(missing)");
        }
        if (c.before == Before::ClaimedByOther) {
            EXPECT_TRUE(log.Has("> user files: 'My_Game__Part_2_' belongs to the game 'My_Game__Part_2_': its saves "
                                "stay there"));
        }
        // The folder is claimed now; a later start moves nothing again.
        EXPECT_EQ(ReadText(Folder() / ".game-name"), prog_.name);
        // Brings the older folder back with a new file, so the second start has something it could
        // wrongly move.
        WriteText(Legacy() / "late.dat", "x");
        ResetUserFiles();
        LogSince again;
        ASSERT_NE(files_->GetUserDirectory(), nullptr);
        EXPECT_FALSE(again.Has(moved_line));
        EXPECT_EQ(Read("late.dat"), "(missing)");
    }
}

}  // namespace
