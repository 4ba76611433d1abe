// Loading shared libraries: a bare name means the current directory, symbols resolve,
// and missing libraries and symbols give null with a reason; a private copy leaves
// nothing behind, and the library's own addresses are told from others.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/test_env.h"
#include "sys/dynlib.h"

#ifndef SYS_TEST_MODULE_PATH
#error "SYS_TEST_MODULE_PATH names the test module built beside this test"
#endif

namespace {

class SysDynlib : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = TestMakeTempFolder("/tmp/quola-sys-dl-");
        ASSERT_FALSE(dir_.empty());
        std::filesystem::copy_file(SYS_TEST_MODULE_PATH, dir_ + "/tiny.dll");
        char cwd[PATH_MAX];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        old_cwd_ = cwd;
        ASSERT_EQ(chdir(dir_.c_str()), 0);
    }
    void TearDown() override {
        (void)!chdir(old_cwd_.c_str());
        std::filesystem::remove_all(dir_);
    }
    std::string dir_, old_cwd_;
};

TEST_F(SysDynlib, BareNameLoadsFromTheCurrentDirectory) {
    void* library = SysLoadLibrary("tiny.dll");
    ASSERT_NE(library, nullptr) << SysLibraryError();
    auto answer = reinterpret_cast<int (*)()>(SysGetSymbol(library, "SysTestModuleAnswer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    EXPECT_EQ(SysGetSymbol(library, "QP_GetInterface"), nullptr);
    EXPECT_STRNE(SysLibraryError(), "");
    SysFreeLibrary(library);
}

TEST_F(SysDynlib, BareNameDoesNotSearchTheLibraryPath) {
    // libc is on the library path but not in the current directory.
    EXPECT_EQ(SysLoadLibrary("libc.so.6"), nullptr);
    EXPECT_STRNE(SysLibraryError(), "");
    EXPECT_EQ(SysLoadLibrary("missing.dll"), nullptr);
    EXPECT_EQ(SysLoadLibrary(""), nullptr);
    EXPECT_EQ(SysLoadLibrary(nullptr), nullptr);
}

// The temporary folder of the copies, set for the test and put back after.
class SysDynlibCopy : public SysDynlib {
protected:
    void SetUp() override {
        SysDynlib::SetUp();
        temp_ = dir_ + "/tmp";
        std::filesystem::create_directories(temp_);
        for (const char* name : kNames) {
            const char* value = std::getenv(name);
            saved_.push_back(value ? value : "");
            ASSERT_TRUE(TestSetEnv(name, temp_.c_str()));
        }
    }
    void TearDown() override {
        for (size_t i = 0; i < saved_.size(); ++i) {
            if (saved_[i].empty()) TestUnsetEnv(kNames[i]);
            else TestSetEnv(kNames[i], saved_[i].c_str());
        }
        SysDynlib::TearDown();
    }
    bool TempIsEmpty() const { return std::filesystem::is_empty(temp_); }
    static constexpr const char* kNames[] = {"TMPDIR", "TMP", "TEMP"};
    std::string temp_;
    std::vector<std::string> saved_;
};

TEST_F(SysDynlibCopy, ACopyRunsTheLibrarysCodeAndLeavesNothingBehind) {
    std::string leftover;
    void* library = SysLoadLibraryCopy("tiny.dll", &leftover);
    ASSERT_NE(library, nullptr) << SysLibraryError();
    auto answer = reinterpret_cast<int (*)()>(SysGetSymbol(library, "SysTestModuleAnswer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    // Its own code, not the caller's code or data.
    EXPECT_TRUE(SysLibraryHolds(library, reinterpret_cast<const void*>(answer)));
    EXPECT_FALSE(SysLibraryHolds(library, reinterpret_cast<const void*>(&SysLoadLibraryCopy)));
    EXPECT_FALSE(SysLibraryHolds(library, &leftover));
    EXPECT_FALSE(SysLibraryHolds(nullptr, reinterpret_cast<const void*>(answer)));
    SysFreeLibrary(library);
    // Windows keeps a loaded file: its copy goes once the library is unloaded.
    if (!leftover.empty()) {
        EXPECT_TRUE(SysRemoveLibraryCopy(leftover)) << leftover;
    }
    EXPECT_TRUE(TempIsEmpty());
}

TEST_F(SysDynlibCopy, AFailedCopyLeavesNothingAndSaysWhy) {
    std::filesystem::create_directories("folder.dll");
    std::FILE* junk = std::fopen("junk.dll", "wb");
    ASSERT_NE(junk, nullptr);
    std::fputs("not a library", junk);
    std::fclose(junk);
    for (const char* name : {"missing.dll", "junk.dll", "folder.dll"}) {
        SCOPED_TRACE(name);
        std::string leftover = "stale";
        EXPECT_EQ(SysLoadLibraryCopy(name, &leftover), nullptr);
        EXPECT_STRNE(SysLibraryError(), "");
        EXPECT_EQ(leftover, "");
        EXPECT_TRUE(TempIsEmpty());
    }
    // No temporary folder to make the private one in.
    std::filesystem::remove_all(temp_);
    std::string leftover;
    EXPECT_EQ(SysLoadLibraryCopy("tiny.dll", &leftover), nullptr);
    EXPECT_NE(std::string(SysLibraryError()).find("no private folder"), std::string::npos) << SysLibraryError();
}

// A temporary folder too small for the copy: refused with the write's reason, no torn copy.
TEST_F(SysDynlibCopy, AFullTemporaryDiskLeavesNoTornCopy) {
    if (!TestMountSmallDisk(temp_, 8)) {
        GTEST_SKIP() << "no small disk can be mounted here";
    }
    std::string leftover;
    void* library = SysLoadLibraryCopy("tiny.dll", &leftover);
    const std::string error = SysLibraryError();
    const bool empty = TempIsEmpty();
    TestUnmount(temp_);
    EXPECT_EQ(library, nullptr);
    EXPECT_NE(error.find("not copied"), std::string::npos) << error;
    EXPECT_EQ(leftover, "");
    EXPECT_TRUE(empty);
}

TEST_F(SysDynlib, PathWithSlashIsUsedAsGiven) {
    void* library = SysLoadLibrary((dir_ + "/tiny.dll").c_str());
    ASSERT_NE(library, nullptr) << SysLibraryError();
    SysFreeLibrary(library);
    SysFreeLibrary(nullptr);  // no effect
    EXPECT_EQ(SysGetSymbol(nullptr, "x"), nullptr);
}

}  // namespace
