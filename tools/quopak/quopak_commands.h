// quopak's commands as functions, so the tool and its tests run the same code:
// build a pak from a directory, list, extract and verify one.
#pragma once
#include <string>

// Runs the tool on its arguments (argv[0] is the program name); returns the exit status.
int QuopakMain(int argc, char** argv);

int QuopakBuild(const char* directory);
int QuopakList(const char* pak_path);
int QuopakExtract(const char* pak_path, const char* destination);
// 0 sound, 1 broken, kVerifyWarnings readable but suspect (overlapping data, names twice).
int QuopakVerify(const char* pak_path);
inline constexpr int kVerifyWarnings = 3;

// True when a stored member name stays inside the destination: relative, no ".."
// component, not naming a directory. why gets a short reason when false.
bool IsSafeMemberName(const char* name, const char** why);
// A stored name for printing: control characters (and DEL) as \xNN.
std::string EscapedName(const char* name);
