#include "core/scheduler/pacer.h"

#include <algorithm>

#include "core/board.h"
#include "platform/clock.h"

namespace mge {

namespace {

constexpr u32 kLongestGapMs = 1000;
constexpr u64 kMsPerSecond = 1000;

// Counts exactly, without rounding the rate: the frames of a long session keep the host's time.
struct FramePacer {
    u32 last_tick;
    u32 frame_length;
    u32 second_length;
    u32 frame_count;
    u64 frame_fraction;  // in a second's units times milliseconds, below a frame's length times 1000
};

FramePacer pacer;

}  // namespace

void pace_reset() {
    pacer.last_tick = platform::tick_ms();
    pacer.frame_count = 0;
    pacer.frame_fraction = 0;
}

void pace_set_rate(u32 frame_length, u32 second_length) {
    if (frame_length == pacer.frame_length && second_length == pacer.second_length) {
        return;
    }
    pacer.frame_length = frame_length;
    pacer.second_length = second_length;
    pacer.frame_fraction = 0;
}

void pace_set_count(u32 count) {
    pacer.frame_count = count;
}

u32 pace_get_count() {
    const u32 now = platform::tick_ms();
    if (now != pacer.last_tick) {
        const u32 elapsed = std::min(now - pacer.last_tick, kLongestGapMs);
        pacer.last_tick = now;
        seeksnd_poll(now);

        if (pacer.frame_length != 0) {
            const u64 frame = u64{pacer.frame_length} * kMsPerSecond;
            const u64 passed = u64{pacer.second_length} * elapsed + pacer.frame_fraction;
            pacer.frame_count += static_cast<u32>(passed / frame);
            pacer.frame_fraction = passed % frame;
        }
    }
    return pacer.frame_count;
}

}  // namespace mge
