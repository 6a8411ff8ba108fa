// The glyph renderer: turns characters of internal text into small coverage bitmaps with the host's Japanese
// font, and measures text. The most recently used characters are kept.

#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "base/types.h"
#include "platform/font.h"

namespace mge {

constexpr u32 kGlyphBold = 0x01;
constexpr u32 kGlyphProportional = 0x02;
constexpr u32 kGlyphDoubleSize = 0x04;  // drawn at twice the size and reduced, which gives shades

constexpr u8 kGlyphFullInk = 64;
constexpr std::size_t kGlyphCacheSize = 64;

struct GlyphBitmap {
    int width = 0;
    int height = 0;
    int advance = 0;
    std::span<u8> coverage;  // width x height values from 0 to kGlyphFullInk, top row first
};

struct TextExtent {
    int width = 0;
    int height = 0;
};

struct GlyphRenderer {
    struct CacheEntry {
        u32 key;  // the character's bytes, the first one lowest
        std::size_t slot;
    };

    int size = 0;
    u32 flags = 0;
    std::unique_ptr<platform::Font> font;
    int surface_width = 0;
    int surface_height = 0;
    std::vector<u8> surface;
    std::vector<CacheEntry> cache;  // the most recently used first
    std::vector<GlyphBitmap> slots;
    std::vector<u8> slot_pixels;
};

// The size is brought into 6-128 pixels. An empty face selects the default one. Never null.
std::unique_ptr<GlyphRenderer> glyph_create_renderer(int size, u32 flags, std::u16string_view face = {});
void glyph_destroy_renderer(std::unique_ptr<GlyphRenderer>& renderer);

// A malformed character ends the text.
TextExtent glyph_measure_text(GlyphRenderer& renderer, std::string_view text);

// The first character of the text, valid until kGlyphCacheSize other characters have been asked for. Null
// when the text is empty or starts with a malformed character: a walk over text ends there.
const GlyphBitmap* glyph_get(GlyphRenderer& renderer, std::string_view text);

}  // namespace mge
