// The application menu: the user's control panel, opened with F11 or a tap in the bottom-left corner.

#pragma once

#include "base/rect.h"

namespace mge {

// Also starts the toolkit, as appmenu_destroy ends it.
void appmenu_create();
void appmenu_destroy();

// Shows the menu bar, with its check marks taken from the configuration.
void appmenu_open(Point point);

}  // namespace mge
