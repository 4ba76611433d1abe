// The main window's procedure: input tables, events, activation.
#pragma once
#include <cstdint>

intptr_t MainWindowProc(uint32_t id, uintptr_t wparam, intptr_t lparam);
