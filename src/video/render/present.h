// Presents the layers: converts the lines that changed into RGB565 pixels in the frame buffer that the host
// lends.

#pragma once

#include "base/types.h"

namespace mge {

// What the next drawn frame owes the host's screen.
using ScreenChangeFlags = u8;
constexpr ScreenChangeFlags kScreenChanged = 0x01;     // a presentation
constexpr ScreenChangeFlags kScreenPresentAll = 0x02;  // of every line

extern ScreenChangeFlags screen_change_flags;

// Both return what is still owed afterwards, which is nothing unless the palette changed within the frame.
ScreenChangeFlags present_frame(bool full);
// Has the next drawn frame present every line, for a change that reaches the whole screen.
void present_all_next_frame();
// For a host that has lost its picture, or whose colour settings have changed.
ScreenChangeFlags present_repaint_all();

// Fills the emulated screen with the background colour, before it becomes smaller.
void present_blank_screen();

}  // namespace mge
