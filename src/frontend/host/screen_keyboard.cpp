// The on-screen keyboard's picture and the key under the stylus.

#include "frontend/host/screen_keyboard.h"

#include <utility>
#include <vector>

#include "base/lz.h"
#include "devices/key_state.h"
#include "frontend/host/bmp4.h"

namespace mge {

namespace {

// The picture and the rectangles are both made from assets/panel/keys.txt.
constexpr u8 kPackedPicture[] = {
#include "keyboard_picture.inc"
};

struct KeyRectangle {
    u8 code;
    Rect bounds;
};

constexpr KeyRectangle kKeyRectangles[] = {
#include "key_rectangles.inc"
};

struct ScreenKeyboard {
    std::optional<u8> pressed;
    u8 locks = 0;          // kept, though the picture has no lamps to show them
    std::vector<u8> file;  // the unpacked BMP, which the picture points into
    std::optional<Bmp4Image> picture;
};

ScreenKeyboard keyboard;

void skbd_load() {
    keyboard.file = lz_unpack(kPackedPicture);
    keyboard.picture = bmp4_parse(keyboard.file);
}

}  // namespace

void skbd_init() {
    skbd_free();
    skbd_load();
}

void skbd_free() {
    keyboard = {};
}

std::optional<Point> skbd_get_size() {
    if (!keyboard.picture) {
        return std::nullopt;
    }
    return Point{keyboard.picture->width, keyboard.picture->height};
}

void skbd_draw(const ScreenLock& target) {
    if (keyboard.picture) {
        bmp4_blit(target, *keyboard.picture, Alignment::TopLeft);
    }
}

std::optional<u8> skbd_key_at(Point point) {
    for (const KeyRectangle& key : kKeyRectangles) {
        if (rect_contains(key.bounds, point.x, point.y)) {
            return key.code;
        }
    }
    return std::nullopt;
}

void skbd_press_at(Point point) {
    skbd_release();
    keyboard.pressed = skbd_key_at(point);
    if (keyboard.pressed) {
        keys_press({&*keyboard.pressed, 1}, kKeyOwnerScreenKeyboard);
    }
}

void skbd_release() {
    if (const auto code = std::exchange(keyboard.pressed, std::nullopt)) {
        keys_release({&*code, 1}, kKeyOwnerScreenKeyboard);
    }
}

void skbd_set_lock_state(u8 locks) {
    keyboard.locks = locks;
}

}  // namespace mge
