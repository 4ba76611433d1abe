// The single-instance lock: another process holding it makes the acquire fail, the lock
// goes with the process, the game's name never picks the lock file's directory, and
// without a runtime directory of the user's own the lock goes to the per-user folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>

#include "support/test_env.h"
#include "sys/instance_lock.h"

namespace {

class SysInstanceLock : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = TestMakeTempFolder("/tmp/quola-sys-lock-");
        ASSERT_FALSE(dir_.empty());
        data_ = TestMakeTempFolder("/tmp/quola-sys-lock-data-");
        ASSERT_FALSE(data_.empty());
        Keep("XDG_RUNTIME_DIR", 0);
        Keep("XDG_DATA_HOME", 1);
        TestSetEnv("XDG_RUNTIME_DIR", dir_.c_str());
        TestSetEnv("XDG_DATA_HOME", data_.c_str());
    }
    void TearDown() override {
        for (int i = 0; i < 2; ++i) {
            if (had_old_[i]) TestSetEnv(names_[i], old_[i].c_str());
            else TestUnsetEnv(names_[i]);
        }
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
        std::filesystem::remove_all(data_, ec);
    }
    void Keep(const char* name, int i) {
        names_[i] = name;
        const char* old = std::getenv(name);
        had_old_[i] = old != nullptr;
        if (old) old_[i] = old;
    }
    std::string dir_, data_, old_[2];
    const char* names_[2] = {};
    bool had_old_[2] = {};
};

// Starts a child that takes the lock for name, reports the result and waits to be released.
struct LockHolder {
    pid_t pid = -1;
    int release_fd = -1;
    bool took = false;
    explicit LockHolder(const char* name) {
        int ready[2], release[2];
        if (pipe(ready) != 0 || pipe(release) != 0) return;
        pid = fork();
        if (pid == 0) {
            close(ready[0]);
            close(release[1]);
            const char result = SysAcquireInstanceLock(name) ? 'y' : 'n';
            (void)!write(ready[1], &result, 1);
            char c;
            (void)!read(release[0], &c, 1);
            _exit(0);
        }
        close(ready[1]);
        close(release[0]);
        release_fd = release[1];
        char result = 0;
        took = read(ready[0], &result, 1) == 1 && result == 'y';
        close(ready[0]);
    }
    void Release() {
        if (pid <= 0) return;
        close(release_fd);
        int status = 0;
        waitpid(pid, &status, 0);
        pid = -1;
    }
    ~LockHolder() { Release(); }
};

TEST_F(SysInstanceLock, SecondProcessIsRefusedUntilTheFirstEnds) {
    LockHolder holder("Space Game");
    ASSERT_TRUE(holder.took);
    EXPECT_FALSE(SysAcquireInstanceLock("Space Game"));
    holder.Release();
    EXPECT_TRUE(SysAcquireInstanceLock("Space Game"));  // this process now holds it until exit
    LockHolder late("Space Game");
    EXPECT_FALSE(late.took);
}

TEST_F(SysInstanceLock, OtherGamesDoNotShareALock) {
    LockHolder holder("Game One");
    ASSERT_TRUE(holder.took);
    EXPECT_TRUE(SysAcquireInstanceLock("Game Two"));
}

TEST_F(SysInstanceLock, NameOnlyPicksAHashedFileInTheRuntimeDirectory) {
    const std::regex file_name("quola-[0-9a-f]{16}\\.lock");
    for (const char* name : {"Space Game", "../../etc/passwd", "/tmp/evil", "a/../../b", "..", ""}) {
        const std::string path = SysInstanceLockPath(name);
        const size_t slash = path.rfind('/');
        ASSERT_NE(slash, std::string::npos);
        EXPECT_EQ(path.substr(0, slash), dir_) << name;
        EXPECT_TRUE(std::regex_match(path.substr(slash + 1), file_name)) << path;
    }
    EXPECT_EQ(SysInstanceLockPath("x"), SysInstanceLockPath("x"));
    EXPECT_NE(SysInstanceLockPath("x"), SysInstanceLockPath("X"));
    ASSERT_TRUE(SysAcquireInstanceLock("../../escape"));
    EXPECT_EQ(access(SysInstanceLockPath("../../escape").c_str(), F_OK), 0);
}

// Another user can make a file in a shared folder first and hold it: without a runtime
// directory that only this user may write to, the lock lives in the per-user folder.
TEST_F(SysInstanceLock, WithoutAPrivateRuntimeDirectoryTheLockIsInThePerUserFolder) {
    const std::string shared = dir_ + "/shared";
    ASSERT_EQ(mkdir(shared.c_str(), 0700), 0);
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);  // like /tmp
    const std::regex per_user(data_ + "/quola/\\.quola-[0-9a-f]{16}\\.lock");
    for (const char* runtime : {"", "relative/dir", "missing", "shared"}) {
        SCOPED_TRACE(runtime);
        const std::string value = runtime[0] == 0 || runtime[0] == 'r' ? runtime : dir_ + "/" + runtime;
        if (runtime[0] == 0) TestUnsetEnv("XDG_RUNTIME_DIR");
        else TestSetEnv("XDG_RUNTIME_DIR", value.c_str());
        const std::string path = SysInstanceLockPath("Space Game");
        EXPECT_TRUE(std::regex_match(path, per_user)) << path;
    }
    // The folder is made on the way, and the lock works there as in the runtime directory.
    LockHolder holder("Space Game");
    ASSERT_TRUE(holder.took);
    EXPECT_FALSE(SysAcquireInstanceLock("Space Game"));
    EXPECT_EQ(access(SysInstanceLockPath("Space Game").c_str(), F_OK), 0);
}

}  // namespace
