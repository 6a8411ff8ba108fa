// The host's virtual keys as PC-98 keys, and the bindings of the handheld's d-pad and buttons.

#pragma once

#include "base/types.h"
#include "platform/window.h"

namespace mge {

void hostkey_on_down(u8 virtual_key, bool extended);
void hostkey_on_up(u8 virtual_key, bool extended);

// At start-up, with no host key down: remembers which virtual keys the controls send, and what those mean
// unbound.
void hostkey_record_defaults(const platform::HandheldKeys& keys);
// 1 cursor keys, 2 ten-key; anything else the defaults.
void hostkey_bind_dpad(u8 binding);
// 1 RETURN and SPACE, 2 Z and X; anything else the defaults.
void hostkey_bind_buttons(u8 binding);

}  // namespace mge
