// Hands out the back ends of the RS-232C port, the printer port and the MIDI interface. The machine asks
// for them with cdev_create (core/host.h).

#pragma once

namespace mge {

// Called once at start-up.
void cdev_init();

}  // namespace mge
