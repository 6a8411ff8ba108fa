// Reading and writing the headers of a BMP file.

#include "base/bmp.h"

#include <algorithm>
#include <cstdlib>

namespace mge {

namespace {

// The info header as it lies in the file.
struct InfoHeader {
    // The defaults describe an uncompressed picture of one plane, so a writer sets only the size,
    // the depth and the colours.
    u32 header_size = kBmpInfoHeaderSize;
    s32 width = 0;
    s32 height = 0;
    u16 planes = 1;
    u16 bit_count = 0;
    u32 compression = 0;
    u32 image_size = 0;
    s32 horizontal_resolution = 0;
    s32 vertical_resolution = 0;
    u32 colours_used = 0;
    u32 colours_important = 0;
};
// The struct is copied to and from the file as raw bytes, so padding or a moved field would
// corrupt every header.
static_assert(sizeof(InfoHeader) == kBmpInfoHeaderSize);
static_assert(offsetof(InfoHeader, colours_used) == kBmpColoursUsedField);

InfoHeader fields_of(BmpInfoHeaderView bytes) {
    InfoHeader header;
    // Copied rather than cast, because the bytes may lie at any alignment.
    std::ranges::copy(bytes, bytes_of(header).begin());
    return header;
}

// Deeper pictures hold their colours in the pixels.
u32 palette_capacity(u16 bit_count) {
    // 16 colours at 4 bits and 256 at 8; none at 24, where a shift would also give a senseless
    // count.
    return bit_count <= 8 ? 1U << bit_count : 0;
}

}  // namespace

u64 bmp_row_stride(BmpInfoHeaderView info_header) {
    const InfoHeader header = fields_of(info_header);
    // Widened before the multiplication, which could overflow 32 bits. A negative width counts as
    // 0.
    const u64 bits = static_cast<u64>(std::max(header.width, 0)) * header.bit_count;
    // Rounds up to whole 32-bit words: 3 pixels of 24 bits are 72 bits, so 3 words or 12 bytes.
    return (bits + 31) / 32 * 4;
}

u64 bmp_image_size(BmpInfoHeaderView info_header) {
    // The height is negative when rows are stored top-down. It is widened first because the lowest
    // s32 has no positive counterpart.
    return bmp_row_stride(info_header) * std::abs(s64{fields_of(info_header).height});
}

u64 bmp_write_file_header(std::span<u8, kBmpFileHeaderSize> destination, BmpInfoHeaderView info_header) {
    const InfoHeader header = fields_of(info_header);
    // A count above what the depth can address is cut down: 1000 colours at 8 bits become 256, and
    // the pixels start at 14 + 40 + 1024 = 1078.
    const u32 colours = std::min(header.colours_used, palette_capacity(header.bit_count));
    const u32 pixel_offset = kBmpFileHeaderSize + kBmpInfoHeaderSize + colours * kBmpPaletteEntrySize;
    std::ranges::fill(destination, 0);  // the file size too: no reader needs it
    destination[0] = 'B';
    destination[1] = 'M';
    store_le<u32>(&destination[kBmpPixelOffsetField], pixel_offset);
    return pixel_offset + bmp_image_size(info_header);
}

u64 bmp_write_info_header(std::span<u8, kBmpInfoHeaderSize> destination, const BmpInfo& info) {
    InfoHeader header{.width = info.width, .height = info.height};
    header.bit_count = static_cast<u16>(info.bits_per_pixel);
    header.colours_used = header.colours_important = palette_capacity(header.bit_count);
    std::ranges::copy(bytes_of(header), destination.begin());

    // The size is worked out from the bytes just written, so the copy must come first. The field
    // keeps the low 32 bits, the return value all of them.
    const u64 size = bmp_image_size(destination);
    store_le<u32>(&destination[offsetof(InfoHeader, image_size)], static_cast<u32>(size));
    return size;
}

std::optional<BmpInfo> bmp_read_info_header(BmpInfoHeaderView info_header) {
    const InfoHeader header = fields_of(info_header);
    // A negative height passes and is handed on with its sign, so callers must be ready for
    // top-down rows.
    if (header.header_size != kBmpInfoHeaderSize || header.planes != 1 || header.compression != 0 ||
        header.width <= 0 || header.height == 0) {
        return std::nullopt;
    }
    return BmpInfo{header.width, header.height, header.bit_count};
}

}  // namespace mge
