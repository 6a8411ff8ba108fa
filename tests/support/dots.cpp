/*
 * Works out what a drawing should leave in graphics VRAM and compares it with what is there. The
 * planes of one page are folded into one colour for each dot; a test writes its expected dots into
 * that copy while the emulated hardware draws into VRAM. The checks then read VRAM again, so the
 * copy must be taken before the drawing starts. The other page is kept as raw bytes, since it only
 * has to stay the same.
 */
#include "support/dots.h"

#include <algorithm>
#include <random>

#include "video/gdc/gdc.h"
#include "video/render/layers.h"
#include "video/vram.h"

namespace mge::test {
namespace {

std::span<u8> plane_bytes(unsigned page, unsigned plane) {
    return guest_area(vram_plane_start(page, plane), kPlaneSize);
}

std::vector<u8> page_bytes(unsigned page) {
    std::vector<u8> bytes;
    for (unsigned plane = 0; plane < kPlaneCount; ++plane) {
        const std::span<u8> more = plane_bytes(page, plane);
        bytes.insert(bytes.end(), more.begin(), more.end());
    }
    return bytes;
}

// Plane n gives bit n of the colour, and bit 7 of a byte is its leftmost dot: 80h in plane 2 gives
// 4 to the first of eight dots.
std::vector<u8> page_colours(unsigned page) {
    std::vector<u8> colours(Dots::kCount);
    for (unsigned plane = 0; plane < kPlaneCount; ++plane) {
        u8* colour = colours.data();
        for (const u8 byte : plane_bytes(page, plane)) {
            for (int bit = 7; bit >= 0; --bit) {
                *colour++ |= (byte >> bit & 1) << plane;
            }
        }
    }
    return colours;
}

std::string place(int index) {
    return "(" + std::to_string(index % Dots::kWidth) + ", " + std::to_string(index / Dots::kWidth) + ")";
}

}  // namespace

Dots Dots::noise(unsigned page, u32 seed) {
    std::minstd_rand random(seed);
    for (unsigned plane = 0; plane < 2 * kPlaneCount; ++plane) {
        std::ranges::generate(plane_bytes(plane / kPlaneCount, plane % kPlaneCount),
                              [&random] { return high_byte(random()); });
    }
    return Dots(page);
}

// before_ is copied from colours_, which works because the class declares colours_ first.
Dots::Dots(unsigned page)
    : page_(page), colours_(page_colours(page)), before_(colours_), other_page_(page_bytes(1 - page)) {
    vram_dirty_map = {};
    gdc_flags.graphics &= ~page_mark(page);
}

u8& Dots::at(int x, int y) {
    const bool inside = x >= 0 && x < kWidth && y >= 0 && y * kWidth + x < kCount;
    return inside ? colours_[y * kWidth + x] : nowhere_;
}

std::string Dots::wrong_dot() const {
    const std::vector<u8> found = page_colours(page_);
    for (int i = 0; i < kCount; ++i) {
        if (found[i] != colours_[i]) {
            return place(i) + " is " + std::to_string(found[i]) + ", not " + std::to_string(colours_[i]);
        }
    }
    return page_bytes(1 - page_) == other_page_ ? "" : "the other page changed";
}

std::string Dots::difference() const {
    std::string fault = wrong_dot();
    for (int i = 0; i < kCount && fault.empty(); ++i) {
        // Reached only when VRAM matches, so colours_ is also what was drawn. One map byte covers
        // eight dots, and the page's mark must stand both there and in the graphics flags.
        if (colours_[i] != before_[i] &&
            (vram_dirty_map[i / 8] & gdc_flags.graphics & page_mark(page_)) == 0) {
            fault = place(i) + " changed without a mark";
        }
    }
    return fault;
}

}  // namespace mge::test
