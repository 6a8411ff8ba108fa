// The PC-9801-118's ports for its codec. The guest can move them, so they have no place in the port pages:
// the bus offers them whatever nobody else claims (core/board.h).

#pragma once

namespace mge {

void wss_reset();
void wss_bind();

}  // namespace mge
