// A clock that moves only when it is told to.

#include "platform/clock.h"

#include "platform/memory/host.h"

namespace mge::platform {

namespace {

std::uint32_t ticks;
LocalTime wall_time{1998, 12, 24, 4, 12, 34, 56};

}  // namespace

void memory::advance_clock(std::uint32_t milliseconds) {
    ticks += milliseconds;
}

void memory::set_local_time(const LocalTime& time) {
    wall_time = time;
}

std::uint32_t tick_ms() {
    return ticks;
}

void sleep_ms(std::uint32_t milliseconds) {
    memory::advance_clock(milliseconds);
}

LocalTime local_time() {
    return wall_time;
}

}  // namespace mge::platform
