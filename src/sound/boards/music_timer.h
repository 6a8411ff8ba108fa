// The timer of the PC-9801-14 and of the AMD-98: a counter like the system's, but on a crystal of the board's
// own, so that it runs at 1.9968 MHz whatever the machine's base clock.

#pragma once

#include "core/iobus/iobus.h"
#include "core/scheduler/scheduler.h"

namespace mge {

struct MusicTimer {
    u8 counter;     // in PitState
    u16 too_small;  // counts up to this stand for 65536
    u32 prescaler;
    u8 irq;
    EventCallback callback;

    void write_control(u8 value) const;
    void write_count(u8 value) const;
    // For the callback.
    void expire(const EventItem& item) const;
    [[nodiscard]] u16 current_count() const;

private:
    void arm(From from) const;
};

// The handlers of a timer's two write ports.
template <const MusicTimer& kTimer>
void music_timer_write_control(Port /*port*/, u8 value) {
    kTimer.write_control(value);
}

template <const MusicTimer& kTimer>
void music_timer_write_count(Port /*port*/, u8 value) {
    kTimer.write_count(value);
}

}  // namespace mge
