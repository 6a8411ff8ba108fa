// The toolkit's fixed colour scheme, and the three-dimensional edges that are made of it.

#pragma once

#include <array>

#include "base/types.h"

namespace mge {

// The drawings in assets/ui name these by their numbers.
enum class Colour : u8 {
    White,
    Window,  // the ground of lists, text boxes and check boxes; also the brightest edge
    Light,
    Shadow,
    Dark,
    Track,  // of a scroll bar; also a lit knob
    Face,
    Text,
    DisabledText,
    Emboss,  // the light copy behind disabled text
    ButtonFace,
    HighlightText,
    Highlight,
};

constexpr std::array<u32, 13> kColourScheme{0xFFFFFF, 0xFFFFFF, 0xC0C0C0, 0x808080, 0x000000,
                                            0xE0E0E0, 0xC0C0C0, 0x000000, 0x808080, 0xFFFFFF,
                                            0xC0C0C0, 0xFFFFFF, 0x000080};

constexpr u32 rgb_of(Colour colour) {
    return kColourScheme[static_cast<u8>(colour)];
}

// An edge of one pixel.
struct Bevel {
    Colour top_left;
    Colour bottom_right;
};

constexpr Bevel kRaisedBevel{Colour::Window, Colour::Shadow};
constexpr Bevel kSunkenBevel{Colour::Shadow, Colour::Window};

// An edge of two.
struct FrameCode {
    Bevel outer;
    Bevel inner;
};

constexpr FrameCode kFrameRaised{{Colour::Light, Colour::Dark}, kRaisedBevel};
constexpr FrameCode kFramePressed{{Colour::Dark, Colour::Light}, kSunkenBevel};
constexpr FrameCode kFrameButton{{Colour::Window, Colour::Dark}, {Colour::Light, Colour::Shadow}};
constexpr FrameCode kFramePressedButton{{Colour::Dark, Colour::Dark}, {Colour::Shadow, Colour::Shadow}};
constexpr FrameCode kFramePressedArrow{{Colour::Shadow, Colour::Shadow}, {Colour::Light, Colour::Light}};
constexpr FrameCode kFrameSunken{kSunkenBevel, {Colour::Dark, Colour::Light}};
constexpr FrameCode kFrameEtched{kSunkenBevel, kRaisedBevel};

constexpr s32 kFrameWidth = 2;

}  // namespace mge
