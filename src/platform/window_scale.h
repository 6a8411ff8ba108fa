// How a back end shows the handheld's screen in a desktop window of any size: each dot as a square of
// whole window pixels, centred on a black border, so that strokes stay even and dithered colours show no
// moire. The window opens at the largest whole multiple of the screen that the desktop has room for.

#pragma once

namespace mge::platform {

struct Size {
    int width;
    int height;
    bool operator==(const Size&) const = default;
};

struct Position {
    int x;
    int y;
    bool operator==(const Position&) const = default;
};

struct ScreenView {
    Position origin;  // of the picture in the window
    Size size;        // of the picture in the window
    int scale;        // window pixels to a dot each way; 0 when the window is too small for one
};

// The most that fits in `room` (the desktop's usable area less the window's decorations), and at least 1:
// a desktop too small for the screen still gets all of it.
int screen_scale_to_fit(Size screen, Size room);

// A window too small for the whole screen at one pixel a dot shows it shrunk with its shape kept, since
// a picture with uneven dots is better than one cut short.
ScreenView screen_view(Size screen, Size window);

// A window pixel as a dot of the screen. The border lies outside the screen, so that a tap on the
// border touches nothing, as a tap beside the handheld's screen would.
Position window_to_screen(const ScreenView& view, Size screen, Position point);

}  // namespace mge::platform
