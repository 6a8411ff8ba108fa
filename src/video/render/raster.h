// How the beam runs down the screen, for the renderers: the display areas of a GDC, and the rows and lines
// that the text GDC and the CRT controller count between them.

#pragma once

#include <array>

#include "core/memory/memory.h"
#include "video/gdc/gdc.h"
#include "video/render/layers.h"
#include "video/vram.h"

namespace mge {

// Text attributes.
constexpr u8 kAttributeVisible = 0x01;  // clear: secret
constexpr u8 kAttributeBlink = 0x02;
constexpr u8 kAttributeReverse = 0x04;
constexpr u8 kAttributeUnderline = 0x08;
constexpr u8 kAttributeLineOrBlock = 0x10;  // a vertical line, or block graphics under kMode1BlockGraphics
constexpr unsigned kAttributeColourShift = 5;

constexpr u32 kCellsPerRow = 80;  // in 40 columns every second one is shown

inline u8 text_attribute(u32 cell) {
    return guest_memory[kTextAttributes + 2 * (cell & kTextCellMask)];
}

bool is_text_row_marked(u32 first_cell);

// A stretch of the screen that shows memory from one address on.
struct DisplayArea {
    u32 start;  // in words
    u32 lines;
};

constexpr u32 kDisplayAreaCount = 4;

DisplayArea display_area(const GdcUnit& unit, u32 number);

// The four dots of a nibble as four bytes of 0 or 1, the leftmost dot lowest.
constexpr std::array<u32, 16> kNibbleDots = [] {
    std::array<u32, 16> table{};
    for (u32 nibble = 0; nibble < table.size(); ++nibble) {
        for (u32 dot = 0; dot < 4; ++dot) {
            table[nibble] |= (nibble >> (3 - dot) & 1) << 8 * dot;
        }
    }
    return table;
}();

// The text screen line by line. The GDC decides when a row is fetched; the CRT controller counts the lines
// within a row by itself, and scrolls a region of rows smoothly by hiding its first lines.
class TextRaster {
public:
    TextRaster();

    // Calls `start_row(first_cell)` for each row fetched, and `draw_line(y)` for each layer line up to `end`.
    template <typename StartRow, typename DrawLine>
    void scan(u32 end, StartRow start_row, DrawLine draw_line) {
        for (u32 y = display_geometry.text_first; y < end;) {
            if (is_row_due()) {
                start_row(take_row());
            }
            if (begin_line()) {
                draw_line(y++);
                count_shown_line();
            }
            end_line();
        }
    }

    // Within the row. The glyph starts at 0; the lines above it are negative.
    [[nodiscard]] int line() const { return line_; }
    [[nodiscard]] bool is_last_line() const { return line_ + 1 == line_limit_; }

private:
    static constexpr int kNoScrollRegion = -1;

    bool is_row_due();
    u32 take_row();
    bool begin_line();
    void count_shown_line();
    void end_line();
    void enter_area(u32 number);
    void enter_scroll_region();

    // The GDC.
    u32 area_ = 0;
    u32 area_lines_ = 0;
    u32 row_address_ = 0;
    u32 row_lines_left_ = 0;
    u32 held_lines_ = 0;  // for which its count stands still
    bool new_area_ = false;

    // The CRT controller.
    int first_line_;
    int line_limit_;
    int line_;
    int rows_done_ = 0;
    int scroll_rows_ = kNoScrollRegion;  // left in the region
    u32 hidden_lines_ = 0;
};

}  // namespace mge
