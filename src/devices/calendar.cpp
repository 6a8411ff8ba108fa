// A clock that counts the emulated time, frame by frame, from the host's time at the last reset.
// Like the chip, it takes any value that it is set to and knows no century rule for leap years.

#include "devices/calendar.h"

#include "base/numeric.h"
#include "core/settings/config.h"
#include "devices/upd4990.h"
#include "platform/clock.h"

namespace mge {

CalendarClock calendar_clock;

namespace {

constexpr u16 kFebruary = 2;
constexpr u16 kDecember = 12;

// Two digits stand for the years from this one on.
constexpr u16 kFirstYear = 1980;

CalendarTime calendar_read_host() {
    const platform::LocalTime now = platform::local_time();
    return {
        .year = static_cast<u16>(now.year),
        .month = static_cast<u16>(now.month),
        .day_of_week = static_cast<u16>(now.weekday),
        .day = static_cast<u16>(now.day),
        .hour = static_cast<u16>(now.hour),
        .minute = static_cast<u16>(now.minute),
        .second = static_cast<u16>(now.second),
        .milliseconds = 0,
    };
}

u16 days_in_month(const CalendarTime& time) {
    constexpr std::array<u8, kDecember> kDays{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (time.month < 1 || time.month > kDecember) {
        return 30;
    }
    return time.month == kFebruary && time.year % 4 == 0 ? 29 : kDays[time.month - 1];
}

// Counts a field up, from `last` round to `first`. Returns the carry.
bool count_up(u16& field, u16 first, u16 last) {
    const bool carry = field >= last;
    field = carry ? first : field + 1;
    return carry;
}

void advance_one_second(CalendarTime& time) {
    const bool midnight =
        count_up(time.second, 0, 59) && count_up(time.minute, 0, 59) && count_up(time.hour, 0, 23);
    if (!midnight) {
        return;
    }
    time.day_of_week = (time.day_of_week + 1) % 7;
    if (count_up(time.day, 1, days_in_month(time)) && count_up(time.month, 1, kDecember)) {
        ++time.year;
    }
}

// Holds still within a frame, so that a guest that reads twice sees one time.
const CalendarTime& host_time() {
    if (calendar_clock.host_read_allowed) {
        calendar_clock.host_read_allowed = 0;
        calendar_clock.host_time = calendar_read_host();
    }
    return calendar_clock.host_time;
}

}  // namespace

void calendar_sync_host() {
    calendar_clock.virtual_time = calendar_read_host();
    calendar_clock.tick_units = 0;
    calendar_clock.host_read_allowed = 1;
}

void calendar_tick(u32 frame_length, u32 second_length) {
    if (frame_length == 0 || second_length < frame_length) {
        frame_length = kCalendarNominalFrame;
        second_length = kCalendarNominalSecond;
    }
    calendar_clock.host_read_allowed = 1;
    if (upd4990.counter_held) {
        return;
    }
    calendar_clock.tick_units += frame_length;
    if (calendar_clock.tick_units >= second_length) {
        calendar_clock.tick_units -= second_length;
        advance_one_second(calendar_clock.virtual_time);
    }
}

BcdTime calendar_get_bcd() {
    const CalendarTime& time = machine_config.calendar ? host_time() : calendar_clock.virtual_time;
    return {bcd_from_binary(time.year % 100), low_byte((time.month << 4) + time.day_of_week),
            bcd_from_binary(time.day),        bcd_from_binary(time.hour),
            bcd_from_binary(time.minute),     bcd_from_binary(time.second)};
}

void calendar_set_bcd(const BcdTime& time) {
    const auto [year, month_and_weekday, day, hour, minute, second] = time;
    CalendarTime& clock = calendar_clock.virtual_time;
    clock.year = 1900 + bcd_to_binary(year);
    if (clock.year < kFirstYear) {
        clock.year += 100;
    }
    clock.month = month_and_weekday >> 4;
    clock.day_of_week = month_and_weekday & 0x0F;
    clock.day = bcd_to_binary(day);
    clock.hour = bcd_to_binary(hour);
    clock.minute = bcd_to_binary(minute);
    clock.second = bcd_to_binary(second);
}

}  // namespace mge
