// The copier and the resampler, each written once over the pixel formats.

#include "base/image_scaler.h"

#include <algorithm>
#include <array>

namespace mge {

namespace {

constexpr u32 kPixelSteps = 256;  // positions are counted in these parts of a destination pixel
constexpr std::size_t kChannelCount = 3;
// Positions on an axis are counted in 32 bits, so that a length may not exceed this.
constexpr s32 kMaxLength = 0xFFFFFF;

// Blue, green and red, each in the range of its own format.
using Channels = std::array<u32, kChannelCount>;

// A single channel; the other two stay zero through the shared loops.
struct ByteFormat {
    static constexpr std::size_t kSize = 1;
    static constexpr Channels kBits{8, 8, 8};
    static Channels read(const u8* pixel) { return {pixel[0], 0, 0}; }
    static void write(u8* pixel, const Channels& value) { pixel[0] = value[0]; }
};

struct Rgb565Format {
    static constexpr std::size_t kSize = 2;
    static constexpr Channels kBits{5, 6, 5};
    static Channels read(const u8* pixel) {
        const u32 word = load_le<u16>(pixel);
        return {word & 0x1F, word >> 5 & 0x3F, word >> 11};
    }
    static void write(u8* pixel, const Channels& value) {
        store_le<u16>(pixel, value[2] << 11 | value[1] << 5 | value[0]);
    }
};

struct Rgb24Format {
    static constexpr std::size_t kSize = 3;
    static constexpr Channels kBits{8, 8, 8};
    static Channels read(const u8* pixel) { return {pixel[0], pixel[1], pixel[2]}; }
    static void write(u8* pixel, const Channels& value) { std::ranges::copy(value, pixel); }
};

// Calls `action` with the destination's and the source's format.
template <typename Action>
void with_formats(ImageScaleKind kind, Action action) {
    // The format objects are empty and carry only their types, from which the callers' lambdas
    // deduce To and From. Each pair thus gets its own pixel loop, with no test of the format
    // inside it.
    switch (kind) {
        case ImageScaleKind::Bytes:
            return action(ByteFormat{}, ByteFormat{});
        case ImageScaleKind::Rgb565:
            return action(Rgb565Format{}, Rgb565Format{});
        case ImageScaleKind::Rgb24:
            return action(Rgb24Format{}, Rgb24Format{});
        case ImageScaleKind::Rgb24ToRgb565:
            return action(Rgb565Format{}, Rgb24Format{});
        case ImageScaleKind::Rgb565ToRgb24:
            return action(Rgb24Format{}, Rgb565Format{});
        case ImageScaleKind::Unsupported:
            return;
    }
}

// The pitch may be larger than a row's pixels need; the bytes in between are not touched.
template <typename Format, typename Byte>
Byte* pixel_at(PixelRows<Byte> rows, std::size_t x, std::size_t y) {
    return &rows.bytes[y * rows.pitch + x * Format::kSize];
}

// A channel that grows repeats its high bits below, so that white stays white.
constexpr u32 convert_channel(u32 value, u32 from_bits, u32 to_bits) {
    // Doubles the bits, then keeps the top `to_bits`, which may be at most twice `from_bits`. From
    // 5 to 8 bits, 31 becomes 1023 and then 255, and 16 becomes 528 and then 132. Equal widths
    // return the value unchanged.
    return (value << from_bits | value) >> (2 * from_bits - to_bits);
}

// The source size serves for both sides, because imgscale_create picks this function only when the
// sizes are equal.
void imgscale_copy_lines(ImageScaler& scaler, ImageScaleKind kind, PixelRows<u8> destination,
                         PixelRows<const u8> source) {
    with_formats(kind, [&]<typename To, typename From>(To, From) {
        for (s32 y = 0; y < scaler.source.height; ++y) {
            for (s32 x = 0; x < scaler.source.width; ++x) {
                Channels value = From::read(pixel_at<From>(source, x, y));
                for (std::size_t c = 0; c < kChannelCount; ++c) {
                    value[c] = convert_channel(value[c], From::kBits[c], To::kBits[c]);
                }
                To::write(pixel_at<To>(destination, x, y), value);
            }
        }
    });
}

// Where source pixel `index` ends on the destination's axis.
u32 bound_of(s32 index, s32 destination_length, s32 source_length) {
    // The product needs 64 bits. Rounding down moves the inner bounds slightly, but the last one
    // is exactly the destination length times 256, so no pixel is left short. Three source pixels
    // on two destination pixels end at 170, 341 and 512.
    return static_cast<u32>(s64{index + 1} * kPixelSteps * destination_length / source_length);
}

// Advances `position` to `bound`, telling `share` how much of the way lies in which destination pixel.
template <typename Share>
void advance_to(u32& position, u32 bound, Share share) {
    // With the bounds 170, 341 and 512, the second step gives 86 parts to pixel 0 and 85 to pixel
    // 1, and the third gives 171 to pixel 1: both reach 256. When a strong reduction makes two
    // bounds equal, `share` is not called.
    while (position < bound) {
        const u32 pixel = position / kPixelSteps;
        const u32 weight = std::min(bound, (pixel + 1) * kPixelSteps) - position;
        // Must precede the call: imgscale_resample_lines looks at `position` inside `share` to see
        // whether a line is complete.
        position += weight;
        share(pixel, weight);
    }
}

// Adds one source row to the destination line being built. The columns are walked anew for each
// call, so a row that spans several lines is read again for each of them.
template <typename From>
void accumulate_row(ImageScaler& scaler, const u8* row, u32 row_weight) {
    u32 position = 0;
    for (const u32 bound : scaler.column_bounds) {
        const Channels value = From::read(row);
        row += From::kSize;
        advance_to(position, bound, [&](u32 column, u32 weight) {
            for (std::size_t c = 0; c < kChannelCount; ++c) {
                // Cannot overflow: the weights of a pixel reach 256 x 256, and 65536 x 255 is
                // 16711680.
                scaler.accumulators[column * kChannelCount + c] += weight * row_weight * value[c];
            }
        });
    }
}

// The weights of a pixel sum to 65536, so an accumulator is the channel's mean with 16 bits of fraction.
template <typename To, typename From>
void store_row(ImageScaler& scaler, u8* row) {
    for (s32 x = 0; x < scaler.destination.width; ++x) {
        Channels value;
        for (std::size_t c = 0; c < kChannelCount; ++c) {
            // One shift drops the fraction and changes the channel's width, without rounding. From
            // 24 bits to RGB565 it is 19 for blue, so a mean of 200 becomes 25.
            value[c] = scaler.accumulators[x * kChannelCount + c] >> (16 + From::kBits[c] - To::kBits[c]);
        }
        To::write(row + x * To::kSize, value);
    }
    // The next line adds to these sums, so they must start from zero again. This also leaves the
    // scaler ready for another run.
    std::ranges::fill(scaler.accumulators, 0);
}

void imgscale_resample_lines(ImageScaler& scaler, ImageScaleKind kind, PixelRows<u8> destination,
                             PixelRows<const u8> source) {
    with_formats(kind, [&]<typename To, typename From>(To, From) {
        u32 position = 0;
        for (s32 y = 0; y < scaler.source.height; ++y) {
            const u32 bound = bound_of(y, scaler.destination.height, scaler.source.height);
            advance_to(position, bound, [&](u32 line, u32 weight) {
                accumulate_row<From>(scaler, pixel_at<From>(source, 0, y), weight);
                if (position % kPixelSteps == 0) {
                    store_row<To, From>(scaler, pixel_at<To>(destination, 0, line));
                }
            });
        }
    });
}

ImageScaler imgscale_create_copier(ImageSize size) {
    // The copier uses neither bounds nor accumulators, so both stay empty.
    return {imgscale_copy_lines, size, size, {}, {}};
}

ImageScaler imgscale_create_resampler(ImageSize destination, ImageSize source) {
    ImageScaler scaler{imgscale_resample_lines, destination, source, {}, {}};
    // The column bounds are the same for every row, so they are worked out once here.
    for (s32 x = 0; x < source.width; ++x) {
        scaler.column_bounds.push_back(bound_of(x, destination.width, source.width));
    }
    // The new elements are zero, which the first line relies on.
    scaler.accumulators.resize(destination.width * kChannelCount);
    return scaler;
}

}  // namespace

ImageScaleKind imgscale_kind(s32 destination_bits, s32 source_bits) {
    struct Pair {
        s32 destination_bits;
        s32 source_bits;
        ImageScaleKind kind;
    };
    // The destination's depth comes first, while the names of the kinds put the source first.
    constexpr Pair kPairs[] = {
        {8, 8, ImageScaleKind::Bytes},           {16, 16, ImageScaleKind::Rgb565},
        {24, 24, ImageScaleKind::Rgb24},         {16, 24, ImageScaleKind::Rgb24ToRgb565},
        {24, 16, ImageScaleKind::Rgb565ToRgb24},
    };
    for (const Pair& pair : kPairs) {
        if (pair.destination_bits == destination_bits && pair.source_bits == source_bits) {
            return pair.kind;
        }
    }
    return ImageScaleKind::Unsupported;
}

std::optional<ImageScaler> imgscale_create(ImageSize destination, ImageSize source) {
    // Must come before the resampler is made: bound_of divides by the source length, and its
    // result has to fit in 32 bits. At the longest length the last bound is FFFFFF00h.
    if (std::min({destination.width, destination.height, source.width, source.height}) <= 0 ||
        std::max({destination.width, destination.height, source.width, source.height}) > kMaxLength) {
        return std::nullopt;
    }
    return destination == source ? imgscale_create_copier(source)
                                 : imgscale_create_resampler(destination, source);
}

}  // namespace mge
