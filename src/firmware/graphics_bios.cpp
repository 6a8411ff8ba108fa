// The graphics screen functions: the display mode, the palette, and figures drawn by the GDC.

#include "firmware/graphics_bios.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "core/cpu/cpu.h"
#include "core/memory/memory.h"
#include "firmware/text_bios.h"
#include "firmware/work_area.h"
#include "video/gdc/gdc.h"
#include "video/gdc/gdc_draw.h"
#include "video/render/present.h"

namespace mge {

namespace {

// CH of the mode and drawing functions. Bits 7-6 choose the lines of VRAM: the upper half is its first 200
// lines and the lower half the next 200, as for kShowUpperHalf and kShowLowerHalf.
enum class Lines : u8 { LowerHalfSamePage, LowerHalf, UpperHalf, All };
constexpr unsigned kAllPlanes = 3;  // in bits 5-4 of a drawing function, in place of a plane

constexpr u32 kHalfLines = 200;

using SyncParameters = std::array<u8, 8>;
constexpr SyncParameters kSync200Lines{0x02, 0x26, 0x03, 0x11, 0x86, 0x0F, 0xC8, 0x94};
constexpr SyncParameters kSync200LinesDoubled{0x02, 0x26, 0x03, 0x11, 0x83, 0x07, 0x90, 0x65};
constexpr SyncParameters kSync400Lines{0x02, 0x4E, 0x07, 0x25, 0x87, 0x07, 0x90, 0x65};

constexpr u8 kAreaWideAccess = 0x40;  // in the last byte of a display area

constexpr u8 kFigureKindLine = 1;
constexpr u8 kFigureKindCircle = 3;
constexpr u8 kFigureKindArc = 4;  // any other kind is a rectangle

// The guest's parameter block.
struct DrawingBlock {
    u8 colour;
    u8 unused0;
    u8 mode;  // for a single plane
    u8 direction;
    std::array<u8, 4> palette;
    u16 x1;
    u16 y1;
    u16 length;  // the dots of an arc, or the width of a character
    std::array<u8, 8> unused1;
    u16 x2;
    u16 y2;
    u16 arc_start;
    u16 radius;
    u16 rows;
    std::array<u8, 8> pattern;  // leftmost dot in bit 7; a line uses the first two bytes
    u8 kind;
    u8 unused2;
};
static_assert(sizeof(DrawingBlock) == 42);

constexpr Lines lines_of(u8 mode) {
    return static_cast<Lines>(mode >> 6);
}

void show_graphics(bool shown) {
    gdc_flush_fifo(GdcId::Graphic);
    gdc_show_layer(GdcId::Graphic, shown);
    bios_set_bits(work::kGraphicsFlags, work::kGraphicsFlagsDisplayOn, shown);
}

// Where the DIP switch allows it, the graphic GDC runs at 5 MHz for 400 lines and at 2.5 MHz for 200.
void change_clock(bool fast, bool display400) {
    if (!bios_test_bits(work::kGraphicsMode, work::kGraphicsModeFastClockAllowed) ||
        bios_test_bits(work::kGraphicsMode, work::kGraphicsModeFastClock) == fast) {
        return;
    }
    const SyncParameters& slow_sync = display400 ? kSync200LinesDoubled : kSync200Lines;
    gdc_set_graphics_clock(kGraphicsClock1 | kGraphicsClock2, fast);
    gdc_set_sync(GdcId::Graphic, fast ? kSync400Lines : slow_sync);
    gdc_set_pitch(GdcId::Graphic, fast ? 2 * kGdcWordsPerLine : kGdcWordsPerLine);
    bios_set_bits(work::kGraphicsMode, work::kGraphicsModeFastClock, fast);
    bios_set_bits(work::kGraphicsMode, work::kGraphicsModeFlashDraw, true);
}

DrawingBlock begin_drawing() {
    gdc_flush_fifo(GdcId::Graphic);
    return bios_load<DrawingBlock>({cpu.ds(), cpu.bx()});
}

GdcFigureParams figure_of(u8 kind, const DrawingBlock& block) {
    GdcFigureParams figure{};
    figure.direction = kind | (block.direction & kFigureDirectionMask);
    return figure;
}

GdcFigureParams line_figure(const DrawingBlock& block) {
    GdcFigureParams figure{};
    gdcdraw_make_line_params(figure, block.x1, block.y1, block.x2, block.y2);
    return figure;
}

// The GDC wants the lengths of the first two sides. In the odd directions the rectangle stands on a corner.
GdcFigureParams rectangle_figure(const DrawingBlock& block) {
    const int dx = std::abs(block.x2 - block.x1);
    const int dy = std::abs(block.y2 - block.y1);
    const int diagonal = (dx + dy) / 2;
    const std::array<std::array<int, 2>, 4> sides{{
        {dy, dx},
        {((dx - dy) >> 1) & kGdcParameterMask, diagonal},
        {dx, dy},
        {((dy - dx) >> 1) & kGdcParameterMask, diagonal},
    }};
    const auto [first, second] = sides[block.direction % sides.size()];

    GdcFigureParams figure = figure_of(kFigureRectangle, block);
    figure.dc = 3;
    figure.d = first;
    figure.d2 = second;
    figure.d1 = 0xFFFF;
    figure.dm = first;
    return figure;
}

GdcFigureParams arc_figure(const DrawingBlock& block) {
    GdcFigureParams figure = figure_of(kFigureArc, block);
    figure.dc = block.length;
    figure.d = block.radius - 1;
    figure.d2 = figure.d / 2;
    figure.d1 = kGdcParameterMask;
    figure.dm = block.kind == kFigureKindArc ? block.arc_start : 0;
    return figure;
}

GdcFigureParams character_figure(const DrawingBlock& block) {
    const bool sized = block.length != 0;
    GdcFigureParams figure = figure_of(kFigureCharacter, block);
    figure.dc = sized ? (block.rows - 1) & kGdcParameterMask : 7;
    figure.d = sized ? block.length : 7;
    return figure;
}

// Leaves the GDC as the real ROM's commands would have.
void record_drawing(u32 address, const GdcFigureParams& figure, GdcDrawMode mode) {
    gdc_set_cursor(GdcId::Graphic,
                   std::array{low_byte(address), high_byte(address), low_byte(address >> 16)});
    gdc_set_figure_direction(GdcId::Graphic, figure.direction);
    gdc_reset_figure_params(GdcId::Graphic);
    gdc_set_write_mode(GdcId::Graphic, static_cast<u8>(mode));
    bios_set_bits(work::kGraphicsMode, work::kGraphicsModeDrawing, false);
    bios_set_bits(work::kGraphicsMode, static_cast<u8>(mode), true);
}

// Where the chip's cursor stands once it has drawn a figure: a line leaves it on its last dot, the other
// figures where they began.
enum class CursorAfter : u8 { Start, SecondPoint };

// Draws on the plane that CH selects in the block's mode, or on all three in the block's colour.
template <typename Draw, typename Pattern>
void draw_figure(const DrawingBlock& block, Draw draw, const GdcFigureParams& figure, const Pattern& pattern,
                 CursorAfter cursor_after = CursorAfter::Start) {
    const u32 top = lines_of(cpu.ch()) == Lines::LowerHalf ? kHalfLines : 0;
    const u32 start = gdc_dot_address(block.x1, top + block.y1);
    const u32 end =
        cursor_after == CursorAfter::SecondPoint ? gdc_dot_address(block.x2, top + block.y2) : start;
    const auto draw_on = [&](unsigned plane, GdcDrawMode mode) {
        draw(start + gdc_plane_address(plane), figure, pattern, mode);
        record_drawing(end + gdc_plane_address(plane), figure, mode);
    };

    const unsigned selected = (cpu.ch() >> 4) & 3;
    if (selected != kAllPlanes) {
        draw_on(selected, static_cast<GdcDrawMode>(block.mode & work::kGraphicsModeDrawing));
        return;
    }
    for (unsigned plane = 0; plane < 3; ++plane) {
        draw_on(plane, (block.colour >> plane & 1) != 0 ? GdcDrawMode::Set : GdcDrawMode::Clear);
    }
}

}  // namespace

void bios_graphics_display_on() {
    show_graphics(true);
}

void bios_graphics_display_off() {
    show_graphics(false);
}

void bios_set_graphics_mode(u8 mode) {
    gdc_flush_fifo(GdcId::Text);
    gdc_flush_fifo(GdcId::Graphic);
    const Lines lines = lines_of(mode);
    const bool display400 = bios_test_bits(work::kGraphicsFlags, work::kGraphicsFlags400LineDisplay);
    change_clock(lines == Lines::All, display400);

    const bool lower_half = lines == Lines::LowerHalf || lines == Lines::LowerHalfSamePage;
    const u16 start = lower_half ? kHalfLines * kGdcWordsPerLine : 0;
    const u8 access = bios_test_bits(work::kGraphicsMode, work::kGraphicsModeFastClock) ? kAreaWideAccess : 0;
    gdc_set_parameter_ram(GdcId::Graphic, 0, std::array{low_byte(start), high_byte(start), u8{0}, access});

    const bool doubled = display400 && lines != Lines::All;
    gdc_set_mode1(kMode1Lines200, doubled);
    const u8 lines_per_row = doubled ? 1 : 0;
    gdc_set_cursor_form(GdcId::Graphic, std::span(&lines_per_row, 1));

    if (lines != Lines::LowerHalfSamePage) {
        gdc_set_display_page((mode & kShowPage1) != 0 ? 1 : 0);
    }
    // The machine's BIOS shows monochrome graphics through the flip-flop of port 68h, as programs do. Putting
    // the request into the EGC's flip-flop of port 6Ah, past the port, would leave the port reading "EGC on"
    // while the EGC is off, so that the writes that turn it on are taken for repeats and dropped.
    gdc_set_mode1(kMode1Monochrome, (mode & kShowMonochrome) != 0);
    present_all_next_frame();
}

// Two entries to a byte, from 6 and 7 down to 0 and 1.
void bios_set_palette(FarPointer block) {
    unsigned entry = 8;
    for (const u8 colours : bios_load<DrawingBlock>(block).palette) {
        entry -= 2;
        gdc_set_digital_palette(entry, colours >> 4);
        gdc_set_digital_palette(entry + 1, colours & 0x0F);
    }
}

void bios_set_drawing_timing(u8 sync_mode) {
    if (bios_test_bits(work::kGraphicsFlags, work::kGraphicsFlagsExtended)) {
        return;
    }
    gdc_set_sync(GdcId::Graphic, std::span(&sync_mode, 1));
    bios_set_bits(work::kGraphicsMode, work::kGraphicsModeFlashDraw,
                  (sync_mode & kSyncDrawInRetraceOnly) == 0);
}

void bios_gdc_draw() {
    const DrawingBlock block = begin_drawing();
    const u16 pattern =
        make_word(gdcdraw_reverse_bits(block.pattern[1]), gdcdraw_reverse_bits(block.pattern[0]));
    switch (block.kind) {
        case kFigureKindLine:
            draw_figure(block, gdcdraw_line, line_figure(block), pattern, CursorAfter::SecondPoint);
            break;
        case kFigureKindCircle:
        case kFigureKindArc:
            draw_figure(block, gdcdraw_arc, arc_figure(block), pattern);
            break;
        default:
            draw_figure(block, gdcdraw_rectangle, rectangle_figure(block), pattern);
            break;
    }
    mem_write_linear_block(work::kDrawingPattern, std::span(block.pattern).first(sizeof pattern));
    gdc_set_parameter_ram(GdcId::Graphic, kGdcPatternOffset,
                          std::array{low_byte(pattern), high_byte(pattern)});
}

void bios_gdc_graphic_char() {
    const DrawingBlock block = begin_drawing();
    std::array<u8, 8> pattern{};
    std::ranges::transform(block.pattern, pattern.begin(), gdcdraw_reverse_bits);
    gdc_set_parameter_ram(GdcId::Graphic, kGdcPatternOffset, pattern);
    mem_write_linear_block(work::kDrawingPattern, block.pattern);
    draw_figure(block, gdcdraw_graphic_char, character_figure(block), std::span<const u8, 8>(pattern));
}

}  // namespace mge
