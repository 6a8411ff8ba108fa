// The bus mouse interface: an 8255 at ports 7FD9h-7FDFh and a periodic interrupt.

#pragma once

#include "base/types.h"

namespace mge {

struct EventItem;

// The buttons' bits, clear while pressed.
constexpr u8 kMouseLeftButton = 0x80;
constexpr u8 kMouseRightButton = 0x20;

struct MouseState {
    u8 port_a;
    u8 port_b;
    u8 port_c;
    u8 control;       // the 8255's mode word
    u32 last_clock;   // the time up to which this frame's movement has been released
    u32 irq_period;   // processor clocks between interrupts at rate 0
    u32 move_clocks;  // processor clocks in a thousandth of a frame
    s16 acc_x;        // movement since the last latch
    s16 acc_y;
    s16 rem_x;  // this frame's movement that is still to be released
    s16 rem_y;
    s16 frame_dx;  // this frame's whole movement
    s16 frame_dy;
    s16 latch_x;
    s16 latch_y;
    u8 rate;   // 0-3: 120, 60, 30 or 15 interrupts a second
    u8 rapid;  // the buttons that rapid fire lifts at the moment
    u8 buttons;
    u8 reserved;
};
static_assert(sizeof(MouseState) == 36, "saved as it stands in the state file");

extern MouseState mouse;

bool is_loadable(const MouseState& state);

// Takes the coming frame's movement and buttons from the host and the stick keys.
void mouse_sync_frame();

void mouse_irq_event(EventItem& item);

void mouse_power_on();
void mouse_attach_ports();

}  // namespace mge
