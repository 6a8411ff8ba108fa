// The RS-232C port: an 8251 at ports 30h and 32h, clocked by counter 2 of the interval timer.

#pragma once

#include "base/types.h"
#include "core/comm_device.h"

namespace mge {

struct Rs232cState {
    u8 status;
    u8 rx_data;
    u8 tx_ready;  // a transmitter-ready interrupt is owed
    u8 reserved;
    u32 phase;        // the position in the set-up sequence
    u32 zero_count;   // consecutive command bytes 00h or 02h
    u32 char_factor;  // periods of the baud clock in one character
};
static_assert(sizeof(Rs232cState) == 16, "saved as it stands in the state file");

extern Rs232cState rs232c;

bool is_loadable(const Rs232cState& state);

// Empty after a reset, until the guest sets the baud rate or reads a status.
extern CommHandle rs232c_device;

void rs232c_open_device();
void rs232c_reset_device();
// The modem lines, active low.
u8 rs232c_device_status();

// One character's time has passed.
void rs232c_tick();

// System port C has been given a transmitter interrupt's enable, or changed one. The chip's ready and empty
// lines are up while the transmitter has room, so an enable that is on then asks for the interrupt at once.
void rs232c_tx_enables_changed();

// At the machine's creation and teardown.
void rs232c_init();
void rs232c_close();

void rs232c_power_on();
void rs232c_attach_ports();

}  // namespace mge
