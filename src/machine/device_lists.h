// The devices of the main board, in the order in which they are reset and bound.

#pragma once

namespace mge {

void ioport_reset_devices();
// Also sets the cost of a port access from the clock multiple.
void ioport_bind_devices();

}  // namespace mge
