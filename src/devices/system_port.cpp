// The system 8255 at ports 31h-37h.
// Not emulated: mode words (A and B are always inputs, C an output) and the memory parity lines.

#include "devices/system_port.h"

#include <array>

#include "core/iobus/iobus.h"
#include "core/settings/settings.h"
#include "devices/ppi8255.h"
#include "devices/rs232c.h"
#include "devices/upd4990.h"
#include "sound/generators/beeper.h"

namespace mge {

u8 sysport_port_c;

namespace {

constexpr Port kPortFirst = 0x31;

constexpr u8 kPortBHighResolution = 0x08;

constexpr u8 kPortCAtPowerOn = 0xF9;
constexpr u8 kControlIgnoredBits = 0xF0;  // a byte with any of these is no set-or-clear command

u8 sysport_read_port_a(Port) {
    return machine_config.dip[1];
}

u8 sysport_read_port_b(Port) {
    const u8 display = (machine_config.dip[0] & kDip1Lines200) ? 0 : kPortBHighResolution;
    // The clock chip's data_out is 0 or 1 and so lands in bit 0, and the display flag in bit 3.
    // Reading has a side effect: rs232c_device_status opens the serial back end if there is none
    // yet.
    return rs232c_device_status() | upd4990.data_out | display;
}

u8 sysport_read_port_c(Port) {
    return sysport_port_c;
}

void set_port_c(u8 value) {
    // Compared before the latch is overwritten: F9h to FDh differs in 04h and counts, F9h to F1h
    // differs only in the beeper's bit and does not.
    const bool tx_enables_changed = ((sysport_port_c ^ value) & kSysportTxInterrupts) != 0;
    // Stored ahead of the calls below, because the RS-232C code reads the enables from this latch
    // when it decides whether to raise its interrupt.
    sysport_port_c = value;
    buzz_set_port_gate();
    if (tx_enables_changed) {
        rs232c_tx_enables_changed();
    }
}

void sysport_write_port_c(Port, u8 value) {
    set_port_c(value);
}

void sysport_write_control(Port, u8 value) {
    if (value & kControlIgnoredBits) {
        return;
    }
    // Bits 1-3 name the bit and bit 0 its new value: 05h sets bit 2 (04h), 04h clears it.
    sysport_port_c = ppi_apply_bit_command(sysport_port_c, value);
    const u8 bit = ppi_commanded_bit(value);
    // Unlike set_port_c, this goes by the bit named, not by a change: setting an enable that is
    // already on asks for the interrupt again.
    if ((bit & kSysportTxInterrupts) != 0) {
        rs232c_tx_enables_changed();
    } else if (bit == kSysportBeeperOff) {
        buzz_set_port_gate();
    }
}

constexpr std::array<IoWriteHandler, 4> kWriters{nullptr, nullptr, sysport_write_port_c,
                                                 sysport_write_control};
constexpr std::array<IoReadHandler, 4> kReaders{sysport_read_port_a, sysport_read_port_b, sysport_read_port_c,
                                                nullptr};

}  // namespace

void sysport_set_port_c_bits(u8 bits, bool set) {
    set_port_c(set ? sysport_port_c | bits : sysport_port_c & ~bits);
}

void sysport_power_on() {
    // F9h leaves both transmitter enables off, the receiver's on and the beeper off. It is stored
    // directly, so a reset makes no call into the RS-232C.
    sysport_port_c = kPortCAtPowerOn;
    buzz_set_port_gate();
}

void sysport_attach_ports() {
    ioport_attach_writers_10bit(kPortFirst, kPortRowMask, kWriters);
    ioport_attach_readers_10bit(kPortFirst, kPortRowMask, kReaders);
}

}  // namespace mge
