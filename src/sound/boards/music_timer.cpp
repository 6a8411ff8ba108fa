// The music boards' timer as a scheduler event.

#include "sound/boards/music_timer.h"

#include <algorithm>

#include "core/settings/settings.h"
#include "devices/pic.h"
#include "devices/pit.h"

namespace mge {

namespace {

// The board's crystal runs at 1.9968 MHz: thirteen of its ticks last as long as base_ticks() of the
// machine's base clock, 13 of the 8 MHz family's 1.9968 MHz and 16 of the others' 2.4576 MHz.
constexpr u32 kCrystalTicks = 13;

u32 base_ticks() {
    return machine_settings.is_8mhz_family() ? 13 : 16;
}

}  // namespace

void MusicTimer::arm(From from) const {
    const u32 ticks = pit.counters[counter].period(too_small);
    const u32 clocks = ticks * machine_settings.multiple * base_ticks() / kCrystalTicks * prescaler;
    sched_arm(EventId::MusicTimer, static_cast<s32>(clocks), callback, from);
}

// A control word resets the counter, which then stands until its new count is written; its output stays
// where the mode puts it, so no terminal count comes. A latch command leaves the counter running.
void MusicTimer::write_control(u8 value) const {
    pit_write_control(pit.counters[counter], value);
    if ((pit.counters[counter].ctrl & kPitCountAwaited) != 0) {
        sched_cancel(EventId::MusicTimer);
    }
}

// A periodic counter that is given a count without a control word finishes the period that is running, and
// the terminal count loads the new one; in the other modes the count starts at once.
void MusicTimer::write_count(u8 value) const {
    PitCounter& timer = pit.counters[counter];
    const bool at_next_reload =
        timer.is_periodic() && !(timer.ctrl & kPitCountAwaited) && sched_is_armed(EventId::MusicTimer);
    if (pit_write_count(timer, value) && !at_next_reload) {
        arm(From::Now);
    }
}

void MusicTimer::expire(const EventItem& item) const {
    if (!item.fired()) {
        return;
    }
    if (pit.counters[counter].is_periodic()) {
        arm(From::LastDeadline);
    }
    pic_raise(irq);
}

u16 MusicTimer::current_count() const {
    const u32 clocks = std::max(sched_time_left(EventId::MusicTimer), 0);
    return static_cast<u16>(clocks / machine_settings.multiple / prescaler * kCrystalTicks / base_ticks());
}

}  // namespace mge
