// The argument vector of a program started with posix_spawn: pointers into program and
// args (which must outlive it), ended by a null pointer.
#pragma once
#include <string>
#include <vector>

inline std::vector<char*> ArgumentVector(const std::string& program, const std::vector<std::string>& args) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    return argv;
}
