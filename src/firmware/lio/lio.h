// LIO, the graphics library of the ROM BASIC, served natively behind the cells of the built-in image.
// Not emulated: painting, rolling and screen copies, which succeed without effect; ellipses and arcs.

#pragma once

namespace mge {

// Runs command 0-16 on the parameter block at DS:BX and the work area in DS, and returns its result in AH.
void lio_dispatch(unsigned command);

}  // namespace mge
