/*
 * Whole-number arithmetic that fits the screen into a window and maps window pixels back to dots.
 * The ScreenView from screen_view goes into window_to_screen along with the same screen size.
 */
#include "platform/window_scale.h"

#include <algorithm>

namespace mge::platform {

int screen_scale_to_fit(Size screen, Size room) {
    return std::max(1, std::min(room.width / screen.width, room.height / screen.height));
}

ScreenView screen_view(Size screen, Size window) {
    const int scale = std::max(0, std::min(window.width / screen.width, window.height / screen.height));
    Size size{screen.width * scale, screen.height * scale};
    if (scale == 0) {
        size.width = std::max(1, std::min(window.width, window.height * screen.width / screen.height));
        size.height = std::max(1, std::min(window.height, window.width * screen.height / screen.width));
    }
    return {{(window.width - size.width) / 2, (window.height - size.height) / 2}, size, scale};
}

Position window_to_screen(const ScreenView& view, Size screen, Position point) {
    // Division rounds toward zero, so at scale 2 an offset of -1 would become dot 0; negative
    // offsets therefore give -1 before any division.
    const auto unscale = [](int offset, int from, int to) { return offset < 0 ? -1 : offset * to / from; };
    return {unscale(point.x - view.origin.x, view.size.width, screen.width),
            unscale(point.y - view.origin.y, view.size.height, screen.height)};
}

}  // namespace mge::platform
