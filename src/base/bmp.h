// The two headers of an uncompressed BMP file. The palette and the pixels are the caller's business.

#pragma once

#include <cstddef>
#include <optional>
#include <span>

#include "base/types.h"

namespace mge {

constexpr std::size_t kBmpFileHeaderSize = 14;
constexpr std::size_t kBmpInfoHeaderSize = 40;
constexpr std::size_t kBmpPaletteEntrySize = 4;  // Blue, green, red and an unused byte.

// Both are 32-bit little-endian fields: the first of the file header, the second of the info header.
constexpr std::size_t kBmpPixelOffsetField = 10;
constexpr std::size_t kBmpColoursUsedField = 32;

struct BmpInfo {
    s32 width = 0;
    s32 height = 0;  // Positive when the rows are stored bottom-up.
    s32 bits_per_pixel = 0;
};

using BmpInfoHeaderView = std::span<const u8, kBmpInfoHeaderSize>;

// Sizes in bytes. Rows are padded to whole 32-bit words.
u64 bmp_row_stride(BmpInfoHeaderView info_header);
u64 bmp_image_size(BmpInfoHeaderView info_header);

// Returns the size of the whole file.
u64 bmp_write_file_header(std::span<u8, kBmpFileHeaderSize> destination, BmpInfoHeaderView info_header);

// Returns the size of the pixel data.
u64 bmp_write_info_header(std::span<u8, kBmpInfoHeaderSize> destination, const BmpInfo& info);

// Accepts an uncompressed picture of one plane that is not empty, at any depth.
std::optional<BmpInfo> bmp_read_info_header(BmpInfoHeaderView info_header);

}  // namespace mge
