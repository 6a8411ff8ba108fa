// The slider: a value in a range. Its knob can be dragged, and a tap beside the knob steps the value.

#pragma once

#include "frontend/ui/dialog_item.h"

namespace mge {

extern const ControlClass kSlider;

}  // namespace mge
