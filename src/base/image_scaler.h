// Copies or resamples a rectangle of pixels, converting between the pixel formats on the way: 8 bits,
// RGB565 words, and 24 bits stored as blue, green, red. Resampling averages over areas, in integers.

#pragma once

#include <optional>
#include <span>
#include <vector>

#include "base/types.h"

namespace mge {

enum class ImageScaleKind { Bytes, Rgb565, Rgb24, Rgb24ToRgb565, Rgb565ToRgb24, Unsupported };

struct ImageSize {
    s32 width;
    s32 height;
    bool operator==(const ImageSize&) const = default;
};

// Rows of pixels, `pitch` bytes apart.
template <typename Byte>
struct PixelRows {
    std::span<Byte> bytes;
    s32 pitch;
};

struct ImageScaler {
    // Processes the whole rectangle; draws nothing for an unsupported kind.
    void (*run)(ImageScaler& scaler, ImageScaleKind kind, PixelRows<u8> destination,
                PixelRows<const u8> source);
    ImageSize destination;
    ImageSize source;

    // The resampler's alone.
    std::vector<u32> column_bounds;  // where each source column ends, in 1/256 of a destination pixel
    std::vector<u32> accumulators;   // three channels for each destination column
};

ImageScaleKind imgscale_kind(s32 destination_bits, s32 source_bits);

// The copier for equal sizes, otherwise the resampler; nothing when either picture is empty.
std::optional<ImageScaler> imgscale_create(ImageSize destination, ImageSize source);

}  // namespace mge
