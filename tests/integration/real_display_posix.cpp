// The real display on POSIX: the video tests' private Xvfb, reached through SDL's x11 driver.
#include "integration/real_display.h"

#include "video/x_server.h"

struct RealDisplay::Impl {
    XServer server{640, 480, 24};
};

RealDisplay::RealDisplay() : impl_(std::make_unique<Impl>()) {}
RealDisplay::~RealDisplay() = default;

bool RealDisplay::ok() const { return impl_->server.ok(); }
const std::string& RealDisplay::error() const { return impl_->server.error(); }
std::vector<std::string> RealDisplay::Env() const {
    return {"SDL_VIDEODRIVER=x11", "DISPLAY=" + impl_->server.name()};
}
