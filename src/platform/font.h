// The host's Japanese system font: measures single characters and draws them in black and white.

#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

namespace mge::platform {

struct FontRequest {
    int height;  // of the character cell, in pixels
    bool bold;
    bool proportional;
    std::u16string_view face;  // a wish: the host may use any Japanese font
};

// One byte a pixel, top row first. Drawing sets the inked pixels to 1 and leaves the others alone.
struct InkSurface {
    std::span<std::uint8_t> pixels;
    int width;
    int height;
};

class Font {
public:
    virtual ~Font() = default;

    // The character's advance in pixels; nothing when no installed font has it.
    virtual std::optional<int> measure(char16_t character) = 0;
    // The top left corner of the character's cell is that of the surface. A missing character draws nothing.
    virtual void draw(char16_t character, const InkSurface& surface) = 0;
};

// Never null: on a host without a Japanese font every character is missing.
std::unique_ptr<Font> open_font(const FontRequest& request);

}  // namespace mge::platform
