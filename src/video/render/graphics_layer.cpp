// The graphics renderers, for colour and for monochrome.

#include "video/render/graphics_layer.h"

#include <algorithm>

#include "base/byte_shuffles.h"
#include "core/settings/config.h"
#include "video/render/palette.h"
#include "video/render/raster.h"

namespace mge {

namespace {

constexpr u32 kDotsPerByte = 8;

// The graphic unit's way through VRAM, one display line at a time.
class GraphicsRaster {
public:
    // What the length of a display area counts, when lines are repeated.
    enum class AreaLength { DisplayLines, VramLines };

    explicit GraphicsRaster(AreaLength length) : length_(length) { enter_area(0); }

    // The plane offset of a byte of the current line.
    [[nodiscard]] u32 offset(u32 column) const { return (address_ + column) & kPlaneOffsetMask; }

    void next_line() {
        const bool repeats = repeats_left_ > 0;
        if ((!repeats || length_ == AreaLength::DisplayLines) && --area_lines_ == 0) {
            enter_area((area_ + 1) % area_count_);
        } else if (repeats) {
            --repeats_left_;
        } else {
            repeats_left_ = gdc.graphic.row_lines_less_one();
            address_ += pitch_;
        }
    }

private:
    void enter_area(u32 number) {
        const DisplayArea area = display_area(gdc.graphic, number);
        area_ = number;
        area_lines_ = area.lines;
        address_ = 2 * area.start;
        repeats_left_ = gdc.graphic.row_lines_less_one();
    }

    AreaLength length_;
    // At the fast clock the pitch counts bytes, not words.
    u32 pitch_ = (gdc.graphic.pitch * ((gdc.graphics_clock & kGraphicsClockLatched) != 0 ? 1 : 2)) & 0xFE;
    u32 area_count_ = machine_config.upd72020 ? 2 : kDisplayAreaCount;
    u32 area_ = 0;
    u32 area_lines_ = 0;
    u32 address_ = 0;
    u32 repeats_left_ = 0;
};

// By plane and byte: the eight dots of the byte as eight bytes that hold the plane's bit of their colour, the
// leftmost dot lowest.
constexpr auto kPlaneDots = [] {
    std::array<std::array<u64, 256>, kPlaneCount> table{};
    for (unsigned plane = 0; plane < kPlaneCount; ++plane) {
        for (u32 byte = 0; byte < 256; ++byte) {
            table[plane][byte] = (u64{kNibbleDots[byte >> 4]} | u64{kNibbleDots[byte & 0x0F]} << 32) << plane;
        }
    }
    return table;
}();

// Writes the colours of the eight dots at a plane offset.
void expand_byte(unsigned page, u32 offset, u8* out) {
    u64 colours = 0;
#pragma GCC unroll 4
    for (unsigned plane = 0; plane < kPlaneCount; ++plane) {
        const u8* const dots = &guest_memory[vram_plane_start(page, plane)];
        colours |= kPlaneDots[plane][dots[offset]];
    }
    store_le<u64>(out, colours);
}

bool is_written(unsigned page, u32 offset) {
    return (vram_dirty_map[offset] & page_mark(page)) != 0;
}

void clear_page_marks(unsigned page) {
    const u8 kept = ~page_mark(page);
    for (u8& marks : vram_dirty_map) {
        marks &= kept;
    }
}

#if defined(MGE_HAS_BYTE_SHUFFLES)
// Sixteen bytes of each plane at once, where the processor has byte shuffles. Each register of the result
// holds the dots of two bytes: a shuffle copies each plane's byte to the eight places of its dots, and each
// place is tested for the bit of its dot, the leftmost dot's bit 7 lowest.
constexpr u32 kColumnsAtOnce = 16;

// The plane's bit of the colour of each dot of the pair of bytes that `spread` picks.
MGE_WITH_BYTE_SHUFFLES inline __m128i plane_dots(__m128i bytes, __m128i spread, __m128i dot_bits, char bit) {
    const __m128i lit = _mm_cmpeq_epi8(_mm_and_si128(_mm_shuffle_epi8(bytes, spread), dot_bits), dot_bits);
    return _mm_and_si128(lit, _mm_set1_epi8(bit));
}

MGE_WITH_BYTE_SHUFFLES void expand_sixteen_bytes(unsigned page, u32 offset, u8* out) {
    const auto plane_bytes = [page, offset](unsigned plane) MGE_WITH_BYTE_SHUFFLES {
        return _mm_loadu_si128(
            reinterpret_cast<const __m128i*>(&guest_memory[vram_plane_start(page, plane) + offset]));
    };
    const __m128i plane0 = plane_bytes(0);
    const __m128i plane1 = plane_bytes(1);
    const __m128i plane2 = plane_bytes(2);
    const __m128i plane3 = plane_bytes(3);
    const __m128i dot_bits = _mm_setr_epi8(-128, 64, 32, 16, 8, 4, 2, 1, -128, 64, 32, 16, 8, 4, 2, 1);
    const __m128i pair_step = _mm_set1_epi8(2);
    __m128i spread = _mm_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1);
    for (u32 pair = 0; pair < kColumnsAtOnce / 2; ++pair) {
        const __m128i low_planes =
            _mm_or_si128(plane_dots(plane0, spread, dot_bits, 1), plane_dots(plane1, spread, dot_bits, 2));
        const __m128i high_planes =
            _mm_or_si128(plane_dots(plane2, spread, dot_bits, 4), plane_dots(plane3, spread, dot_bits, 8));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + pair * 2 * kDotsPerByte),
                         _mm_or_si128(low_planes, high_planes));
        spread = _mm_add_epi8(spread, pair_step);
    }
}

// A line whose bytes lie side by side in their planes, sixteen bytes at a time: a group whose bytes were all
// written at once, the others byte by byte. Returns the first column left over; `drawn` is set if any was.
MGE_WITH_BYTE_SHUFFLES u32 draw_by_sixteen(unsigned page, u32 first_offset, bool redraw_all, u8* out,
                                           bool& drawn) {
    const __m128i mark = _mm_set1_epi8(static_cast<char>(page_mark(page)));
    u32 column = 0;
    for (; column + kColumnsAtOnce <= kVramBytesPerLine; column += kColumnsAtOnce) {
        const u32 offset = first_offset + column;
        const __m128i marks = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&vram_dirty_map[offset]));
        const u32 unwritten =
            redraw_all ? 0
                       : _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(marks, mark), _mm_setzero_si128()));
        if (unwritten == 0) {
            expand_sixteen_bytes(page, offset, out + column * kDotsPerByte);
            drawn = true;
            continue;
        }
        for (u32 byte = 0; byte < kColumnsAtOnce; ++byte) {
            if ((unwritten >> byte & 1) == 0) {
                expand_byte(page, offset + byte, out + (column + byte) * kDotsPerByte);
                drawn = true;
            }
        }
    }
    return column;
}
#endif

void draw_colour_line(unsigned page, u32 y, const GraphicsRaster& raster, bool redraw_all) {
    u8* const out = &screen_layers.graphics[page][y * kLayerWidth];
    bool drawn = false;
    u32 column = 0;
#if defined(MGE_HAS_BYTE_SHUFFLES)
    if (host_has_byte_shuffles() && raster.offset(0) + kVramBytesPerLine <= kPlaneSize) {
        column = draw_by_sixteen(page, raster.offset(0), redraw_all, out, drawn);
    }
#endif
    for (; column < kVramBytesPerLine; ++column) {
        const u32 offset = raster.offset(column);
        if (redraw_all || is_written(page, offset)) {
            expand_byte(page, offset, out + column * kDotsPerByte);
            drawn = true;
        }
    }
    if (drawn) {
        line_dirty_flags[y] |= page_mark(page);
    }
}

// --- Monochrome

// The text colour above each byte of a line.
using LineColours = std::array<u8, kVramBytesPerLine>;

bool is_line_written(unsigned page, const GraphicsRaster& raster) {
    for (u32 column = 0; column < kVramBytesPerLine; ++column) {
        if (is_written(page, raster.offset(column))) {
            return true;
        }
    }
    return false;
}

void draw_mono_line(unsigned page, u32 y, const GraphicsRaster& raster, const LineColours& colours) {
    u8* out = &screen_layers.graphics[page][y * kLayerWidth];
    for (u32 column = 0; column < kVramBytesPerLine; ++column, out += kDotsPerByte) {
        expand_byte(page, raster.offset(column), out);
        for (u8& dot : std::span(out, kDotsPerByte)) {
            dot = palette_tables.mono_flags[dot] != 0 ? colours[column] : 0;
        }
    }
    line_dirty_flags[y] |= page_mark(page);
}

// The lines are those of the text screen; only the addresses come from the graphic unit.
void render_mono_graphics(unsigned page, bool redraw_all, u32 bytes_per_cell) {
    const DisplayGeometry& geometry = display_geometry;
    const u32 end = std::min(geometry.text_end, geometry.graph_end);
    if (redraw_all) {
        layer_clear_outside(screen_layers.graphics[page], geometry.text_first, end);  // of a colour picture
        lines_mark(page_mark(page));
    }
    GraphicsRaster graphics(GraphicsRaster::AreaLength::VramLines);
    for (u32 y = geometry.graph_first; y < geometry.text_first; ++y) {
        graphics.next_line();
    }

    LineColours colours{};
    bool row_changed = false;
    const auto start_row = [&](u32 first_cell) {
        row_changed = redraw_all || is_text_row_marked(first_cell);
        for (u32 column = 0; column < colours.size(); ++column) {
            colours[column] =
                text_attribute(first_cell + column - column % bytes_per_cell) >> kAttributeColourShift;
        }
    };
    const auto draw_line = [&](u32 y) {
        if (y >= geometry.graph_first && (row_changed || is_line_written(page, graphics))) {
            draw_mono_line(page, y, graphics, colours);
        }
        graphics.next_line();
    };
    TextRaster().scan(end, start_row, draw_line);
    clear_page_marks(page);
}

}  // namespace

void render_graphics_planes(unsigned page, bool redraw_all) {
    const bool even_lines_only = (gdc.mode1 & kMode1Lines200) != 0;
    GraphicsRaster raster(GraphicsRaster::AreaLength::DisplayLines);
    for (u32 y = display_geometry.graph_first; y < display_geometry.graph_end; ++y) {
        if (!even_lines_only || y % 2 == 0) {
            draw_colour_line(page, y, raster, redraw_all);
        } else if (redraw_all && gdc.is_double_scan()) {  // which presents the odd lines too
            std::fill_n(&screen_layers.graphics[page][y * kLayerWidth], kLayerWidth, 0);
            line_dirty_flags[y] |= page_mark(page);
        }
        raster.next_line();
    }
    clear_page_marks(page);
}

void render_mono_graphics_80(unsigned page, bool text_redraw, bool graph_redraw) {
    render_mono_graphics(page, text_redraw || graph_redraw, 1);
}

void render_mono_graphics_40(unsigned page, bool text_redraw, bool graph_redraw) {
    render_mono_graphics(page, text_redraw || graph_redraw, 2);
}

}  // namespace mge
