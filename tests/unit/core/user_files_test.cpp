// UserFiles: the folder made from the game's name, whole-file round trips, atomic
// replacement that keeps the old file when the write fails, refused names, and files
// that are not regular files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/host.h"
#include "core/services.h"
#include "core/user_files.h"
#include "support/log_since.h"
#include "support/test_env.h"

namespace {

namespace fs = std::filesystem;

class UserFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        BuildCoreInterface();
        AllocateConsoleRing();
        root_ = fs::temp_directory_path() / ("quola-userfiles-" + std::to_string(getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_);
        TestSetEnv("XDG_DATA_HOME", root_.string().c_str());
        std::memset(&prog_, 0, sizeof prog_);
        std::strcpy(prog_.name, "My Game: Part 2!");
        host.prog = &prog_;
        ResetUserFiles();
        files_ = static_cast<UserFilesInterface*>(core_interface.GetInterface("UserFiles", "GetInterface"));
        ASSERT_NE(files_, nullptr);
    }
    void TearDown() override {
        host.prog = nullptr;
        ResetUserFiles();
        TestUnsetEnv("XDG_DATA_HOME");
        fs::remove_all(root_);
    }
    fs::path Folder() const { return root_ / "quola" / "My_Game__Part_2_"; }
    std::string Read(const char* name) {
        char buffer[256] = {};
        const int32_t n = files_->ReadUserFile(name, buffer, sizeof buffer);
        return n < 0 ? "(missing)" : std::string(buffer, static_cast<size_t>(n));
    }
    size_t Entries() const {
        size_t n = 0;
        for (auto it = fs::recursive_directory_iterator(Folder()); it != fs::recursive_directory_iterator(); ++it) ++n;
        return n;
    }

    fs::path root_;
    ProgInterface prog_{};
    UserFilesInterface* files_ = nullptr;
};

TEST_F(UserFilesTest, TheTableIsFoundByItsExactNameAndMakesTheFolderOnFirstUse) {
    EXPECT_EQ(files_->version, QUOLA_USERFILES_VERSION);
    EXPECT_EQ(core_interface.GetInterface("userfiles", "GetInterface"), nullptr);
    EXPECT_EQ(core_interface.GetInterface("UserFiles", "getinterface"), nullptr);
    EXPECT_FALSE(fs::exists(Folder()));
    ASSERT_NE(files_->GetUserDirectory(), nullptr);
    EXPECT_EQ(std::string(files_->GetUserDirectory()), Folder().string() + "/");
    EXPECT_TRUE(fs::is_directory(Folder()));
}

TEST_F(UserFilesTest, WholeFilesRoundTripAndAReplaceIsAtomic) {
    ASSERT_TRUE(files_->WriteUserFile("save.dat", "level 1", 7));
    EXPECT_EQ(Read("save.dat"), "level 1");
    ASSERT_TRUE(files_->WriteUserFile("save.dat", "level 12", 8));
    EXPECT_EQ(Read("save.dat"), "level 12");
    ASSERT_TRUE(files_->WriteUserFile("slots/2/save.dat", "deep", 4));  // sub-folders are made
    EXPECT_EQ(Read("slots/2/save.dat"), "deep");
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
    EXPECT_EQ(Entries(), 2u);
    bool logged = false;
    for (const std::string& line : log.Lines())
        logged = logged || line.rfind("ERROR: user files: 'save.dat' not written (the old file stays): ", 0) == 0;
    EXPECT_TRUE(logged);
}

TEST_F(UserFilesTest, NamesThatLeaveTheFolderOrHideFilesAreRefused) {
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
    EXPECT_TRUE(files_->WriteUserFile("a b/c-d_e.f", "ok", 2));
    EXPECT_FALSE(fs::exists(root_ / "x"));
}

TEST_F(UserFilesTest, AFifoIsNotReadAndDoesNotBlock) {
    ASSERT_NE(files_->GetUserDirectory(), nullptr);
    ASSERT_TRUE(TestMakeFifo((Folder() / "pipe").string()));
    char buffer[8];
    EXPECT_EQ(files_->ReadUserFile("pipe", buffer, sizeof buffer), -1);
    EXPECT_EQ(files_->OpenUserFile("pipe", nullptr), nullptr);
}

TEST(UserFilesNames, GameNamesBecomePlainFolderNames) {
    EXPECT_EQ(SafeGameFolderName("Quola Demo"), "Quola_Demo");
    EXPECT_EQ(SafeGameFolderName("../../etc"), "_._.._etc");
    EXPECT_EQ(SafeGameFolderName(".config"), "_config");
    EXPECT_EQ(SafeGameFolderName(""), "game");
    EXPECT_EQ(SafeGameFolderName(nullptr), "game");
    EXPECT_EQ(SafeGameFolderName("Caf\xE9"), "Caf_");
}

}  // namespace
