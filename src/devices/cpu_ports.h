// Ports F0h and F2h: the processor's reset line and the gate of address line 20.

#pragma once

namespace mge {

void cpuport_attach_ports();

}  // namespace mge
