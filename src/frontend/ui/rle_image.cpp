// The decoders of the two run-length codings.

#include "frontend/ui/rle_image.h"

#include <algorithm>
#include <optional>

#include "frontend/ui/drawing.h"

namespace mge {

namespace {

// Both codings run through draw_runs, which walks the pixels row by row and asks a small lambda
// for the next run. The lambdas differ only in how they turn 4-bit values from the shared
// ValueReader into a length and an optional colour.
constexpr s32 kLastSinglePixel = 6;
constexpr s32 kColouredRunBias = 4;
constexpr s32 kLongRun = 8;

struct Run {
    s32 length;
    std::optional<Colour> colour;  // none: transparent
};

class ValueReader {
public:
    explicit ValueReader(std::span<const u8> data) : data_(data) {}

    [[nodiscard]] bool at_end() const { return position_ / 2 >= data_.size(); }

    s32 next() {
        // A run cut off by the end of the data reads zeros instead of going past the span.
        if (at_end()) {
            return 0;
        }
        const u8 pair = data_[position_ / 2];
        // The byte 0x5A gives 10 first, then 5.
        return position_++ % 2 == 0 ? pair & 0x0F : pair >> 4;
    }

private:
    std::span<const u8> data_;
    std::size_t position_ = 0;
};

template <typename ReadRun>
void draw_runs(UiSurface& surface, const RleImage& image, Point at, ReadRun read_run) {
    ValueReader values(image.data);
    const s32 pixel_count = image.width * image.height;
    for (s32 pixel = 0; pixel < pixel_count && !values.at_end();) {
        const Run run = read_run(values);
        // Runs may continue into the next row, but are cut at the picture's last pixel.
        for (const s32 end = std::min(pixel + run.length, pixel_count); pixel < end; ++pixel) {
            if (run.colour) {
                gfx_dot(surface, at + Point{pixel % image.width, pixel / image.width}, *run.colour);
            }
        }
    }
}

std::optional<Colour> coded_colour(s32 code) {
    // Code 0 and codes beyond the scheme become transparent; code 1 is the scheme's first colour.
    const bool in_scheme = code >= 1 && code <= std::ssize(kColourScheme);
    return in_scheme ? std::optional(static_cast<Colour>(code - 1)) : std::nullopt;
}

}  // namespace

void gfx_draw_image_rle(UiSurface& surface, const RleImage& image, Point at) {
    draw_runs(surface, image, at, [](ValueReader& values) {
        const s32 value = values.next();
        // The values 9, 2 give a run of 5 pixels in the scheme's second colour.
        return value <= kLastSinglePixel ? Run{1, coded_colour(value)}
                                         : Run{value - kColouredRunBias, coded_colour(values.next())};
    });
}

void gfx_draw_glyph_rle(UiSurface& surface, const RleImage& glyph, Point at, Colour ink) {
    // Flipped before each run, so the first comes out transparent. A run of length 0 lets a glyph
    // start with ink.
    bool inked = true;
    draw_runs(surface, glyph, at, [&](ValueReader& values) {
        inked = !inked;
        const s32 value = values.next();
        // The values 9, 3 give 1 * 16 + 3 = 19; the longest run is 127.
        const s32 length = value < kLongRun ? value : (value - kLongRun) << 4 | values.next();
        return Run{length, inked ? std::optional(ink) : std::nullopt};
    });
}

}  // namespace mge
