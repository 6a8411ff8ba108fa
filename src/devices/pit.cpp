// The 8253 at ports 71h-77h: counter 0 is the system timer, 1 the beeper's tone, 2 the baud clock.
// A counter does not tick. It is an event at its terminal count, and its current count is worked out
// from the time left.
// Not emulated: BCD counting, the gate inputs and the 8254's read-back command.

#include "devices/pit.h"

#include <algorithm>

#include "core/iobus/iobus.h"
#include "core/scheduler/scheduler.h"
#include "core/settings/settings.h"
#include "devices/pic.h"
#include "devices/rs232c.h"
#include "sound/boards/board14.h"
#include "sound/generators/beeper.h"

namespace mge {

PitState pit;

namespace {

constexpr Port kPortFirst = 0x71;
constexpr Port kPortFirstAlias = 0x3FD9;

// The control word.
constexpr unsigned kCounterShift = 6;
constexpr unsigned kReadBackCommand = 3;  // in place of a counter's number
constexpr u8 kControlStoredBits = 0x3F;
constexpr u8 kAccessLatch = 0x00;
constexpr u8 kAccessLow = 0x10;
constexpr u8 kAccessHigh = 0x20;
constexpr u8 kAccessBoth = 0x30;
constexpr u8 kModeSquareWave = 3 << 1;

// PitCounter::flags.
constexpr u8 kReadHighNext = 0x01;
constexpr u8 kWriteHighNext = 0x02;
constexpr u8 kLatchHalfRead = 0x04;
constexpr u8 kStatusLatched = 0x08;
constexpr u8 kCountLatched = 0x10;
constexpr u8 kOutputPending = 0x20;  // the next terminal count interrupts, or ticks the RS-232C

// Counts up to these would flood the scheduler, and stand for kPitFullCount.
constexpr u16 kTimerTooSmall = 8;
constexpr u16 kBeepTooSmall = 2;
constexpr u16 kBaudTooSmall = 1;

// A running tone needs its event only to answer reads, so the event spans many periods.
constexpr u32 kMinToneEventClocks = 0x100000;

PitCounter& system_timer() {
    return pit.counters[kPitSystemTimer];
}

PitCounter& beep() {
    return pit.counters[kPitBeep];
}

PitCounter& baud_clock() {
    return pit.counters[kPitRs232c];
}

u8 access_of(const PitCounter& counter) {
    return counter.ctrl & kPitAccessMask;
}

// Modes 1 and 5 start at an edge of the gate.
bool is_gate_triggered(const PitCounter& counter) {
    return counter.mode() % 4 == 1;
}

bool is_rate_generator(const PitCounter& counter) {
    return counter.mode() == 2;
}

bool is_square_wave(const PitCounter& counter) {
    return counter.mode() == 3;
}

// The counters run at the base clock.
u32 clocks_of(u32 ticks) {
    return ticks * machine_settings.multiple;
}

u32 ticks_left(EventId event) {
    return static_cast<u32>(std::max(sched_time_left(event), 0)) / machine_settings.multiple;
}

// The beep and baud events span many periods of their counters: a tone's, or a character's worth.
u16 count_in_long_event(const PitCounter& counter, EventId event, u16 too_small) {
    const u32 period = counter.period(too_small);
    const u32 left = ticks_left(event) % period;
    // Where a period begins, a square wave shows its whole count.
    return pit_count_in_period(counter, left == 0 && is_square_wave(counter) ? period : left, period);
}

u16 current_beep_count(const PitCounter& counter) {
    if (is_rate_generator(counter)) {
        return counter.count;
    }
    return count_in_long_event(counter, EventId::Beeper, kBeepTooSmall);
}

u16 current_count(const PitCounter& counter) {
    switch (counter.kind) {
        case kPitSystemTimer:
            return pit_count_in_period(counter, ticks_left(EventId::SystemTimer),
                                       counter.period(kTimerTooSmall));
        case kPitBeep:
            return current_beep_count(counter);
        case kPitRs232c:
            return count_in_long_event(counter, EventId::Rs232c, kBaudTooSmall);
        case kPitBoard14:
            return b14_read_timer();
        default:
            return 0;
    }
}

// Counts as one byte of a read: a latched count lasts until all of it has been read.
u16 count_to_read(PitCounter& counter) {
    if (!(counter.flags & (kCountLatched | kLatchHalfRead))) {
        return current_count(counter);
    }
    counter.flags &= ~kCountLatched;
    if (access_of(counter) == kAccessBoth) {
        counter.flags ^= kLatchHalfRead;
    }
    return counter.latched_count;
}

// Whether this terminal count has an effect. Only a periodic counter's later ones have one too.
bool take_output(PitCounter& counter) {
    const bool pending = (counter.flags & kOutputPending) != 0;
    if (counter.is_periodic()) {
        counter.flags |= kOutputPending;
    } else {
        counter.flags &= ~kOutputPending;
    }
    return pending;
}

// The ticks to the next terminal count: a counter that does not reload wraps round.
u32 ticks_after_terminal_count(const PitCounter& counter, u16 too_small) {
    return counter.is_periodic() ? counter.period(too_small) : kPitFullCount;
}

// One event of the baud clock spans a whole character.
void arm_baud_clock(u32 ticks, From from) {
    sched_arm(EventId::Rs232c, clocks_of(ticks) * rs232c.char_factor, ers1, from);
}

// --- Ports

// A periodic counter that is given a count without a control word finishes the period that is running, and
// the terminal count loads the new one. (A square wave would load it at the end of its half period already.)
void write_timer_count(Port, u8 value) {
    PitCounter& timer = system_timer();
    const bool at_next_reload = timer.is_periodic() && !(timer.ctrl & kPitCountAwaited);
    if (pit_write_count(timer, value) && !at_next_reload) {
        pic_lower(kIrqTimer);
        timer.flags |= kOutputPending;
        sched_arm(EventId::SystemTimer, pit_system_timer_clocks(), epit, From::Now);
    }
}

void write_beep_count(Port, u8 value) {
    if (pit_write_count(beep(), value)) {
        sched_arm(EventId::Beeper, clocks_of(beep().period(kBeepTooSmall)), ebep, From::Now);
        buzz_set_timer_output(true);
        if (!beep().is_one_shot()) {
            buzz_set_tone_count(beep().count);
        }
    }
}

void write_baud_count(Port, u8 value) {
    if (pit_write_count(baud_clock(), value)) {
        baud_clock().flags |= kOutputPending;
        rs232c_open_device();
        arm_baud_clock(baud_clock().period(kBaudTooSmall), From::Now);
    }
}

void write_control_word(Port, u8 value) {
    const unsigned number = value >> kCounterShift;
    if (number == kReadBackCommand) {
        return;
    }
    pit_write_control(pit.counters[number], value);
    // A latch command leaves the counter and its output alone, and so a request that it has raised.
    if (number == kPitSystemTimer && (value & kPitAccessMask) != kAccessLatch) {
        pic_lower(kIrqTimer);
        system_timer().flags |= kOutputPending;
    } else if (number == kPitBeep) {
        buzz_update_mode();
    }
}

// Ports 71h, 73h and 75h, and their aliases, are counters 0, 1 and 2.
u8 read_count(Port port) {
    return pit_read_count(pit.counters[port >> 1 & 3]);
}

}  // namespace

void pit_write_control(PitCounter& counter, u8 value) {
    if ((value & kPitAccessMask) == kAccessLatch) {
        // A count latched before and not yet read holds: the chip ignores the second latch.
        if (counter.flags & (kCountLatched | kLatchHalfRead)) {
            return;
        }
        counter.latched_count = current_count(counter);
        counter.flags = (counter.flags & ~kLatchHalfRead) | kCountLatched;
    } else {
        counter.ctrl = (value & kControlStoredBits) | kPitCountAwaited;
        counter.flags &= ~(kReadHighNext | kWriteHighNext | kLatchHalfRead | kStatusLatched | kCountLatched);
    }
}

bool pit_write_count(PitCounter& counter, u8 value) {
    switch (access_of(counter)) {
        case kAccessLow:
            counter.count = make_word(value, 0);
            break;
        case kAccessHigh:
            counter.count = make_word(0, value);
            break;
        case kAccessBoth:
            counter.flags ^= kWriteHighNext;
            if (counter.flags & kWriteHighNext) {
                counter.count = make_word(value, high_byte(counter.count));
                return false;
            }
            counter.count = make_word(low_byte(counter.count), value);
            break;
        default:
            break;
    }
    counter.ctrl &= ~kPitCountAwaited;
    const bool waits_for_gate = is_gate_triggered(counter) && (counter.flags & kOutputPending);
    return !waits_for_gate;
}

u8 pit_read_count(PitCounter& counter) {
    const u16 count = count_to_read(counter);
    switch (access_of(counter)) {
        case kAccessLow:
            return low_byte(count);
        case kAccessHigh:
            return high_byte(count);
        default:
            counter.flags ^= kReadHighNext;
            return (counter.flags & kReadHighNext) ? low_byte(count) : high_byte(count);
    }
}

// A square wave loads its count, made even, twice in a period and steps it down by two; an odd count keeps
// its output high one tick longer.
u16 pit_count_in_period(const PitCounter& counter, u32 left, u32 period) {
    if (!is_square_wave(counter)) {
        return static_cast<u16>(left);
    }
    const u32 elapsed = (period - left % period) % period;
    const u32 high_half = (period + 1) / 2;
    const u32 into_half = elapsed < high_half ? elapsed : elapsed - high_half;
    return static_cast<u16>((period & ~1U) - 2 * into_half);
}

u32 pit_system_timer_clocks() {
    return clocks_of(system_timer().period(kTimerTooSmall));
}

bool pit_baud_clock_runs() {
    return baud_clock().is_periodic() && !(baud_clock().ctrl & kPitCountAwaited) &&
           sched_is_armed(EventId::Rs232c);
}

void epit(EventItem& item) {
    if (!item.fired()) {
        return;
    }
    if (take_output(system_timer())) {
        pic_raise(kIrqTimer);
    }
    const u32 ticks = ticks_after_terminal_count(system_timer(), kTimerTooSmall);
    sched_arm(EventId::SystemTimer, clocks_of(ticks), epit, From::LastDeadline);
}

void ebep(EventItem& item) {
    if (!item.fired()) {
        return;
    }
    if (beep().is_one_shot()) {
        buzz_set_timer_output(false);
    }
    // In the odd modes the count goes on running.
    if (beep().mode() % 2 == 1) {
        u32 clocks = clocks_of(beep().period(kBeepTooSmall));
        while (clocks < kMinToneEventClocks) {
            clocks *= 2;
        }
        sched_arm(EventId::Beeper, clocks, ebep, From::LastDeadline);
    }
}

void ers1(EventItem& item) {
    if (!item.fired()) {
        return;
    }
    if (take_output(baud_clock())) {
        rs232c_tick();
    }
    arm_baud_clock(ticks_after_terminal_count(baud_clock(), kBaudTooSmall), From::LastDeadline);
}

void pit_power_on() {
    pit = {};
    for (u8 number = kPitSystemTimer; number <= kPitAmd98; ++number) {
        pit.counters[number].kind = number;
        pit.counters[number].ctrl = kAccessBoth | kModeSquareWave;
    }
    system_timer().ctrl = kAccessLow | kModeSquareWave;
    system_timer().flags = kOutputPending;
    beep().ctrl = 0;
    beep().count = machine_settings.is_8mhz_family() ? kPitBeepCount8MHz : kPitBeepCount10MHz;

    sched_arm(EventId::SystemTimer, pit_system_timer_clocks(), epit, From::Now);
    buzz_set_timer_output(true);
    buzz_set_tone_count(beep().count);
}

void pit_attach_ports() {
    constexpr std::array writers{write_timer_count, write_beep_count, write_baud_count, write_control_word};
    constexpr std::array<IoReadHandler, 4> readers{read_count, read_count, read_count, nullptr};
    ioport_attach_writers_10bit(kPortFirst, kPortRowMask, writers);
    ioport_attach_readers_10bit(kPortFirst, kPortRowMask, readers);
    for (unsigned i = 0; i < writers.size(); ++i) {
        ioport_set_writer(kPortFirstAlias + 2 * i, writers[i]);
        ioport_set_reader(kPortFirstAlias + 2 * i, readers[i]);
    }
}

}  // namespace mge
