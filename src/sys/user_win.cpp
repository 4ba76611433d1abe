// The name of the user running the program: GetUserNameW, then %USERNAME%.
#include <windows.h>

#include <cstdlib>

#include "sys/user.h"
#include "sys/win_text.h"

std::string SysUserName() {
    wchar_t buffer[257];  // UNLEN + 1
    DWORD size = sizeof buffer / sizeof buffer[0];
    if (GetUserNameW(buffer, &size) && buffer[0]) return WinUtf8(buffer);
    if (const char* user = std::getenv("USERNAME"); user && *user) return user;
    return "unknown";
}
