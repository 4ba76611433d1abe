// The single-instance check on Windows: a named mutex whose name is made from a hash of
// the game's name. A mutex of that name held elsewhere refuses the start; once every
// handle to it is closed the name is free again.
#include <gtest/gtest.h>
#include <windows.h>

#include <regex>
#include <string>

#include "sys/instance_lock.h"

namespace {

std::wstring MutexName(const char* game) {
    const std::string name = SysInstanceLockPath(game);
    return std::wstring(name.begin(), name.end());
}

TEST(SysInstanceLockWin, AMutexHeldElsewhereRefusesTheStartUntilItIsClosed) {
    // Another instance: the mutex made under the same name by another owner.
    HANDLE other = CreateMutexW(nullptr, FALSE, MutexName("Held Game").c_str());
    ASSERT_NE(other, nullptr);
    ASSERT_NE(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_FALSE(SysAcquireInstanceLock("Held Game"));
    EXPECT_TRUE(SysAcquireInstanceLock("Other Game"));
    CloseHandle(other);
    EXPECT_TRUE(SysAcquireInstanceLock("Held Game"));  // held by this process until it ends
    EXPECT_FALSE(SysAcquireInstanceLock("Held Game"));
    HANDLE probe = OpenMutexW(SYNCHRONIZE, FALSE, MutexName("Held Game").c_str());
    EXPECT_NE(probe, nullptr);
    if (probe) CloseHandle(probe);
}

TEST(SysInstanceLockWin, TheNameIsAHashInTheSessionNamespace) {
    const std::regex mutex_name("Local\\\\quola-[0-9a-f]{16}");
    for (const char* game : {"Space Game", "..\\..\\Global\\x", "Global\\evil", "a/b", ""}) {
        EXPECT_TRUE(std::regex_match(SysInstanceLockPath(game), mutex_name)) << SysInstanceLockPath(game);
    }
    EXPECT_EQ(SysInstanceLockPath("x"), SysInstanceLockPath("x"));
    EXPECT_NE(SysInstanceLockPath("x"), SysInstanceLockPath("X"));
}

}  // namespace
