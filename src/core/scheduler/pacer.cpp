#include "core/scheduler/pacer.h"

#include <algorithm>

#include "core/board.h"
#include "platform/clock.h"

namespace mge {

namespace {

constexpr u32 kLongestGapMs = 1000;

struct FramePacer {
    u32 last_tick;
    u32 frames_per_ms;  // 16.16
    u32 frame_count;
    u32 frame_fraction;
};

FramePacer pacer;

}  // namespace

void pace_reset() {
    pacer.last_tick = platform::tick_ms();
    pacer.frame_count = 0;
    pacer.frame_fraction = 0;
}

void pace_set_rate(u32 lines, u32 line_rate) {
    // 8192 / 125 is 65536 / 1000 without the overflow.
    pacer.frames_per_ms = (line_rate << 13) / lines / 125;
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

        const u32 frames = pacer.frames_per_ms * elapsed + pacer.frame_fraction;
        pacer.frame_count += frames >> 16;
        pacer.frame_fraction = frames & 0xFFFF;
    }
    return pacer.frame_count;
}

}  // namespace mge
