// What the machine calls in the front end.

#pragma once

#include <cstddef>

#include "base/types.h"
#include "core/comm_device.h"

namespace mge {

// Ends the program in order, after the running frame.
void app_request_exit();

// --- Screen

// The pixels lent for one presentation: RGB565, at most 640x400.
struct ScreenLock {
    u8* pixels;
    std::ptrdiff_t x_step;  // bytes; negative on a rotated screen
    std::ptrdiff_t y_step;
    s32 width;
    s32 height;
    s32 bits_per_pixel;
};

inline u8* pixel_at(const ScreenLock& target, s32 x, s32 y) {
    return target.pixels + target.x_step * x + target.y_step * y;
}

// Null while nothing may be drawn.
const ScreenLock* hostscr_lock();
void hostscr_unlock(const ScreenLock* lock);
// The size of the emulated screen in the current display mode.
void hostscr_set_width(s32 width);
void hostscr_set_height(s32 height);
// Has the next unlock draw the on-screen keyboard again.
void hostscr_invalidate_keyboard();

constexpr u16 hostscr_to_rgb565(u32 rgb) {
    return static_cast<u16>((rgb >> 8 & 0xF800) | (rgb >> 5 & 0x07E0) | (rgb >> 3 & 0x001F));
}

// --- Sound

// Silence is played while any reason holds.
enum class MuteReason : u32 {
    Busy = 0,      // a reset, a state load, the file selector
    Inactive = 1,  // the window is not the active one, or the program is ending
};

// The frames in one output buffer; 0 when no output could be opened.
u32 hostsnd_open(u32 rate, u32 latency_ms);
void hostsnd_close();
// Once this returns, the audio thread leaves the sound stream and its sources alone.
void hostsnd_mute(MuteReason reason);
void hostsnd_unmute(MuteReason reason);

// --- Communication

// A port's back end. Never empty: where there is nothing to connect to, it is the null device.
CommHandle cdev_create(CommPortId port);

// --- Input

// Tells the on-screen keyboard which lock keys are down.
void skbd_set_lock_state(u8 locks);

struct HostMouse {
    s16 dx;
    s16 dy;
    u8 buttons;  // active low
};

// Directions and buttons, active low.
u8 hostin_read_joystick();
HostMouse hostin_read_mouse();

}  // namespace mge
