// The bus mouse. A guest latches two counters through port C and reads them from port A, a nibble at a time.
// The host gives its movement once a frame; it is released bit by bit as emulated time passes, so that a
// guest that polls more often sees a smooth motion.
// Not emulated: the middle button.

#include "devices/mouse.h"

#include <algorithm>

#include "core/cpu/cpu.h"
#include "core/host.h"
#include "core/iobus/iobus.h"
#include "core/scheduler/scheduler.h"
#include "core/settings/settings.h"
#include "devices/key_state.h"
#include "devices/pic.h"
#include "devices/ppi8255.h"

namespace mge {

// Answers the mouse's ports from movement that arrives once a frame. mouse_sync_frame stores the
// frame's total, and mouse_update, run by port A input reads and by latches, moves the share for
// the elapsed time into the running counters. A rising latch line copies those into the latches
// and clears them, and port C's select lines choose the nibble that port A returns. Direct writes
// and control commands both end in mouse_set_port_c, whose edges also start the periodic
// interrupt; its event rearms itself until it finds the interrupt switched off.
MouseState mouse;

namespace {

constexpr Port kPortA = 0x7FD9;
constexpr Port kPortB = 0x7FDB;
constexpr Port kPortC = 0x7FDD;
constexpr Port kPortControl = 0x7FDF;
constexpr Port kPortRate = 0xBFDB;

constexpr u8 kNibble = 0x0F;

// Port A as an input, above its nibble of a count.
constexpr u8 kPortAButtonLines = 0xB0;
constexpr u8 kPortAMiddleButtonUp = 0x40;

constexpr u8 kPortBInputLines = 0x40;

// Port C.
constexpr u8 kLatch = 0x80;
constexpr u8 kSelectY = 0x40;
constexpr u8 kSelectHighNibble = 0x20;
constexpr u8 kInterruptOff = 0x10;
constexpr u8 kSelectLines = kLatch | kSelectY | kSelectHighNibble;
// Its low nibble as an input: these, and kDip1SerialClock inverted.
constexpr u8 kNormalMode = 0x08;
constexpr u8 kV30Selected = 0x04;

constexpr u8 kMaxRate = 3;
constexpr u32 kFastestRateHz = 120;

// At a clock of 10,000,000 Hz, dividing by 56,400 gives a move_clocks of 177, the 1000-clock steps
// in one frame.
constexpr u32 kFramesIn1000Seconds = 56400;
constexpr s32 kStepClocks = 1000;  // so a frame has move_clocks steps
constexpr s32 kMinSteps = 2;

// Moves the share of the frame's movement that `steps` stand for into the counter.
void release_movement(s16 frame_total, s16& remaining, s16& counter, s32 steps) {
    // The division drops the fraction: with 177 steps in a frame, 20 steps of a movement of 50
    // release 5. What is dropped stays in `remaining` until mouse_sync_frame adds it.
    s64 share = s64{frame_total} * steps / mouse.move_clocks;
    if (frame_total > 0) {
        share = std::min<s64>(share, remaining);
    } else if (frame_total < 0) {
        share = std::max<s64>(share, remaining);
    }
    counter = static_cast<s16>(counter + share);
    remaining = static_cast<s16>(remaining - share);
}

void mouse_update() {
    const s32 steps = static_cast<s32>(cpu_now() - mouse.last_clock) / kStepClocks;
    // last_clock stays put here, so short intervals add up until they make two steps.
    if (steps < kMinSteps) {
        return;
    }
    // Rapid fire has no timer of its own: both bits flip at each update that gets this far, so its
    // speed depends on the guest's polling.
    mouse.rapid ^= kMouseLeftButton | kMouseRightButton;
    release_movement(mouse.frame_dx, mouse.rem_x, mouse.acc_x, steps);
    release_movement(mouse.frame_dy, mouse.rem_y, mouse.acc_y, steps);
    // After 2,700 clocks this advances by 2,000, and the other 700 count towards the next update.
    mouse.last_clock += steps * kStepClocks;
}

void latch_counters() {
    mouse_update();
    // The guest reads eight bits, so a count of 200 latches as 127, and clearing the counter drops
    // the other 73.
    mouse.latch_x = std::clamp<s16>(mouse.acc_x, -128, 127);
    mouse.latch_y = std::clamp<s16>(mouse.acc_y, -128, 127);
    mouse.acc_x = 0;
    mouse.acc_y = 0;
}

void interrupt_and_rearm(From from) {
    pic_raise(kIrqMouse);
    // Rate 2 waits four periods. A newly written rate takes effect at the next arming.
    sched_arm(EventId::Mouse, mouse.irq_period << mouse.rate, mouse_irq_event, from);
}

void mouse_set_port_c(u8 value) {
    const u8 rising = value & ~mouse.port_c;
    const u8 falling = mouse.port_c & ~value;
    if (rising & kLatch) {
        latch_counters();
    }
    // An event still armed from before carries on, so switching the interrupt off and quickly on
    // again raises no extra request.
    if ((falling & kInterruptOff) && !sched_is_armed(EventId::Mouse)) {
        interrupt_and_rearm(From::Now);
    }
    mouse.port_c = value;
}

u8 selected_nibble() {
    const bool y = (mouse.port_c & kSelectY) != 0;
    const s16 latched = y ? mouse.latch_y : mouse.latch_x;
    const s16 running = y ? mouse.acc_y : mouse.acc_x;
    // Negative counts go out in two's complement: -3 is FDh, read as the nibbles Dh and Fh.
    const u8 count = low_byte((mouse.port_c & kLatch) ? latched : running);
    return (mouse.port_c & kSelectHighNibble) ? count >> 4 : count & kNibble;
}

u8 switch_lines() {
    const u8 processor = (machine_config.dip[2] & kDip3V30) ? kV30Selected : 0;
    return kNormalMode | processor | (~machine_config.dip[0] & kDip1SerialClock) >> 4;
}

// --- Ports

void mouse_write_port_a(Port, u8 value) {
    mouse.port_a = value;
}

void mouse_write_port_b(Port, u8 value) {
    mouse.port_b = value;
}

void mouse_write_port_c(Port, u8 value) {
    mouse_set_port_c(value);
}

void mouse_write_control(Port, u8 value) {
    if (value & kPpiModeWord) {
        mouse.control = value;
        // Clearing port C is a falling edge of kInterruptOff if that bit was set, so a mode word
        // can start the interrupt.
        mouse_set_port_c(0);
    } else {
        mouse_set_port_c(ppi_apply_bit_command(mouse.port_c, value));
    }
}

void mouse_write_rate(Port, u8 value) {
    mouse.rate = value & kMaxRate;
}

u8 mouse_read_port_a(Port) {
    if (!(mouse.control & kPpiPortAInput)) {
        return mouse.port_a;
    }
    mouse_update();
    // A set bit means released, so the OR lifts a held button whenever its rapid bit is set.
    const u8 buttons = machine_config.mouse_rapid ? mouse.buttons | mouse.rapid : mouse.buttons;
    return (buttons & kPortAButtonLines) | kPortAMiddleButtonUp | selected_nibble();
}

u8 mouse_read_port_b(Port) {
    return (mouse.control & kPpiPortBInput) ? kPortBInputLines : mouse.port_b;
}

u8 mouse_read_port_c(Port) {
    u8 value = mouse.port_c;
    if (mouse.control & kPpiUpperCInput) {
        value &= ~kSelectLines;
    }
    if (mouse.control & kPpiLowerCInput) {
        value = (value & ~kNibble) | switch_lines();
    }
    return value;
}

}  // namespace

bool is_loadable(const MouseState& state) {
    // Accepts any period between those of the slowest and the fastest processor clock, as the
    // state may come from a machine with another clock.
    const auto fits_some_clock = [](u32 period, u32 per_second) {
        return period >= kBaseClock2MHz / per_second &&
               period <= kBaseClock2_5MHz * kMaxMultiple / per_second;
    };
    return state.rate <= kMaxRate && fits_some_clock(state.irq_period, kFastestRateHz) &&
           fits_some_clock(state.move_clocks, kFramesIn1000Seconds);
}

void mouse_sync_frame() {
    // Hands over what the last frame did not release, before the new totals overwrite it.
    mouse.acc_x = static_cast<s16>(mouse.acc_x + mouse.rem_x);
    mouse.acc_y = static_cast<s16>(mouse.acc_y + mouse.rem_y);

    HostMouse input = hostin_read_mouse();
    if (machine_config.input_mode == InputMode::MouseKey) {
        // Pressed bits are clear, so the AND reports a button that either source holds down.
        input.buttons &= keys_read_mouse(input.dx, input.dy);
    }
    mouse.buttons = input.buttons;
    mouse.frame_dx = mouse.rem_x = input.dx;
    mouse.frame_dy = mouse.rem_y = input.dy;
    mouse.last_clock = cpu_now();
}

void mouse_irq_event(EventItem& item) {
    if (item.fired() && !(mouse.port_c & kInterruptOff)) {
        // Counting from the last deadline keeps late handling from stretching the interval.
        interrupt_and_rearm(From::LastDeadline);
    }
}

void mouse_power_on() {
    mouse = {};
    // The latch line starts high, so a guest has to lower it and raise it again to latch.
    mouse.port_c = kSelectLines | kInterruptOff;
    mouse.control = kPpiModeWord | kPpiPortAInput | kPpiPortBInput | kPpiLowerCInput;
    mouse.irq_period = machine_settings.real_clock / kFastestRateHz;
    mouse.move_clocks = machine_settings.real_clock / kFramesIn1000Seconds;
    mouse.latch_x = -1;
    mouse.latch_y = -1;
}

void mouse_attach_ports() {
    ioport_set_writer(kPortA, mouse_write_port_a);
    ioport_set_writer(kPortB, mouse_write_port_b);
    ioport_set_writer(kPortC, mouse_write_port_c);
    ioport_set_writer(kPortControl, mouse_write_control);
    ioport_set_writer(kPortRate, mouse_write_rate);
    ioport_set_reader(kPortA, mouse_read_port_a);
    ioport_set_reader(kPortB, mouse_read_port_b);
    ioport_set_reader(kPortC, mouse_read_port_c);
}

}  // namespace mge
