/*
 * Turns the host's millisecond ticks into a running count of emulated frames. Time is taken in
 * only when pace_get_count is called, which adds the whole frames and carries the remainder to the
 * next call. The setters and the reset change the one pacer that it reads.
 */
#include "core/scheduler/pacer.h"

#include <algorithm>

#include "core/board.h"
#include "platform/clock.h"

namespace mge {

namespace {

constexpr u32 kLongestGapMs = 1000;
constexpr u64 kMsPerSecond = 1000;
constexpr u64 kMillion = 1'000'000;

// Counts exactly, without rounding the rate: the frames of a long session keep the host's time.
struct FramePacer {
    u32 last_tick;
    u32 frame_length;
    u32 second_length;
    u32 frame_count;
    s32 trim;            // parts per million faster
    u64 frame_fraction;  // in a second's units times milliseconds and millionths, below a frame's
};

FramePacer pacer;

}  // namespace

void pace_reset() {
    pacer.last_tick = platform::tick_ms();
    pacer.frame_count = 0;
    pacer.frame_fraction = 0;
}

void pace_set_rate(u32 frame_length, u32 second_length) {
    // Setting the same rate again must keep the remainder, or part of a frame would be lost each
    // time.
    if (frame_length == pacer.frame_length && second_length == pacer.second_length) {
        return;
    }
    pacer.frame_length = frame_length;
    pacer.second_length = second_length;
    pacer.frame_fraction = 0;
}

void pace_set_trim(s32 parts_per_million) {
    pacer.trim = parts_per_million;
}

void pace_set_count(u32 count) {
    pacer.frame_count = count;
}

u32 pace_get_count() {
    const u32 now = platform::tick_ms();
    if (now != pacer.last_tick) {
        // Unsigned subtraction gives the right gap even when the tick counter has wrapped.
        const u32 elapsed = std::min(now - pacer.last_tick, kLongestGapMs);
        pacer.last_tick = now;
        seeksnd_poll(now);

        if (pacer.frame_length != 0) {
            const u64 frame = u64{pacer.frame_length} * kMsPerSecond * kMillion;
            const u64 passed = u64{pacer.second_length} * elapsed *
                                   static_cast<u64>(static_cast<s64>(kMillion) + pacer.trim) +
                               pacer.frame_fraction;
            // With lengths 1 and 60, no trim and 20 ms, passed is 1.2e9 and frame 1e9: one frame
            // counts and 2e8 carries over.
            pacer.frame_count += static_cast<u32>(passed / frame);
            pacer.frame_fraction = passed % frame;
        }
    }
    return pacer.frame_count;
}

}  // namespace mge
