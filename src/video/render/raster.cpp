// The counters of the text raster.

#include "video/render/raster.h"

#include <utility>

#include "video/crtc.h"

namespace mge {

namespace {

constexpr int kCrtcModulus = 32;  // its registers are five bits wide, and PL and SUR are signed

}  // namespace

bool is_text_row_marked(u32 first_cell) {
    u8 marks = 0;
    for (u32 i = 0; i < kCellsPerRow; ++i) {
        marks |= text_dirty_map[(first_cell + i) & kTextCellMask];
    }
    return marks != 0;
}

DisplayArea display_area(const GdcUnit& unit, u32 number) {
    constexpr u32 kMaxLines = 1024;
    const u8* fields = &unit.pram[4 * number];
    const u32 lines = (load_le<u16>(fields + 2) >> 4) % kMaxLines;
    return {load_le<u16>(fields), lines != 0 ? lines : kMaxLines};
}

TextRaster::TextRaster()
    : first_line_(crtc.pl < kCrtcModulus / 2 ? crtc.pl : crtc.pl - kCrtcModulus),
      line_limit_(crtc.bl + 1 - std::max(first_line_, 0)),
      line_(first_line_) {
    if (line_limit_ <= 0) {
        line_limit_ += kCrtcModulus;
    }
    if (crtc.sur == 0) {
        enter_scroll_region();
    }
    enter_area(0);
}

void TextRaster::enter_area(u32 number) {
    const DisplayArea area = display_area(gdc.text, number);
    area_ = number;
    area_lines_ = area.lines;
    row_address_ = area.start & kTextCellMask;
    new_area_ = true;
}

void TextRaster::enter_scroll_region() {
    hidden_lines_ = crtc.ssl;
    scroll_rows_ = crtc.sdr + 1;
}

// A new area is fetched at once, even in the middle of a row.
bool TextRaster::is_row_due() {
    bool due = std::exchange(new_area_, false);
    if (held_lines_ > 0) {
        --held_lines_;
    } else if (row_lines_left_ > 0) {
        --row_lines_left_;
    } else {
        row_lines_left_ = gdc.text.row_lines_less_one();
        due = true;
    }
    return due;
}

u32 TextRaster::take_row() {
    return std::exchange(row_address_, (row_address_ + (gdc.text.pitch & 0xFE)) & kTextCellMask);
}

// False for a line that the scroll hides.
bool TextRaster::begin_line() {
    // The region ends with as many lines of one more row as were hidden at its top.
    if (scroll_rows_ == 0 && line_ >= first_line_ + crtc.ssl) {
        line_ = first_line_;
        scroll_rows_ = kNoScrollRegion;
        held_lines_ = crtc.ssl;
    }
    if (hidden_lines_ > 0) {
        --hidden_lines_;
        return false;
    }
    return true;
}

void TextRaster::count_shown_line() {
    if (--area_lines_ == 0) {
        enter_area((area_ + 1) % kDisplayAreaCount);
    }
}

void TextRaster::end_line() {
    ++line_;
    if (scroll_rows_ == 0 || line_ < line_limit_) {
        return;
    }
    line_ = first_line_;
    if (scroll_rows_ != kNoScrollRegion) {
        --scroll_rows_;
    }
    if (++rows_done_ == kCrtcModulus - crtc.sur && crtc.sur != 0) {
        enter_scroll_region();
    }
}

}  // namespace mge
