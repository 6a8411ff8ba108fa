// The RS-232C port's 8251. A byte written goes to the back end at once, but the chip shows it on the line
// for a character's time: the first byte goes straight into the transmitter, the next waits in the buffer
// (transmitter not ready) until the one before has gone, and the transmitter is empty once both have. Without
// a running baud clock sending takes no time. The back end is asked for a byte once in each character's time.
// The interrupt enables are bits of system port C, which the program sets itself: the 8251's command word
// does not reach them.
//
// Not emulated: errors (a byte that arrives before the last was read replaces it, with no overrun flag), the
// synchronous mode, the modem outputs, and what the command words after the mode word enable.

#include "devices/rs232c.h"

#include <array>

#include "core/host.h"
#include "core/iobus/iobus.h"
#include "core/scheduler/scheduler.h"
#include "devices/pic.h"
#include "devices/pit.h"
#include "devices/system_port.h"

namespace mge {

Rs232cState rs232c;
CommHandle rs232c_device;

namespace {

constexpr Port kPortData = 0x30;

constexpr u8 kStatusTxReady = 0x01;
constexpr u8 kStatusRxReady = 0x02;
constexpr u8 kStatusTxEmpty = 0x04;
constexpr u8 kStatusDataSetReady = 0x80;

constexpr u8 kLineNoCarrier = 0x20;  // in the back end's status

// The mode word.
constexpr u8 kModeClockDivider = 0x03;
constexpr unsigned kModeLengthShift = 2;
constexpr u8 kModeParity = 0x10;
constexpr unsigned kModeStopShift = 6;

// Drivers bring the chip into a known state with three harmless bytes, then reset it.
constexpr u8 kCommandDtr = 0x02;
constexpr u8 kCommandInternalReset = 0x40;
constexpr u32 kZerosBeforeReset = 3;

// The values of Rs232cState::phase.
enum Phase : u32 { kJustReset, kModeExpected, kCommandExpected, kSetUp };

// Until a mode word comes, and for the synchronous mode: ten bits (eight data bits, no parity and a stop bit)
// of 16 periods each.
constexpr u32 kDefaultCharFactor = 160;

// The periods of the baud clock in one character: its start bit, data bits, parity bit and stop bits.
constexpr u32 char_factor_of(u8 mode) {
    constexpr std::array<u32, 4> kDividers{0, 1, 16, 64};
    constexpr std::array<u32, 4> kStopHalfBits{2, 2, 3, 4};
    const u32 divider = kDividers[mode & kModeClockDivider];
    if (divider == 0) {
        return kDefaultCharFactor;  // synchronous
    }
    const u32 bits = 1 + 5 + (mode >> kModeLengthShift & 3) + ((mode & kModeParity) ? 1 : 0);
    return (2 * bits + kStopHalfBits[mode >> kModeStopShift]) * divider / 2;
}

constexpr u32 kShortestCharFactor = char_factor_of(0x01);
constexpr u32 kLongestCharFactor = char_factor_of(0xFF);
static_assert(u64{kPitFullCount} * kLongestCharFactor <= kLongestDelayPerMultiple,
              "the scheduler takes a character at its slowest for the longest delay");

// Raises the transmitter's interrupt if it is owed and enabled: ready for a byte, or empty.
void deliver_tx_interrupt() {
    const bool ready = (sysport_port_c & kSysportTxInterrupt) && (rs232c.status & kStatusTxReady);
    const bool empty = (sysport_port_c & kSysportTxEmptyInterrupt) && (rs232c.status & kStatusTxEmpty);
    if (rs232c.tx_ready && (ready || empty)) {
        rs232c.tx_ready = 0;
        pic_raise(kIrqRs232c);
    }
}

void watch_for_reset(u8 value) {
    if ((value & ~kCommandDtr) == 0) {
        ++rs232c.zero_count;
        return;
    }
    // After the mode word the chip takes every byte as a command, and any with the reset bit resets it.
    const bool is_command = rs232c.phase >= kCommandExpected && (value & kCommandInternalReset) != 0;
    if (is_command || (value == kCommandInternalReset && rs232c.zero_count >= kZerosBeforeReset)) {
        rs232c.phase = kJustReset;
    }
    rs232c.zero_count = 0;
}

void rs232c_write_command(Port, u8 value) {
    watch_for_reset(value);
    switch (rs232c.phase) {
        case kJustReset:
            rs232c.phase = kModeExpected;
            break;
        case kModeExpected:
            rs232c.char_factor = char_factor_of(value);
            rs232c.phase = kCommandExpected;
            break;
        case kCommandExpected:
            rs232c.phase = kSetUp;
            break;
        default:
            break;
    }
}

void rs232c_write_data(Port, u8 value) {
    if (rs232c_device) {
        rs232c_device->write(value);
    }
    if (!pit_baud_clock_runs()) {
        // Without a baud clock nothing stays on the line, nor what was on it when the clock stopped.
        rs232c.status |= kStatusTxReady | kStatusTxEmpty;
        rs232c.tx_ready = 1;
    } else if (rs232c.status & kStatusTxEmpty) {
        // Straight into the transmitter, which leaves the buffer free again.
        rs232c.status &= ~kStatusTxEmpty;
        rs232c.tx_ready = 1;
    } else {
        // Into the buffer, or over the byte that waits there.
        rs232c.status &= ~kStatusTxReady;
        rs232c.tx_ready = 0;
    }
    deliver_tx_interrupt();
}

// Reading the byte is what clears the receiver's ready bit.
u8 rs232c_read_data(Port) {
    rs232c.status &= ~kStatusRxReady;
    return rs232c.rx_data;
}

u8 rs232c_read_status(Port) {
    return rs232c.status | ((rs232c_device_status() & kLineNoCarrier) ? 0 : kStatusDataSetReady);
}

}  // namespace

bool is_loadable(const Rs232cState& state) {
    // A byte cannot wait in the buffer while the transmitter is empty.
    const bool waits_for_nothing = (state.status & (kStatusTxReady | kStatusTxEmpty)) == kStatusTxEmpty;
    return state.char_factor >= kShortestCharFactor && state.char_factor <= kLongestCharFactor &&
           !waits_for_nothing;
}

void rs232c_open_device() {
    if (!rs232c_device) {
        rs232c_device = cdev_create(CommPortId::Rs232c);
    }
}

void rs232c_reset_device() {
    if (rs232c_device) {
        rs232c_device->message(CommMessage::Reset, nullptr);
    }
}

u8 rs232c_device_status() {
    rs232c_open_device();
    return rs232c_device->status();
}

void rs232c_tick() {
    // A received byte stays ready until it is read.
    if (const std::optional<u8> byte = rs232c_device ? rs232c_device->read() : std::nullopt) {
        rs232c.rx_data = *byte;
        rs232c.status |= kStatusRxReady;
        if (sysport_port_c & kSysportRxInterrupt) {
            pic_raise(kIrqRs232c);
        }
    }
    // A character has gone: the one in the buffer follows it, or the transmitter is empty.
    if (!(rs232c.status & kStatusTxEmpty)) {
        rs232c.status |= (rs232c.status & kStatusTxReady) ? kStatusTxEmpty : kStatusTxReady;
        rs232c.tx_ready = 1;
    }
    deliver_tx_interrupt();
}

void rs232c_tx_enables_changed() {
    rs232c.tx_ready = 1;
    deliver_tx_interrupt();
}

void rs232c_init() {
    rs232c_device = nullptr;
}

void rs232c_close() {
    cdev_release(rs232c_device);
}

void rs232c_power_on() {
    cdev_release(rs232c_device);
    rs232c = {};
    rs232c.status = kStatusTxReady | kStatusTxEmpty;
    rs232c.rx_data = 0xFF;
    rs232c.tx_ready = 1;
    rs232c.char_factor = kDefaultCharFactor;
}

void rs232c_attach_ports() {
    ioport_attach_writers_10bit(kPortData, kPortRowMask, std::array{rs232c_write_data, rs232c_write_command});
    ioport_attach_readers_10bit(kPortData, kPortRowMask, std::array{rs232c_read_data, rs232c_read_status});
}

}  // namespace mge
