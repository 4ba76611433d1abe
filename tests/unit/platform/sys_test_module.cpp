// A tiny shared library for the dynamic-library tests: one exported function.
extern "C" __attribute__((visibility("default"))) int SysTestModuleAnswer() { return 42; }
