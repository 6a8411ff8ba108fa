/*
 * Places a fixed drawing area on the host's 16-bit screen, upright or turned, and lends its upper
 * part to the emulator a frame at a time. hostscr_init comes first, then hostscr_open, which finds
 * the frame buffer and sets the area that drawing and point mapping rely on. Frames go between
 * hostscr_lock and hostscr_unlock. While an overlay is open they land in a backing surface
 * instead, and a mask byte for each pixel decides whether the screen shows the overlay or that
 * backing.
 */
#include "frontend/host/host_screen.h"

#include <algorithm>
#include <string>
#include <utility>

#include "base/lz.h"
#include "frontend/host/bmp4.h"
#include "frontend/host/screen_keyboard.h"
#include "frontend/ui/overlay.h"
#include "video/render/present.h"

namespace mge {

namespace {

constexpr u8 kPackedSplash[] = {
#include "splash_picture.inc"
};

constexpr Rect kArea{0, 0, kAreaWidth, kAreaHeight};
constexpr s32 kEmulatedHeight = 400;  // the most that is shown above the keyboard
constexpr s32 kMenuCornerSize = 32;

struct HostDisplay {
    bool open = false;
    bool enabled = true;
    platform::FrameBuffer frame{};
    bool rotated = false;
    Point origin{};     // of the area on the screen
    ScreenLock area{};  // the area inside the frame buffer

    s32 keyboard_top = kAreaHeight;
    bool keyboard_stale = false;
    Point emulated_size{};

    OwnedSurface backing;  // the picture under an open menu or dialog
    // Borrowed from the caller of hostscr_begin_overlay, so it must outlive the overlay's time on
    // screen.
    UiSurface* overlay = nullptr;
    // hostscr_lock returns a pointer to this, so the next lock overwrites what an earlier one
    // handed out.
    ScreenLock lock{};
};

HostDisplay display;

bool may_draw() {
    return display.open && display.enabled;
}

// The result is always false, so that a caller can report and give up in one return.
bool fail(std::string_view reason) {
    platform::show_error("Error", reason);
    return false;
}

bool hostscr_query_framebuffer() {
    const auto frame = platform::window_frame_buffer();
    if (!frame) {
        return fail("Couldn't GAPI Object");
    }
    if (frame->bits_per_pixel != kRgb565Depth) {
        return fail("Only 16bit color support...");
    }
    if (frame->format != platform::PixelFormat::Rgb565) {
        return fail("Only 16bit(565) support...");
    }
    display.frame = *frame;
    return true;
}

ScreenLock whole_screen() {
    const platform::FrameBuffer& frame = display.frame;
    return {frame.pixels, frame.x_pitch, frame.y_pitch, frame.width, frame.height, kRgb565Depth};
}

// Turned, the area's x runs up the screen from its bottom row and its y runs to the right.
bool place_area() {
    const ScreenLock screen = whole_screen();
    // The area is turned as soon as either side of the screen is too short for it upright. The
    // test below then fails only if it does not fit turned either.
    display.rotated = screen.width < kAreaWidth || screen.height < kAreaHeight;
    const Point size = display.rotated ? Point{kAreaHeight, kAreaWidth} : Point{kAreaWidth, kAreaHeight};
    if (screen.width < size.x || screen.height < size.y) {
        return fail("Required " + std::to_string(kAreaWidth) + 'x' + std::to_string(kAreaHeight) + "...");
    }
    const Point origin{(screen.width - size.x) / 2, (screen.height - size.y) / 2};
    display.origin = origin;
    // Turned, area pixel (x, y) lies at column y and row kAreaWidth - 1 - x from the origin.
    // hostscr_to_area is the inverse and must change along with this.
    display.area = {.pixels = pixel_at(screen, origin.x, origin.y + (display.rotated ? kAreaWidth - 1 : 0)),
                    .x_step = display.rotated ? -screen.y_step : screen.x_step,
                    .y_step = display.rotated ? screen.x_step : screen.y_step,
                    .width = kAreaWidth,
                    .height = kAreaHeight,
                    .bits_per_pixel = kRgb565Depth};
    return true;
}

// Where the emulated screen and the keyboard are drawn just now.
ScreenLock canvas() {
    // A backing surface diverts all drawing, so that frames cannot paint over an open menu.
    UiSurface* const backing = display.backing.get();
    if (!backing) {
        return display.area;
    }
    return {backing->pixels.data(), backing->bytes_per_pixel, backing->pitch,
            backing->width,         backing->height,          kRgb565Depth};
}

void draw_keyboard() {
    ScreenLock strip = canvas();
    strip.pixels = pixel_at(strip, 0, display.keyboard_top);
    strip.height -= display.keyboard_top;
    skbd_draw(strip);
}

// Gives each pixel of `rect` its value from the surface that `choose` picks by the pixel's mask byte, if
// it picks one.
template <typename Chooser>
void compose(const Rect& rect, Chooser choose) {
    UiSurface& overlay = *display.overlay;
    // Clipping to both the area and the overlay keeps the mask index and the stored pixel in
    // bounds, whatever the caller's rectangle.
    const Rect visible = rect_intersection(rect_intersection(rect, kArea), overlay.bounds());
    for (s32 y = visible.top; y < visible.bottom; ++y) {
        for (s32 x = visible.left; x < visible.right; ++x) {
            if (const UiSurface* source = choose(overlay.mask[overlay.index(x, y)])) {
                store_le<u16>(pixel_at(display.area, x, y), source->rgb565(x, y));
            }
        }
    }
    platform::window_frame_changed();
}

}  // namespace

void hostscr_init() {
    // This wipes the open flag, the area and any sizes set before, so it belongs ahead of
    // hostscr_open and the setters.
    display = {};
    display.emulated_size = {kAreaWidth, kEmulatedHeight};
}

bool hostscr_open() {
    if (!hostscr_query_framebuffer() || !place_area()) {
        return false;
    }
    // The splash draws only on an open display, so the flag is set before it.
    display.open = true;
    hostscr_draw_splash();
    skbd_init();
    // A keyboard without a size counts as 0 high and leaves keyboard_top at the area's bottom
    // edge; one taller than the area is held to a top of 0.
    display.keyboard_top = kAreaHeight - std::min(skbd_get_size().value_or(Point{}).y, kAreaHeight);
    return true;
}

void hostscr_close() {
    display.open = false;
    skbd_free();
}

void hostscr_enable(bool enabled) {
    display.enabled = enabled;
}

void hostscr_set_width(s32 width) {
    display.emulated_size.x = width;
}

void hostscr_set_height(s32 height) {
    display.emulated_size.y = height;
}

void hostscr_invalidate_keyboard() {
    display.keyboard_stale = true;
}

// Null while the display is closed or disabled; hostscr_unlock accepts that null and does nothing.
const ScreenLock* hostscr_lock() {
    if (!may_draw()) {
        return nullptr;
    }
    display.lock = canvas();
    display.lock.width = std::min(display.emulated_size.x, kAreaWidth);
    display.lock.height = std::min(display.emulated_size.y, kEmulatedHeight);
    return &display.lock;
}

void hostscr_unlock(const ScreenLock* lock) {
    if (!lock) {
        return;
    }
    // A null lock returns before this, so a stale keyboard stays marked until a frame is really
    // drawn.
    const bool with_keyboard = std::exchange(display.keyboard_stale, false);
    if (with_keyboard) {
        draw_keyboard();
    }
    // The frame went to the backing surface, so its pixels still have to be copied to wherever the
    // mask shows the screen. The keyboard lies outside the lock's rectangle and needs the whole
    // area.
    if (display.overlay) {
        compose(with_keyboard ? kArea : Rect{0, 0, lock->width, lock->height},
                [](u8 mask) { return mask == kMaskScreen ? display.backing.get() : nullptr; });
    }
    platform::window_frame_changed();
}

void hostscr_draw_splash() {
    if (!may_draw()) {
        return;
    }
    // The whole screen is blackened, not just the area, because nothing else here draws the
    // margins around it.
    const ScreenLock screen = whole_screen();
    for (s32 y = 0; y < screen.height; ++y) {
        for (s32 x = 0; x < screen.width; ++x) {
            store_le<u16>(pixel_at(screen, x, y), 0);
        }
    }
    // The parsed picture points into these bytes, so they must live until the blit is done.
    const std::vector<u8> file = lz_unpack(kPackedSplash);
    if (const auto picture = bmp4_parse(file)) {
        bmp4_blit(display.area, *picture, Alignment::Centred);
    }
    platform::window_show_frame();
}

std::optional<Point> hostscr_map_point(Point point) {
    const Point mapped = hostscr_to_area(point);
    return rect_contains(kArea, mapped.x, mapped.y) ? std::optional(mapped) : std::nullopt;
}

Point hostscr_to_area(Point point) {
    const Point offset{point.x - display.origin.x, point.y - display.origin.y};
    // Turned, an offset of (0, kAreaWidth - 1), the bottom left of the block, becomes the area's
    // (0, 0).
    return display.rotated ? Point{kAreaWidth - 1 - offset.y, offset.x} : offset;
}

Point hostscr_to_keyboard_point(Point point) {
    // A point above the keyboard comes out with a negative y.
    return {point.x, point.y - display.keyboard_top};
}

bool hostscr_in_menu_corner(Point point) {
    return point.x < kMenuCornerSize && point.y >= kAreaHeight - kMenuCornerSize;
}

void hostscr_rotate_dpad_keys(platform::HandheldKeys& keys) {
    if (display.rotated) {
        // The copy is needed because each assignment overwrites a key that a later one reads. Up
        // on the turned screen is the area's right, so the right key takes the code of up.
        const platform::HandheldKeys upright = keys;
        keys.up = upright.left;
        keys.left = upright.down;
        keys.down = upright.right;
        keys.right = upright.up;
    }
}

bool hostscr_begin_overlay(UiSurface& overlay) {
    hostscr_end_overlay();
    display.backing = gfx_create_surface(kAreaWidth, kAreaHeight);
    if (!display.backing) {
        return false;
    }
    // The backing surface must exist by now, so that canvas() sends this repaint and the keyboard
    // to it. The overlay is set last: until then hostscr_unlock composes nothing from a
    // half-filled backing.
    present_repaint_all();
    draw_keyboard();
    display.overlay = &overlay;
    return true;
}

void hostscr_end_overlay() {
    // From here canvas() is the area again, but the overlay's pixels stay on the screen until
    // something draws over them.
    display.overlay = nullptr;
    gfx_free_surface(display.backing);
}

void hostscr_show_overlay_rect(const std::optional<Rect>& rect) {
    if (!may_draw() || !display.overlay) {
        return;
    }
    // A pixel that the overlay has given back takes the backing copy once, and frames reach it from then on.
    compose(rect.value_or(kArea), [](u8& mask) -> const UiSurface* {
        if (mask & kMaskUi) {
            return display.overlay;
        }
        // The mask is changed through the reference: the first pass marks the pixel and copies the
        // backing, and a second finds the mark and leaves the pixel alone.
        return std::exchange(mask, kMaskScreen) == kMaskScreen ? nullptr : display.backing.get();
    });
}

}  // namespace mge
