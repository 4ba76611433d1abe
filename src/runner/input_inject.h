// Feeds a parsed input script into the main window's message queue, shaped as the
// OS layer shapes real keyboard and mouse messages, frame by frame.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "runner/input_script.h"

class InputInjector {
public:
    InputInjector() = default;
    explicit InputInjector(std::vector<ScriptEvent> events) : events_(std::move(events)) {}
    // Posts the events of every frame up to and including frame that are not posted yet.
    // Posted before the message pump that precedes Frame call number `frame`.
    void PostUpTo(int64_t frame);
    size_t pending() const { return events_.size() - next_; }
    int64_t first_pending_frame() const { return next_ < events_.size() ? events_[next_].frame : 0; }

private:
    void Post(const ScriptEvent& e);
    void PostKey(int32_t vk, bool down);
    void PostPointer(uint32_t id, int32_t x, int32_t y);
    uintptr_t MouseFlags() const;

    std::vector<ScriptEvent> events_;
    size_t next_ = 0;
    bool keys_down_[256] = {};
    uint32_t buttons_ = 0;  // MK_ button bits held
    int32_t pointer_x_ = 0, pointer_y_ = 0;
    bool pointer_known_ = false;
};
