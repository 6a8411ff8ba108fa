// The 4-bit BMP reader, and the copy of its pixels onto a lent screen.

#include "frontend/host/bmp4.h"

#include <algorithm>
#include <cstdlib>

#include "base/bmp.h"

namespace mge {

std::optional<Bmp4Image> bmp4_parse(std::span<const u8> file) {
    constexpr std::size_t kPaletteStart = kBmpFileHeaderSize + kBmpInfoHeaderSize;
    // The size is tested first, so the signature and the header fields below can be read without
    // leaving the file.
    if (file.size() < kPaletteStart || file[0] != 'B' || file[1] != 'M') {
        return std::nullopt;
    }
    const auto header = file.subspan<kBmpFileHeaderSize, kBmpInfoHeaderSize>();
    const auto info = bmp_read_info_header(header);
    if (!info || info->bits_per_pixel != 4) {
        return std::nullopt;
    }

    Bmp4Image image{};
    const u64 pixel_start = load_le<u32>(&file[kBmpPixelOffsetField]);
    const u64 colours = std::min<u64>(load_le<u32>(&header[kBmpColoursUsedField]), image.palette.size());
    // Both sums are made in 64 bits: a 32-bit pixel offset near the top of its range cannot wrap
    // round and pass as small.
    if (kPaletteStart + colours * kBmpPaletteEntrySize > file.size() ||
        pixel_start + bmp_image_size(header) > file.size()) {
        return std::nullopt;
    }
    for (u64 i = 0; i < colours; ++i) {
        image.palette[i] = hostscr_to_rgb565(load_le<u32>(&file[kPaletteStart + i * kBmpPaletteEntrySize]));
    }

    const auto stride = static_cast<std::ptrdiff_t>(bmp_row_stride(header));
    const bool bottom_up = info->height > 0;
    image.width = info->width;
    image.height = std::abs(info->height);
    // With a height of 3 and a stride of 8, a bottom-up file has its top row 16 bytes behind
    // pixel_start and a row_step of -8.
    image.top_row = &file[pixel_start + (bottom_up ? stride * (image.height - 1) : 0)];
    image.row_step = bottom_up ? -stride : stride;
    return image;
}

void bmp4_blit(const ScreenLock& target, const Bmp4Image& image, Alignment alignment) {
    // This test also keeps left and top from going negative, so no pixel is stored outside the
    // target.
    if (image.width > target.width || image.height > target.height) {
        return;
    }
    const bool centred = alignment == Alignment::Centred;
    const s32 left = centred ? (target.width - image.width) / 2 : 0;
    const s32 top = centred ? (target.height - image.height) / 2 : 0;
    for (s32 y = 0; y < image.height; ++y) {
        const u8* row = image.top_row + image.row_step * y;
        for (s32 x = 0; x < image.width; ++x) {
            // The high half of a byte is the left pixel: 0x3A gives index 3, then 10. No index
            // exceeds 15, the palette's last entry.
            const u8 index = x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2] & 0x0F;
            store_le<u16>(pixel_at(target, left + x, top + y), image.palette[index]);
        }
    }
}

}  // namespace mge
