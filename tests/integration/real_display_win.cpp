// The real display on Windows: SDL's windows driver on the desktop the test runs on.
#include "integration/real_display.h"

struct RealDisplay::Impl {
    std::string error;
};

RealDisplay::RealDisplay() : impl_(std::make_unique<Impl>()) {}
RealDisplay::~RealDisplay() = default;

bool RealDisplay::ok() const { return true; }
const std::string& RealDisplay::error() const { return impl_->error; }
std::vector<std::string> RealDisplay::Env() const { return {"SDL_VIDEODRIVER=windows"}; }
