// The side of the single-instance rule that the running window sees.

#pragma once

namespace mge::platform {

// True once after each second start.
bool instance_take_raise_request();

}  // namespace mge::platform
