// The printer port: data at 40h, status at 42h.

#pragma once

#include "core/comm_device.h"

namespace mge {

// Empty after a reset, until the first byte is printed.
extern CommHandle printer_device;

void printer_power_on();
void printer_attach_ports();

}  // namespace mge
