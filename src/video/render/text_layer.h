// Draws text VRAM into the text layer as the text GDC, the CRT controller and the character generator show
// it, and keeps the clock by which the cursor and characters blink.

#pragma once

#include "base/types.h"

namespace mge {

// TextDisplayState::blink_change: what may look different now.
constexpr u8 kBlinkChangeCursor = 0x01;
constexpr u8 kBlinkChangeCharacters = 0x02;

// Every value is safe to load from a state file.
struct TextDisplayState {
    u8 vsync_count;  // since the last blink step
    u8 blink_phase;  // counts blink steps
    u8 blink_change;
    u8 user_row_seen;  // a user-defined character was drawn since the last full redraw
    u8 reserved0;
    u8 cursor_on;      // in this blink phase
    u8 cursor_drawn;   // cursor_on as last applied to the dirty map
    u8 blink_present;  // a blinking character was drawn
    u8 blink_visible;  // blinking characters show in this phase
    u8 reserved1;
    u16 cursor_address;  // the cell at which the cursor was last applied
};
static_assert(sizeof(TextDisplayState) == 12, "saved as it stands in the state file");

extern TextDisplayState text_display;

void render_build_text_tables();

// Once for every vertical sync.
void render_step_blink_clock();
// Marks the cells that the blink clock or a moved cursor has changed; true when there may be any.
bool render_update_cursor_state();

// Draw every row, or only those with a marked cell, and clear the marks.
void render_text_80(bool redraw_all);
void render_text_40(bool redraw_all);

}  // namespace mge
