// The screenshot key: the next presented frame is written as a PNG file
// screenshots/quo_NNNN.png (the first free number from 0001), with a console line.
#pragma once
#include <string>

// Asks for a screenshot of the frame being made (the key's handler calls it).
void RequestScreenshot();
// After presentation: writes the frame when one was asked for.
void TakeRequestedScreenshot();
// The name the next screenshot would get ("" when 9999 exist already).
std::string NextScreenshotName();
