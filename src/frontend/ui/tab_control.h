// The tab control: a row of tabs above a raised page. Showing the page's items is the dialog's own job.

#pragma once

#include "frontend/ui/dialog_item.h"

namespace mge {

extern const ControlClass kTabControl;

}  // namespace mge
