// The uPD4990's serial interface. A guest strobes "time read" and "shift", then clocks the bits out, the
// second's lowest first. The register stands still and a position moves over it.
// Not emulated: the timing pulse and the test mode.

#include "devices/upd4990.h"

#include <algorithm>
#include <span>

#include "base/numeric.h"
#include "core/iobus/iobus.h"
#include "devices/calendar.h"

namespace mge {

Upd4990State upd4990;

namespace {

constexpr Port kPort = 0x20;

// The lines of the port.
constexpr u8 kCommandLines = 0x07;
constexpr u8 kStrobe = 0x08;
constexpr u8 kClock = 0x10;
constexpr u8 kDataIn = 0x20;

enum Command : u8 {
    kHold = 0,
    kShift = 1,
    kTimeSet = 2,
    kTimeRead = 3,
    kExtended = 7,  // the command is the one that was clocked in serially
};

constexpr u8 kExtendedCommandMask = 0x0F;
constexpr u8 kExtendedIncomingBit = 0x10;

constexpr u32 kLastPosition = 63;
constexpr u32 kLastYearPosition = 16;  // a shift that has gone past it has brought a year

u8& register_byte(u32 position) {
    return upd4990.shift_reg[position / 8];
}

u8 register_mask(u32 position) {
    return 0x80 >> position % 8;
}

void drive_data_out(u32 position) {
    upd4990.data_out = (register_byte(position) & register_mask(position)) ? 1 : 0;
}

// The time fills the end of the register. A byte 01h follows it out.
void load_time() {
    const BcdTime time = calendar_get_bcd();
    upd4990.shift_reg = {0x00, 0x01};
    std::ranges::copy_backward(time, upd4990.shift_reg.end());
}

// A time shifted in lies where a time read puts it: the year through the second end the register.
// One of 40 bits, as the uPD1990A takes, has no year, and leaves the clock's.
void store_time() {
    BcdTime time;
    std::ranges::copy(std::span(upd4990.shift_reg).last(time.size()), time.begin());
    if (upd4990.bit_pos > kLastYearPosition) {
        time[0] = bcd_from_binary(calendar_clock.virtual_time.year % 100);
    }
    calendar_set_bcd(time);
}

// "Time set and counter hold" stops the clock, its divider reset, until the next command lets it go: a
// program can set a time and start it on the second.
void run_command() {
    const u8 command =
        upd4990.command == kExtended ? upd4990.ext_command & kExtendedCommandMask : upd4990.command;
    upd4990.counter_held = command == kTimeSet ? 1 : 0;
    switch (command) {
        case kHold:
            upd4990.shifting = 0;
            break;
        case kTimeSet:
            upd4990.shifting = 0;
            store_time();
            calendar_clock.tick_units = 0;
            break;
        case kShift:
            upd4990.shifting = 1;
            upd4990.bit_pos = kLastPosition;
            drive_data_out(kLastPosition);
            break;
        case kTimeRead:
            upd4990.shifting = 0;
            load_time();
            drive_data_out(kLastPosition);
            break;
        default:
            break;
    }
}

void clock_one_bit() {
    if (upd4990.command == kExtended) {
        upd4990.ext_command >>= 1;
    }
    if (upd4990.shifting && upd4990.bit_pos > 0) {
        --upd4990.bit_pos;
    }
    drive_data_out(upd4990.bit_pos);
}

void sample_inputs(u8 lines) {
    const bool data = (lines & kDataIn) != 0;
    upd4990.command = lines & kCommandLines;
    if (upd4990.command == kExtended) {
        upd4990.ext_command =
            (upd4990.ext_command & kExtendedCommandMask) | (data ? kExtendedIncomingBit : 0);
    }
    // A register that holds takes no data: it would land in the time just read, where the last read stopped.
    if (upd4990.shifting) {
        u8& byte = register_byte(upd4990.bit_pos);
        const u8 mask = register_mask(upd4990.bit_pos);
        byte = data ? byte | mask : byte & ~mask;
    }
}

void upd4990_write(Port, u8 value) {
    const u8 rising = value & ~upd4990.last_port;
    upd4990.last_port = value;
    if (!(value & (kStrobe | kClock))) {
        sample_inputs(value);
    } else if (rising & kStrobe) {
        run_command();
    } else if ((rising & kClock) && !(value & kStrobe)) {
        clock_one_bit();
    }
}

}  // namespace

bool is_loadable(const Upd4990State& state) {
    return state.bit_pos <= kLastPosition && state.counter_held <= 1;
}

void upd4990_bios_access() {
    upd4990.counter_held = 0;
}

void upd4990_power_on() {
    upd4990 = {};
}

void upd4990_attach_ports() {
    ioport_attach_writers_10bit(kPort, kPortRowMask, std::array{upd4990_write});
}

}  // namespace mge
