// Loading shared libraries: a bare name means the current directory, symbols resolve,
// and missing libraries and symbols give null with a reason.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/test_env.h"
#include "sys/dynlib.h"

#ifndef SYS_TEST_MODULE_PATH
#error "SYS_TEST_MODULE_PATH names the test module built beside this test"
#endif

namespace {

// Gives each test a new folder holding a copy of the module as tiny.dll and makes it the current
// directory, so a bare name has exactly one place to be found.
class SysDynlib : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = TestMakeTempFolder("/tmp/quola-sys-dl-");
        ASSERT_FALSE(dir_.empty());
        std::filesystem::copy_file(SYS_TEST_MODULE_PATH, dir_ + "/tiny.dll");
        char cwd[PATH_MAX];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        // The current directory belongs to the whole process, so it is remembered here and
        // restored in TearDown before the folder is deleted.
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
    // A missing symbol gives null and leaves a reason, while the library stays loaded until it is
    // freed below.
    EXPECT_EQ(SysGetSymbol(library, "QP_GetInterface"), nullptr);
    EXPECT_STRNE(SysLibraryError(), "");
    SysFreeLibrary(library);
}

TEST_F(SysDynlib, BareNameDoesNotSearchTheLibraryPath) {
    // libc is on the library path but not in the current directory.
    EXPECT_EQ(SysLoadLibrary("libc.so.6"), nullptr);
    EXPECT_STRNE(SysLibraryError(), "");
    // A missing file, an empty name and a null name all give null rather than loading something
    // else.
    EXPECT_EQ(SysLoadLibrary("missing.dll"), nullptr);
    EXPECT_EQ(SysLoadLibrary(""), nullptr);
    EXPECT_EQ(SysLoadLibrary(nullptr), nullptr);
}

TEST_F(SysDynlib, PathWithSlashIsUsedAsGiven) {
    // The absolute path contains slashes, so it must reach the loader without the current
    // directory put in front.
    void* library = SysLoadLibrary((dir_ + "/tiny.dll").c_str());
    ASSERT_NE(library, nullptr) << SysLibraryError();
    SysFreeLibrary(library);
    SysFreeLibrary(nullptr);  // no effect
    EXPECT_EQ(SysGetSymbol(nullptr, "x"), nullptr);
}

}  // namespace
