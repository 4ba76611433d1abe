// A captured frame for quola-run: the engine's presented frame as an Image.
#include "runner/frame_source.h"

#include "video/frame_capture.h"

bool ReadPresentedFrame(Image& out, std::string& error) {
    return ReadPresentedFrame(out.pixels, out.width, out.height, error);
}
