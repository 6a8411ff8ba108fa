// Graphics VRAM as one colour for each dot: the form in which tests work out what a drawing must leave.

#pragma once

#include <string>
#include <vector>

#include "base/types.h"

namespace mge::test {

class Dots {
public:
    static constexpr int kWidth = 640;
    static constexpr int kCount = 0x8000 * 8;  // a whole plane, which ends in the middle of line 409

    // Fills both pages with noise and takes `page` as the reference.
    static Dots noise(unsigned page = 0, u32 seed = 1);
    // Takes the page as it stands, and forgets which bytes are marked as written.
    explicit Dots(unsigned page = 0);

    u8& operator[](int index) { return colours_.at(index); }
    // A dot beyond the plane can be written, to no effect.
    u8& at(int x, int y);

    // Empty when the page equals these dots and the other page is untouched; else describes the first fault.
    [[nodiscard]] std::string wrong_dot() const;
    // The same, and all that changed must be marked for the renderer: for when no frame has been drawn since.
    [[nodiscard]] std::string difference() const;

private:
    unsigned page_;
    std::vector<u8> colours_;
    std::vector<u8> before_;
    std::vector<u8> other_page_;
    u8 nowhere_ = 0;
};

}  // namespace mge::test
