// The OPN timers, each a periodic scheduler event that register 27h starts and stops.

#include "sound/boards/opn_timers.h"

#include <array>

#include "core/scheduler/scheduler.h"
#include "core/settings/config.h"
#include "core/settings/settings.h"
#include "devices/pic.h"
#include "sound/generators/codec.h"
#include "sound/generators/pcm86.h"

namespace mge {

OpnTimerState opn_timers;

namespace {

constexpr u8 kRegTimerAHigh = 0x24;
constexpr u8 kRegTimerALow = 0x25;
constexpr u8 kRegTimerB = 0x26;

// A timer's bit in the status. Register 27h has the same pair of bits three times over.
constexpr u8 kTimerA = 0x01;
constexpr u8 kTimerB = 0x02;
constexpr unsigned kControlEnableShift = 2;
constexpr unsigned kControlClearShift = 4;

constexpr u32 kTimerASpan = 1024;
constexpr u32 kTimerBSpan = 256;
// A count of timer A lasts 72 ticks of the OPN's 3.9936 MHz clock (144 of the OPNA's, which runs twice as
// fast), some 18.03 microseconds, and one of timer B 16 times as long; both are cut to whole microseconds.
constexpr u32 kTimerACountMicroseconds = 18;
constexpr u32 kTimerBCountMicroseconds = 288;

constexpr std::array<u8, 4> kIrqOfSetting{3, 13, 10, 12};

// 625 microseconds are a whole number of ticks of either base clock: 1248 of 1.9968 MHz, 1536 of 2.4576 MHz.
void arm(EventId id, u32 microseconds, EventCallback callback, From from) {
    constexpr u32 kPer625us = 1'000'000 / 625;
    const u32 clocks_in_625us =
        (machine_settings.is_8mhz_family() ? kBaseClock2MHz : kBaseClock2_5MHz) / kPer625us;
    const u32 clocks = microseconds * clocks_in_625us / 625 * machine_settings.multiple;
    sched_arm(id, static_cast<s32>(clocks), callback, from);
}

void fmtmr_arm_a(From from) {
    arm(EventId::FmTimerA, kTimerACountMicroseconds * (kTimerASpan - opn_timers.timer_a), fmtmr_on_timer_a,
        from);
}

void fmtmr_arm_b(From from) {
    arm(EventId::FmTimerB, kTimerBCountMicroseconds * (kTimerBSpan - opn_timers.timer_b), fmtmr_on_timer_b,
        from);
}

// A timer that is running already is left alone.
void run_timer(bool run, EventId id, void (*start)(From from)) {
    if (!run) {
        sched_cancel(id);
    } else if (!sched_is_armed(id)) {
        start(From::Now);
    }
}

// The interrupt controller takes its request from an edge of the line, but holds it only while the line
// stays active: a handler that clears the last flag, or stops both timers, withdraws a request that came
// meanwhile. The 86's PCM unit and the 118's codec drive the same line, and a request of theirs stands
// while their flag does.
void lower_line_unless_shared(bool timers_quiet) {
    if (timers_quiet && pcm86_state.irq_flag == 0 && !codec_requests(opn_timers.irq)) {
        pic_lower(opn_timers.irq);
    }
}

void write_control(u8 value) {
    opn_timers.control = value;
    opn_timers.status &= ~(value >> kControlClearShift & kOpnTimerFlags);
    run_timer((value & kTimerA) != 0, EventId::FmTimerA, fmtmr_arm_a);
    run_timer((value & kTimerB) != 0, EventId::FmTimerB, fmtmr_arm_b);
    lower_line_unless_shared((value & kOpnTimerFlags) == 0 || !fmtmr_line_active());
}

// The chip reloads a counter at its overflow for as long as the load bit stays set, so a timer keeps
// its period however late the guest answers it. The flag stands until register 27h clears it, and the
// chip's interrupt line follows the flags: only a flag that rises while no other stands makes an edge and
// asks again. The PCM unit shares the interrupt, and gets its turn here too: a flag of its own that rises
// now makes an edge, one that stands already has made it.
void expire(const EventItem& item, u8 timer, void (*rearm)(From from)) {
    if (!item.fired()) {
        return;
    }
    if ((opn_timers.control & timer) != 0) {
        rearm(From::LastDeadline);
    }
    const bool pcm_flag_stood = pcm86_state.irq_flag != 0;
    const bool pcm_wants_irq = p86_check_irq() && !pcm_flag_stood;
    const bool line_was_active = fmtmr_line_active();
    const u8 rising = opn_timers.control >> kControlEnableShift & timer & ~opn_timers.status;
    opn_timers.status |= rising;
    if ((rising != 0 && !line_was_active) || pcm_wants_irq) {
        pic_raise(opn_timers.irq);
    }
}

}  // namespace

bool is_loadable(const OpnTimerState& state) {
    return state.timer_a < kTimerASpan && state.irq < kIrqCount;
}

void fmtmr_reset(u8 setting) {
    opn_timers = {};
    opn_timers.irq_select = setting & kOpnSettingIrq;
    opn_timers.irq = kIrqOfSetting[setting >> 6];
    opn_timers.jumper4 = setting & kOpnSettingJumper4;
}

void fmtmr_write_register(u8 reg, u8 value) {
    switch (reg) {
        case kRegTimerAHigh:
            opn_timers.timer_a = value << 2 | (opn_timers.timer_a & 3);
            break;
        case kRegTimerALow:
            opn_timers.timer_a = (opn_timers.timer_a & ~3) | (value & 3);
            break;
        case kRegTimerB:
            opn_timers.timer_b = value;
            break;
        case kOpnRegTimerControl:
            write_control(value);
            break;
        default:
            break;
    }
}

void fmtmr_reset_flags() {
    opn_timers.status &= ~kOpnTimerFlags;
    lower_line_unless_shared(true);
}

// The chip's interrupt line is active while a flag stands.
bool fmtmr_line_active() {
    return (opn_timers.status & kOpnTimerFlags) != 0;
}

void fmtmr_on_timer_a(EventItem& item) {
    expire(item, kTimerA, fmtmr_arm_a);
}

void fmtmr_on_timer_b(EventItem& item) {
    expire(item, kTimerB, fmtmr_arm_b);
}

}  // namespace mge
