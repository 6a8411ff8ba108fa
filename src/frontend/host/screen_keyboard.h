// The on-screen keyboard: a picture of the PC-98's keys that is played with the stylus, one key at a
// time. Points count from the picture's top left corner.

#pragma once

#include <optional>

#include "base/rect.h"
#include "core/host.h"

namespace mge {

void skbd_init();
void skbd_free();

// Width and height; nothing while no picture is loaded.
std::optional<Point> skbd_get_size();
void skbd_draw(const ScreenLock& target);

std::optional<u8> skbd_key_at(Point point);
// Releases the key that is still held first.
void skbd_press_at(Point point);
void skbd_release();

}  // namespace mge
