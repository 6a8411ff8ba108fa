// The desktop window: how large it opens, where the picture stands in it, and which dot a click is on.

#include "platform/window_scale.h"

#include <gtest/gtest.h>

namespace mge::test {
namespace {

using platform::Position;
using platform::Size;

constexpr Size kUpright{640, 480};
constexpr Size kTurned{480, 640};

TEST(WindowScale, TheWindowOpensAtTheLargestWholeMultipleThatTheDesktopHasRoomFor) {
    // The room is the usable area less a frame of 1 dot at the sides, 20 on top and 5 below.
    const struct {
        Size screen;
        Size room;
        int scale;
    } cases[] = {
        {kUpright, {1918, 1055}, 2},  // 1920x1080
        {kUpright, {1364, 743}, 1},   // 1366x768
        {kUpright, {1278, 999}, 1},   // 1280x1024: 1280 wide would leave no room for the frame
        {kUpright, {3838, 2135}, 4},  // 3840x2160
        {kTurned, {1918, 1055}, 1},  {kTurned, {1918, 1415}, 2},  // 1920x1440
        {kUpright, {318, 215}, 1},  // too small a desktop still gets the whole screen
        {kUpright, {-2, -25}, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::screen_scale_to_fit(c.screen, c.room), c.scale)
            << c.screen.width << 'x' << c.screen.height << " in " << c.room.width << 'x' << c.room.height;
    }
}

TEST(WindowScale, ThePictureKeepsWholeDotsInTheMiddleOfAnyWindow) {
    const struct {
        Size screen;
        Size window;
        Position origin;
        Size size;
        int scale;
    } cases[] = {
        {kUpright, {640, 480}, {0, 0}, {640, 480}, 1},
        {kUpright, {1280, 960}, {0, 0}, {1280, 960}, 2},
        {kUpright, {1500, 1000}, {110, 20}, {1280, 960}, 2},
        {kUpright, {1279, 2000}, {319, 760}, {640, 480}, 1},
        {kUpright, {1920, 1440}, {0, 0}, {1920, 1440}, 3},
        {kTurned, {1000, 1300}, {20, 10}, {960, 1280}, 2},
        // Smaller than the screen, and so shrunk, shape kept.
        {kUpright, {320, 400}, {0, 80}, {320, 240}, 0},
    };
    for (const auto& c : cases) {
        const platform::ScreenView view = platform::screen_view(c.screen, c.window);
        EXPECT_EQ(view.origin, c.origin) << c.window.width << 'x' << c.window.height;
        EXPECT_EQ(view.size, c.size) << c.window.width << 'x' << c.window.height;
        EXPECT_EQ(view.scale, c.scale) << c.window.width << 'x' << c.window.height;
    }
}

TEST(WindowScale, AClickFindsTheDotUnderItAndTheBorderIsOutsideTheScreen) {
    const struct {
        Size screen;
        Size window;
        Position click;
        Position dot;
    } cases[] = {
        {kUpright, {1500, 1000}, {110, 20}, {0, 0}},
        {kUpright, {1500, 1000}, {111, 21}, {0, 0}},
        {kUpright, {1500, 1000}, {112, 21}, {1, 0}},
        {kUpright, {1500, 1000}, {892, 887}, {391, 433}},
        {kUpright, {1500, 1000}, {1389, 979}, {639, 479}},
        {kUpright, {1500, 1000}, {1390, 979}, {640, 479}},
        {kUpright, {1500, 1000}, {109, 500}, {-1, 240}},
        {kUpright, {1500, 1000}, {500, 980}, {195, 480}},
        {kUpright, {1500, 1000}, {0, 0}, {-1, -1}},
        {kUpright, {1920, 1440}, {1919, 1439}, {639, 479}},
        {kUpright, {1920, 1440}, {5, 3}, {1, 1}},
        {kTurned, {1000, 1300}, {20 + 2 * 479 + 1, 10 + 2 * 639 + 1}, {479, 639}},
        {kTurned, {1000, 1300}, {19, 10}, {-1, 0}},
        {kUpright, {1000, 750}, {180, 135}, {0, 0}},
        {kUpright, {1000, 750}, {819, 614}, {639, 479}},
        {kUpright, {320, 400}, {319, 319}, {638, 478}},
    };
    for (const auto& c : cases) {
        const platform::ScreenView view = platform::screen_view(c.screen, c.window);
        EXPECT_EQ(platform::window_to_screen(view, c.screen, c.click), c.dot)
            << c.window.width << 'x' << c.window.height << " at " << c.click.x << ',' << c.click.y;
    }
}

}  // namespace
}  // namespace mge::test
