// The fixture helpers every test sets up with: environment variables, fresh temporary
// folders, and FIFOs and links that are reported made only when they are there.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "support/test_env.h"

namespace {

namespace fs = std::filesystem;

TEST(TestEnv, VariablesAreSetKeptOnRequestAndRemoved) {
    const char* name = "QUOLA_TEST_ENV_VARIABLE";
    ASSERT_TRUE(TestUnsetEnv(name));  // removing an unset name is no failure
    EXPECT_EQ(std::getenv(name), nullptr);
    ASSERT_TRUE(TestSetEnv(name, "first"));
    ASSERT_NE(std::getenv(name), nullptr);
    EXPECT_STREQ(std::getenv(name), "first");
    ASSERT_TRUE(TestSetEnv(name, "second", false));
    EXPECT_STREQ(std::getenv(name), "first");
    ASSERT_TRUE(TestSetEnv(name, "third"));
    EXPECT_STREQ(std::getenv(name), "third");
    ASSERT_TRUE(TestUnsetEnv(name));
    EXPECT_EQ(std::getenv(name), nullptr);
    ASSERT_TRUE(TestSetEnv(name, "back", false));  // not set: the value goes in
    EXPECT_STREQ(std::getenv(name), "back");
    TestUnsetEnv(name);
}

class TestEnvFolder : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = TestMakeTempFolder((fs::temp_directory_path() / "quola-test-env-").string());
        ASSERT_FALSE(dir_.empty());
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }
    std::string dir_;
};

TEST_F(TestEnvFolder, EachFolderIsNewEmptyAndNamedAfterTheStem) {
    const std::string stem = Path("sub-");
    const std::string a = TestMakeTempFolder(stem), b = TestMakeTempFolder(stem);
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    EXPECT_NE(a, b);
    for (const std::string& made : {a, b}) {
        EXPECT_EQ(made.rfind(stem, 0), 0u) << made;
        EXPECT_EQ(made.size(), stem.size() + 6) << made;
        EXPECT_TRUE(fs::is_directory(made)) << made;
        EXPECT_TRUE(fs::is_empty(made)) << made;
    }
    EXPECT_EQ(TestMakeTempFolder(Path("missing/sub-")), "");  // its folder is not there
}

TEST_F(TestEnvFolder, SpecialFilesAreReportedMadeOnlyWhenThere) {
    std::error_code ec;
    if (TestMakeFifo(Path("pipe"))) EXPECT_TRUE(fs::is_fifo(fs::symlink_status(Path("pipe"), ec)));
    else EXPECT_FALSE(fs::exists(fs::symlink_status(Path("pipe"), ec)));
    if (TestMakeSymlink("missing-target", Path("link"))) EXPECT_TRUE(fs::is_symlink(fs::symlink_status(Path("link"), ec)));
    else EXPECT_FALSE(fs::exists(fs::symlink_status(Path("link"), ec)));
    // A name already taken is a failure, never a silent success (FIFOs and links alike).
    { std::ofstream(Path("taken")) << "x"; }
    EXPECT_FALSE(TestMakeFifo(Path("taken")));
    EXPECT_FALSE(TestMakeSymlink("missing-target", Path("taken")));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(Path("taken"), ec)));
}

}  // namespace
