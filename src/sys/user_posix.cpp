// The name of the user running the program: the password database first, then $USER.
#include "sys/user.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

std::string SysUserName() {
    long hint = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(hint > 0 ? static_cast<size_t>(hint) : 16384);
    passwd record{};
    passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &record, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_name && *found->pw_name)
        return found->pw_name;
    if (const char* user = std::getenv("USER"); user && *user) return user;
    return "unknown";
}
