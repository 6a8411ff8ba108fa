// The glyph renderer: the rules for sizes and measurement, the reduction to coverage, and the cache.

#include "base/glyph.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "base/encoding.h"

namespace mge {

namespace {

constexpr int kMinSize = 6;
constexpr int kMaxSize = 128;
constexpr int kMinSingleSize = 10;  // smaller glyphs are legible only with shades
constexpr int kMinBoldSize = 16;

constexpr std::u16string_view kFixedFace = u"ＭＳ ゴシック";
constexpr std::u16string_view kProportionalFace = u"ＭＳ Ｐゴシック";

// The coverage of a pixel at double size, by how many of its four surface pixels are inked.
constexpr std::array<u8, 5> kShades = {0, 28, 40, 52, kGlyphFullInk};

int scale_of(const GlyphRenderer& renderer) {
    return (renderer.flags & kGlyphDoubleSize) != 0 ? 2 : 1;
}

// 0 for a character that the host has no code for.
char16_t unit_of(std::string_view character) {
    // The array starts as zeros, so a conversion that writes nothing yields 0.
    std::array<char16_t, 2> units{};
    str_to_ucs2(units, character);
    return units[0];
}

// Works from the font's measurement alone, so glyph_measure_text can use it without drawing. The
// extent is in surface pixels and is divided by the scale. At size 8, which is drawn on a 16 x 16
// surface, an extent of 7 gives width 4 and advance 3.
void glyph_char_metrics(const GlyphRenderer& renderer, GlyphBitmap& glyph, char16_t unit) {
    const int scale = scale_of(renderer);
    const std::optional<int> extent = unit != 0 ? renderer.font->measure(unit) : std::nullopt;
    if (extent) {
        // The clamp bounds the bitmap by the surface, and so by the share of slot_pixels that a
        // slot has.
        const int fitted = std::clamp(*extent, 0, renderer.surface_width);
        glyph.width = std::min(fitted + 1, renderer.surface_width) / scale;
        glyph.advance = fitted / scale;
    } else {
        glyph.width = renderer.surface_width / scale;
        // Without a measurement the pen moves half the size, rounded up: 5 for size 9.
        glyph.advance = (renderer.size + 1) / 2;
    }
    glyph.height = renderer.surface_height / scale;
}

void glyph_draw_char(GlyphRenderer& renderer, GlyphBitmap& glyph, char16_t unit) {
    // The surface is shared by all characters. Unit 0 draws nothing, so without this it would show
    // the previous character.
    std::ranges::fill(renderer.surface, 0);
    if (unit != 0) {
        renderer.font->draw(unit, {renderer.surface, renderer.surface_width, renderer.surface_height});
    }
    glyph_char_metrics(renderer, glyph, unit);
}

// Needs the width, height and coverage of `glyph` to be set. Coverage rows are packed at the
// glyph's own width, while surface rows stay surface_width apart.
void glyph_to_coverage(const GlyphRenderer& renderer, const GlyphBitmap& glyph) {
    const int scale = scale_of(renderer);
    const int below = renderer.surface_width;
    for (int y = 0; y < glyph.height; ++y) {
        for (int x = 0; x < glyph.width; ++x) {
            // At scale 2 this is the top left of a 2 x 2 block: with a surface width of 16, x = 3
            // and y = 1 give index 38, which is row 2, column 6.
            const u8* ink = &renderer.surface[(y * renderer.surface_width + x) * scale];
            // The surface must hold 0 or 1 per pixel, because the sum of four indexes a table of
            // five. Three inked pixels give 52.
            glyph.coverage[y * glyph.width + x] =
                scale == 1 ? ink[0] * kGlyphFullInk : kShades[ink[0] + ink[1] + ink[below] + ink[below + 1]];
        }
    }
}

void render_into_slot(GlyphRenderer& renderer, std::size_t slot, std::string_view character) {
    GlyphBitmap& glyph = renderer.slots[slot];
    glyph_draw_char(renderer, glyph, unit_of(character));
    const std::size_t slot_size = renderer.slot_pixels.size() / kGlyphCacheSize;
    // Drawing comes first because it sets the width and height used here. Slots have equal shares:
    // at size 16 without bold, slot 2 starts at byte 512.
    glyph.coverage = std::span(renderer.slot_pixels).subspan(slot * slot_size, glyph.width * glyph.height);
    glyph_to_coverage(renderer, glyph);
}

// A u32 has room for four bytes. The bytes 82h A0h give the key A082h.
u32 cache_key(std::string_view character) {
    u32 key = 0;
    for (std::size_t i = 0; i < character.size(); ++i) {
        key |= u32{static_cast<u8>(character[i])} << 8 * i;
    }
    return key;
}

}  // namespace

std::unique_ptr<GlyphRenderer> glyph_create_renderer(int size, u32 flags, std::u16string_view face) {
    // Clamping before abs avoids negating the lowest int, which has no positive counterpart. A
    // size of -20 becomes 20, and 0 becomes 6.
    size = std::max(std::abs(std::clamp(size, -kMaxSize, kMaxSize)), kMinSize);
    if (size < kMinSingleSize) {
        flags |= kGlyphDoubleSize;
    } else if (size < kMinBoldSize) {
        flags &= ~kGlyphBold;
    }
    const bool bold = (flags & kGlyphBold) != 0;
    const bool proportional = (flags & kGlyphProportional) != 0;
    if (face.empty()) {
        face = proportional ? kProportionalFace : kFixedFace;
    }

    auto renderer = std::make_unique<GlyphRenderer>();
    renderer->size = size;
    renderer->flags = flags;
    // Bold gets one more column. Size 16 in bold at double size has a 17 x 16 cell and a 34 x 32
    // surface.
    const int cell_width = bold ? size + 1 : size;
    renderer->surface_width = cell_width * scale_of(*renderer);
    renderer->surface_height = size * scale_of(*renderer);
    renderer->surface.resize(renderer->surface_width * renderer->surface_height);
    renderer->font = platform::open_font({renderer->surface_height, bold, proportional, face});
    renderer->cache.reserve(kGlyphCacheSize);
    renderer->slots.resize(kGlyphCacheSize);
    renderer->slot_pixels.resize(kGlyphCacheSize * cell_width * size);
    return renderer;
}

void glyph_destroy_renderer(std::unique_ptr<GlyphRenderer>& renderer) {
    renderer.reset();
}

// Renders nothing and leaves the cache alone. Empty text still has the height of one line.
TextExtent glyph_measure_text(GlyphRenderer& renderer, std::string_view text) {
    TextExtent extent{0, renderer.size};
    while (const std::size_t length = str_char_length(text)) {
        GlyphBitmap glyph;
        glyph_char_metrics(renderer, glyph, unit_of(text.substr(0, length)));
        extent.width += glyph.advance;
        text.remove_prefix(length);
    }
    return extent;
}

const GlyphBitmap* glyph_get(GlyphRenderer& renderer, std::string_view text) {
    const std::string_view character = text.substr(0, str_char_length(text));
    if (character.empty()) {
        return nullptr;
    }
    const u32 key = cache_key(character);
    auto& cache = renderer.cache;
    auto entry = std::ranges::find(cache, key, &GlyphRenderer::CacheEntry::key);
    if (entry == cache.end()) {
        if (cache.size() < kGlyphCacheSize) {
            // Until the cache is full, slots are handed out in index order; after that the last
            // entry's slot is drawn over.
            cache.push_back({key, cache.size()});
        }
        entry = cache.end() - 1;  // the new entry, or the least recently used
        entry->key = key;
        render_into_slot(renderer, entry->slot, character);
    }
    // Moves the entry to the front and the ones before it back by one: A B C becomes C A B. The
    // bitmaps stay in their slots, so pointers returned earlier still point to the same slot.
    std::rotate(cache.begin(), entry, entry + 1);
    return &renderer.slots[cache.front().slot];
}

}  // namespace mge
