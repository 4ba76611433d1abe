// Shared pieces of the 3D library's tests: a temporary folder, the log lines written
// since a point, and a fresh library state per test.
#pragma once
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/log.h"
#include "support/log_since.h"
#include "model3d/solvane_state.h"

// The log lines written since a point (its Lines()).
using LogLines = LogSince;

class Model3dFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(AllocateConsoleRing());
        ResetSolvaneState();
        dir_ = std::filesystem::temp_directory_path() /
               ("quola-model3d-" + std::to_string(getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        ResetSolvaneState();
        FreeConsoleRing();
        std::filesystem::remove_all(dir_);
    }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    std::filesystem::path dir_;
};
