// Reading and drawing the built-in pictures, which are BMP files of four bits a pixel.

#pragma once

#include <array>
#include <optional>
#include <span>

#include "core/host.h"

namespace mge {

// Points into the file's bytes.
struct Bmp4Image {
    const u8* top_row;
    std::ptrdiff_t row_step;  // negative when the file is bottom-up
    s32 width;
    s32 height;
    std::array<u16, 16> palette;  // RGB565
};

// Nothing for another kind of file, or one that is cut short.
std::optional<Bmp4Image> bmp4_parse(std::span<const u8> file);

enum class Alignment { TopLeft, Centred };

// Draws nothing when the picture is larger than the target.
void bmp4_blit(const ScreenLock& target, const Bmp4Image& image, Alignment alignment);

}  // namespace mge
