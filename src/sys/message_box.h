// Message boxes with an OK button; always also on the terminal's standard error.
#pragma once
#include <functional>

void SysMessageBox(const char* caption, const char* text);
// Test seam: when set, boxes go to this function instead of the screen.
void SysSetMessageBoxHandler(std::function<void(const char* caption, const char* text)> handler);
// The caption and text as one line on the terminal's standard error ("caption: text").
void SysMessageBoxToTerminal(const char* caption, const char* text);
