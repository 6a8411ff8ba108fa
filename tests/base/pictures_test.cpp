// BMP headers, the LZ format and the image scaler.

#include <gmock/gmock.h>

#include <array>

#include "base/bmp.h"
#include "base/image_scaler.h"
#include "base/lz.h"
#include "support/files.h"

namespace mge::test {
namespace {

// Rows are padded to four bytes, and the pixels start after 14 + 40 bytes and four for each
// palette colour: 33 pixels of 1 bit take 8 bytes, and 8-bit pixels start at 54 + 4 * 256 = 1078.
// A negative height has to come back with its sign, though the image size uses its magnitude.
TEST(BmpHeaders, AreWrittenWithPaddedRowsAndReadBack) {
    const struct {
        BmpInfo info;
        u32 stride;
        u32 pixel_offset;
    } cases[] = {{{33, 2, 1}, 8, 62}, {{5, -3, 4}, 4, 118}, {{2, 1, 8}, 4, 1078}, {{3, 7, 24}, 12, 54}};
    for (const auto& [info, stride, pixel_offset] : cases) {
        std::array<u8, kBmpInfoHeaderSize> header{};
        std::array<u8, kBmpFileHeaderSize> file{};
        const u32 image_size = stride * std::abs(info.height);
        EXPECT_EQ(bmp_write_info_header(header, info), image_size);
        EXPECT_EQ(load_le<u32>(&header[20]), image_size);
        EXPECT_EQ(bmp_write_file_header(file, header), pixel_offset + image_size);
        EXPECT_THAT(file, testing::ElementsAre('B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, pixel_offset & 0xFF,
                                               pixel_offset >> 8, 0, 0));
        EXPECT_THAT(bmp_read_info_header(header).value(),
                    testing::FieldsAre(info.width, info.height, info.bits_per_pixel));
    }
}

TEST(BmpHeaders, ThatAreEmptyOrCompressedAreRefused) {
    // Header size, width (twice), height, planes, compression.
    for (const auto& [offset, byte] : {std::pair{0, 12}, {4, 0}, {7, 0x80}, {8, 0}, {12, 2}, {16, 1}}) {
        std::array<u8, kBmpInfoHeaderSize> header{};
        bmp_write_info_header(header, {1, 1, 8});
        // One byte of an otherwise valid 1x1 header is changed, so a refusal can be put down to
        // it. Byte 7 is the top byte of the width, and 80h there makes it negative.
        header[offset] = byte;
        EXPECT_FALSE(bmp_read_info_header(header)) << offset;
    }
}

// A copy may read bytes it has just written, which is how one 7 grows into six. What cannot be
// copied stays zero, so the output keeps its announced size, while a blob too short to hold that
// size gives nothing.
TEST(Lz, CopiesOverlapAndEndWithTheOutputOrTheStream) {
    const std::pair<Bytes, Bytes> cases[] = {
        {{6, 0, 0, 4, 0x40, 7, 0x00, 0x04}, {7, 7, 7, 7, 7, 7}},
        {{5, 0, 0, 8, 0x20, 1, 2, 0x01, 0xFF}, {1, 2, 1, 2, 1}},
        {{10, 0, 0, 4, 0x00, 1, 2, 3, 4, 5, 6, 7, 8, 0x80, 0x00, 0x71}, {1, 2, 3, 4, 5, 6, 7, 8, 1, 2}},
        {{3, 0, 0, 4, 0x40, 7, 0x00, 0x11}, {7, 0, 0}},  // reaches back too far
        {{3, 0, 0, 4, 0x40, 7, 0x00}, {7, 0, 0}},        // cut short
        {{3, 0}, {}},
    };
    for (const auto& [blob, expected] : cases) {
        EXPECT_EQ(lz_unpack(blob), expected);
    }
    // The stream holds a single 7 and the rest stays zero. Without the third size byte, 0x10001
    // would shrink to 1.
    Bytes large(0x10001);
    large[0] = 7;
    EXPECT_EQ(lz_unpack(Bytes{1, 0, 1, 4, 0x00, 7}), large) << "the size has three bytes";
}

TEST(ImageScaler, AveragesOverAreasAndConvertsPixels) {
    struct Image {
        ImageSize size;
        s32 bits;
        Bytes pixels;
    };
    // Channels are averaged apart: blues 0 and 32 give 16, greens 4 and 12 give 8, and in 16 bits
    // both become 2. White in 16 bits averages to 248, 252, 248, whereas the 1x1 case from 16 to
    // 24 bits repeats the top bits below and turns red 31 into 255.
    const std::pair<Image, Image> cases[] = {
        {{{2, 2}, 8, {10, 20, 30, 100}}, {{1, 1}, 8, {40}}},
        {{{3, 1}, 8, {0, 255, 0}}, {{2, 1}, 8, {85, 84}}},  // the middle pixel is shared 86 to 85
        {{{1, 2}, 8, {0, 200}}, {{1, 3}, 8, {0, 100, 200}}},
        {{{2, 1}, 24, {0, 4, 255, 32, 12, 255}}, {{1, 1}, 24, {16, 8, 255}}},
        {{{2, 1}, 24, {0, 4, 255, 32, 12, 255}}, {{1, 1}, 16, {0x42, 0xF8}}},
        {{{2, 1}, 16, {0x1F, 0xF8, 0x01, 0xF8}}, {{1, 1}, 16, {0x10, 0xF8}}},
        {{{2, 1}, 16, {255, 255, 255, 255}}, {{1, 1}, 24, {248, 252, 248}}},
        {{{1, 1}, 16, {0x10, 0xFC}}, {{1, 1}, 24, {0x84, 0x82, 0xFF}}},
        {{{1, 1}, 24, {0x87, 0x83, 0xFF}}, {{1, 1}, 16, {0x10, 0xFC}}},
        {{{1, 1}, 32, {1, 2, 3, 4}}, {{1, 1}, 32, {0, 0, 0, 0}}},
    };
    for (const auto& [from, to] : cases) {
        Bytes scaled(to.pixels.size());
        ImageScaler scaler = imgscale_create(to.size, from.size).value();
        scaler.run(scaler, imgscale_kind(to.bits, from.bits), {scaled, to.size.width * to.bits / 8},
                   {from.pixels, from.size.width * from.bits / 8});
        EXPECT_EQ(scaled, to.pixels);
    }
    EXPECT_FALSE(imgscale_create({0, 1}, {1, 1}));
}

// Positions are counted in 256ths of a destination pixel in 32 bits: a longer side would wrap them, and leave
// half the picture unwritten or never end, and the widest would not fit in memory.
TEST(ImageScaler, RefusesSidesBeyondWhatItCanCount) {
    // 0x1000000 * 256 is 2^32 and wraps to 0, and one more line wraps to 256; 0xFFFFFF * 256 still
    // fits.
    EXPECT_FALSE(imgscale_create({1, 0x1000000}, {1, 2}));
    EXPECT_FALSE(imgscale_create({1, 0x1000001}, {1, 0xFFFFFF}));
    EXPECT_FALSE(imgscale_create({0x7FFFFFFF, 1}, {1, 1}));
    const ImageSize longest{1, 0xFFFFFF};
    ImageScaler scaler = imgscale_create(longest, {1, 2}).value();
    Bytes scaled(longest.height);
    // Neither source value is zero, so a zero in the output marks a line that was not written.
    const Bytes source{100, 200};
    scaler.run(scaler, ImageScaleKind::Bytes, {scaled, 1}, {source, 1});
    EXPECT_EQ(std::ranges::count(scaled, 0), 0) << "every line is written";
}

}  // namespace
}  // namespace mge::test
