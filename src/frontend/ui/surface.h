// The toolkit's pixel surfaces, and filling and copying them. All of it is plain memory: nothing here
// reaches the display. Every operation is cut to the surfaces that it touches.

#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "base/rect.h"
#include "base/types.h"

namespace mge {

constexpr s32 kRgb565Depth = 16;
constexpr u8 kOpaque = 0xFF;  // in the mask of a picture

struct UiSurface {
    s32 width = 0;
    s32 height = 0;
    s32 bits_per_pixel = 0;
    s32 bytes_per_pixel = 0;
    s32 pitch = 0;           // bytes
    Point origin{};          // its place inside the surface that it is copied into
    std::vector<u8> pixels;  // top row first
    std::vector<u8> mask;    // empty, or one byte for each pixel

    [[nodiscard]] Rect bounds() const { return {0, 0, width, height}; }
    [[nodiscard]] bool has_mask() const { return !mask.empty(); }
    [[nodiscard]] bool is_rgb565() const { return bits_per_pixel == kRgb565Depth; }

    // Of a pixel inside the bounds.
    [[nodiscard]] std::size_t index(s32 x, s32 y) const { return static_cast<std::size_t>(y) * width + x; }
    [[nodiscard]] u16 rgb565(s32 x, s32 y) const { return load_le<u16>(&pixels[index(x, y) * 2]); }
    void set_rgb565(s32 x, s32 y, u16 value) { store_le<u16>(&pixels[index(x, y) * 2], value); }
};

using OwnedSurface = std::unique_ptr<UiSurface>;

// No rectangle stands for the whole surface.
using Area = std::optional<Rect>;
constexpr Area kWholeSurface;

enum class MaskPlane : bool { None, Present };

// All zero. Null when it would be empty, hold more than 16M pixels, or be deeper than 32 bits.
OwnedSurface gfx_create_surface(s32 width, s32 height, MaskPlane mask = MaskPlane::None,
                                s32 bits_per_pixel = kRgb565Depth);
void gfx_free_surface(OwnedSurface& surface);

// The source at another size and depth, mask included.
OwnedSurface gfx_create_scaled(const UiSurface& source, s32 width, s32 height, s32 bits_per_pixel);

// Where the surface lies in the one that it is copied into.
Rect gfx_get_rect(const UiSurface& surface);

// The part of `area` inside the surface; may be empty.
Rect gfx_clip_rect(const UiSurface& surface, const Area& area);

// An 8-bit surface takes the low byte of the colour.
void gfx_fill(UiSurface& surface, const Area& area, u32 rgb);
void gfx_fill_mask(UiSurface& surface, const Area& area, u8 value);

// Copies `part` of the source so that its top left corner lands at `at`. The depths must be equal.
void gfx_blit(UiSurface& destination, Point at, const UiSurface& source, const Area& part = kWholeSurface);
// RGB565 only. The source's mask is its opacity; without a mask, black is transparent.
void gfx_blit_transparent(UiSurface& destination, Point at, const UiSurface& source,
                          const Area& part = kWholeSurface);

// Copies the source to its own origin, plus `offset`, touching nothing outside `clip`. Returns the
// pixels that it covers.
Rect gfx_blit_placed(UiSurface& destination, const Area& clip, const UiSurface& source, Point offset = {});
// The same, and the destination's mask becomes `mark` there. Does nothing when there is no such mask.
void gfx_blit_placed_mark(UiSurface& destination, const Area& clip, const UiSurface& source, u8 mark,
                          Point offset = {});

// Each channel `weight` / 2^`weight_bits` of the way from one RGB565 pixel to the other.
u16 gfx_blend(u16 from, u16 to, s32 weight, s32 weight_bits);

}  // namespace mge
