// The name of the user running the program.
#pragma once
#include <string>

std::string SysUserName();
