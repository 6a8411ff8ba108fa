// A POSIX time in the host's time zone.

#pragma once

#include <ctime>

#include "platform/clock.h"

namespace mge::platform {

static_assert(sizeof(std::time_t) == 8, "the calendar goes on after 2038: build with _TIME_BITS=64");

inline LocalTime to_local_time(std::time_t time) {
    std::tm parts{};
    localtime_r(&time, &parts);
    return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_wday,
            parts.tm_hour,        parts.tm_min,     parts.tm_sec};
}

}  // namespace mge::platform
