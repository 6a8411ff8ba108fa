// The EGC through its ports and the graphics banks, compared with dots worked out one by one.

#include "video/egc/egc.h"

#include <gtest/gtest.h>

#include <random>

#include "core/settings/settings.h"
#include "support/dots.h"
#include "support/rig.h"
#include "support/video_ports.h"

namespace mge::test {
namespace {

// Copies `length` dots as a guest does, with accesses of `width` dots. The ends are dot numbers in the plane
// and lie `source_bit` and `destination_bit` dots into their first accesses.
struct Copy {
    int width;
    bool descending;
    int source_bit;
    int destination_bit;
    int length;

    [[nodiscard]] int step() const { return descending ? -1 : 1; }
    [[nodiscard]] int first_dot(int offset, int bit) const {
        return offset * 8 + (descending ? width - 1 - bit : bit);
    }

    void program() const {
        program_egc({.ope = 0x28F0,
                     .shift = u16(descending << 12 | destination_bit << 4 | source_bit),
                     .length = u16(length - 1)});
    }

    void run(int source, int destination, Dots& dots) const {
        // Source that lies later than its destination is read ahead, with writes that must do nothing.
        const int ahead = std::max(0, (source_bit - destination_bit + width - 1) / width);
        const int writes = (destination_bit + length + width - 1) / width;
        for (int i = 0; i < ahead + writes; ++i) {
            const u32 from = kPlaneB + source + step() * i * width / 8;
            const u32 to = kPlaneG + destination + step() * i * width / 8;
            width == 8 ? mem_write8(to, mem_read8(from)) : mem_write16(to, mem_read16(from));
        }
        for (int i = 0; i < length; ++i) {
            dots[first_dot(destination, ahead * width + destination_bit) + step() * i] =
                dots[first_dot(source, source_bit) + step() * i];
        }
    }
};

class Egc : public testing::Test {
protected:
    Egc() {
        machine_config.charger_level = 3;
        rig.power_on();
        map_plane_e();
        switch_egc_on();
    }

    Rig rig;
};

TEST_F(Egc, CopiesFromEveryBitToEveryBitInBothDirections) {
    for (const int width : {8, 16}) {
        for (const bool descending : {false, true}) {
            out_each(0xA6, {descending});
            for (const int length : {1, 5, 8, 16, 17, 43, 150}) {
                Dots dots = Dots::noise(descending);
                int place = 32;
                for (int bits = 0; bits < 16 * width; ++bits) {
                    const Copy copy = {width, descending, bits % 16, bits / 16, length};
                    copy.program();
                    for (int line = 0; line < 2; ++line, place += 28) {  // the shifter starts again by itself
                        copy.run(place, 0x4000 + place, dots);
                    }
                }
                ASSERT_EQ(dots.difference(), "") << width << " " << descending << " " << length;
            }
        }
    }
}

TEST_F(Egc, TheLongestTransferArrivesWhole) {
    for (const bool descending : {false, true}) {
        for (const auto& [source_bit, destination_bit] : {std::pair{15, 14}, {9, 9}, {1, 15}}) {
            Dots dots = Dots::noise();
            const Copy copy = {16, descending, source_bit, destination_bit, 4096};
            copy.program();
            copy.run(1000, 3000, dots);
            EXPECT_EQ(dots.difference(), "") << descending << " " << source_bit;
        }
    }
}

TEST_F(Egc, WordsAtOddAddressesAreTakenInTheOrderOfTheTransfer) {
    for (const bool descending : {false, true}) {
        Dots dots = Dots::noise();
        program_egc({.ope = 0x0CF0, .shift = u16(descending << 12 | 0x30), .length = 12});
        mem_write16(kPlaneB + 101, 0x0000);
        for (int i = 0; i < 13; ++i) {
            dots[descending ? 103 * 8 - 4 - i : 101 * 8 + 3 + i] = 0;
        }
        EXPECT_EQ(dots.difference(), "");

        // Read through the shifter, a word arrives moved by three dots.
        program_egc({.fgbg = 0x01FF, .shift = u16(descending << 12 | 0x30), .length = 100});
        store_le<u16>(&guest_memory[kPlaneR + 201], 0x8001);
        EXPECT_EQ(mem_read16(kPlaneB + 201), descending ? 0x000C : 0x3000);
    }
}

// The source is the shifter's output, fed from VRAM by the read or by the processor's word itself.
TEST_F(Egc, EveryRasterOperationFollowsItsTruthTable) {
    enum Pattern { Foreground, Background, LoadedOnWrite, LoadedOnRead, Register };
    for (const bool from_processor : {false, true}) {
        for (const Pattern kind : {Foreground, Background, LoadedOnWrite, LoadedOnRead, Register}) {
            Dots dots = Dots::noise();
            program_egc({.ope = 0x0100});
            mem_read16(kPlaneB + 0x7000);
            for (int code = 0; code < 256; ++code) {
                const int source = code * 2;
                const int destination = 0x1000 + code * 2;
                const int protected_planes = code % 3 == 0 ? 0x5 : 0;
                const u16 word = u16(0x35C9 * (code + 1));
                program_egc({.access = u16(protected_planes),
                             .fgbg = std::array<u16, 5>{0x4000, 0x2000, 0, 0, 0}[kind],
                             .ope = u16(0x0800 | code | std::array{0, 0, 0x200, 0x100, 0}[kind] |
                                        (from_processor ? 0x0400 : 0)),
                             .foreground = 0x9,
                             .mask = 0xFE7F,  // all but the first dot and the last
                             .background = 0x3});
                mem_write16(kPlaneB + destination, from_processor ? word : mem_read16(kPlaneB + source));
                for (int i = 1; i < 15; ++i) {
                    const int bit = (i / 8) * 8 + 7 - i % 8;
                    const int s = from_processor ? (word >> bit & 1) * 15 : dots[source * 8 + i];
                    const int d = dots[destination * 8 + i];
                    const int p = std::array<int, 5>{0x9, 0x3, d, s, dots[0x7000 * 8 + i]}[kind];
                    int result = 0;
                    for (int plane = 0; plane < 4; ++plane) {
                        const int term = (s >> plane & 1) * 4 + (d >> plane & 1) * 2 + (p >> plane & 1);
                        result |= (code >> term & 1) << plane;
                    }
                    dots[destination * 8 + i] = (d & protected_planes) | (result & ~protected_planes);
                }
            }
            EXPECT_EQ(dots.difference(), "") << from_processor << " " << kind;
        }
    }
}

TEST_F(Egc, AWriteBringsProcessorDataAColourOrTheShiftersOutput) {
    struct Case {
        EgcSetup setup;
        std::array<int, 8> colours;  // after writing F0h; -1 is unchanged
    };
    const Case cases[] = {
        {{.ope = 0x0000, .mask = 0x3C00}, {-1, -1, 15, 15, 0, 0, -1, -1}},
        {{.fgbg = 0x4000, .ope = 0x1000, .foreground = 5, .mask = 0x0FFF}, {-1, -1, -1, -1, 5, 5, 5, 5}},
        {{.fgbg = 0x2000, .ope = 0x1000, .background = 10}, {10, 10, 10, 10, 10, 10, 10, 10}},
        {{.ope = 0x1400, .shift = 0x0020, .length = 4}, {-1, -1, 15, 15, 15, 15, 0, -1}},
        {{.ope = 0x1400, .shift = 0x0090}, {-1, -1, -1, -1, -1, -1, -1, -1}},  // beyond a byte's reach
    };
    for (const Case& c : cases) {
        Dots dots = Dots::noise();
        program_egc(c.setup);
        mem_write8(kPlaneE + 1, 0xF0);
        for (int i = 0; i < 8; ++i) {
            dots[8 + i] = c.colours[i] < 0 ? dots[8 + i] : c.colours[i];
        }
        EXPECT_EQ(dots.difference(), "") << &c - cases;
    }
}

TEST_F(Egc, AReadGivesTheChosenPlaneOrTheAddressedOne) {
    for (unsigned plane = 0; plane < 4; ++plane) {
        store_le<u16>(&guest_memory[kPlanes[plane] + 6], 0x1020 * (plane + 1));
    }
    for (const auto& [ope, expected] : {std::pair{0x0000, 0x3060}, {0x0400, 0x3060}, {0x2000, 0x2040}}) {
        program_egc({.fgbg = 0x02FF, .ope = u16(ope)});
        EXPECT_EQ(mem_read16(kPlaneR + 6), expected);
        EXPECT_EQ(mem_read8(kPlaneR + 7), expected >> 8);
        EXPECT_EQ(egc.latch, (PlaneWords{0x1020, 0x2040, 0x3060, 0x4080}));
    }
}

TEST_F(Egc, RegistersTakeBytesButNotWhileLocked) {
    out_each(0x4A9, {0x12});
    out_each(0x4A3, {0x40});
    out_each(0x4A8, {0x34});
    EXPECT_EQ(egc.mask, 0x12FF) << "a selected colour locks the mask";
    out_each(0x6A, {0x07, 0x04});
    out_each(0x4A3, {0x00});
    EXPECT_EQ(egc.fgbg, 0x40FF) << "the EGC is off";
}

// With nine destination bits to pass over, three byte reads leave three bytes queued in each plane, and the
// word read behind them must not put one plane's bytes over the next one's.
TEST_F(Egc, AWordBehindQueuedBytesKeepsEachPlanesOwnBytes) {
    for (unsigned plane = 0; plane < 4; ++plane) {
        for (u32 i = 0; i < 8; ++i) {
            guest_memory[kPlanes[plane] + 0x100 + i] = static_cast<u8>(0x10 * (plane + 1) + i);
        }
    }
    program_egc({.ope = 0x28F0, .shift = 0x0090, .length = 0x0FFF});
    for (u32 i = 0; i < 3; ++i) {
        mem_read8(kPlaneB + 0x100 + i);
    }
    mem_read16(kPlaneB + 0x104);
    // The output's second byte is each plane's first source byte, one dot to the right.
    for (unsigned plane = 0; plane < 4; ++plane) {
        EXPECT_EQ(egc.output[plane] >> 8, (0x10 * (plane + 1)) >> 1) << "plane " << plane;
    }
}

// A rectangle as a display driver copies it: programmed once, then row by row, bottom up and right to left
// when the destination lies after the source, one word written for each word read, and one more word read
// first where the source starts later in its word than the destination. The shifter starts each row again
// by itself. `rop` combines the source, the destination and the foreground colour. Every access works on all
// four planes, whichever plane's address it is given.
struct Blit {
    int sx, sy, dx, dy, width, height;
    u8 rop;
    int colour;

    void run() const {
        const bool down = dy * 640 + dx > sy * 640 + sx;
        const int y = down ? height - 1 : 0;
        // The first dots in the order of the transfer, and their bits in their words.
        const int from = (sy + y) * 640 + sx + (down ? width - 1 : 0);
        const int to = (dy + y) * 640 + dx + (down ? width - 1 : 0);
        const auto bit = [down](int dot) { return down ? 15 - dot % 16 : dot % 16; };
        program_egc({.fgbg = 0x4000,
                     .ope = u16(0x2800 | rop),
                     .foreground = u16(colour),
                     .shift = u16(down << 12 | bit(to) << 4 | bit(from)),
                     .length = u16(width - 1)});
        const int ahead = bit(from) > bit(to) ? 1 : 0;
        const int writes = (bit(to) + width + 15) / 16;
        const int step = down ? -1 : 1;
        for (int row = 0; row < height; ++row) {
            const u32 source = kPlaneB + (from + step * row * 640) / 16 * 2;
            const u32 destination = kPlaneR + (to + step * row * 640) / 16 * 2;
            for (int i = 0; i < ahead + writes; ++i) {
                const u16 word = mem_read16(source + 2 * step * i);
                if (i >= ahead) {
                    mem_write16(destination + 2 * step * (i - ahead), word);
                }
            }
        }
    }

    // What the destination must become, from the dots as they were before.
    void apply(Dots& dots) const {
        std::vector<u8> source;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                source.push_back(dots.at(sx + x, sy + y));
            }
        }
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const int s = source[y * width + x];
                u8& d = dots.at(dx + x, dy + y);
                int result = 0;
                for (int plane = 0; plane < 4; ++plane) {
                    const int term = (s >> plane & 1) * 4 + (d >> plane & 1) * 2 + (colour >> plane & 1);
                    result |= (rop >> term & 1) << plane;
                }
                d = u8(result);
            }
        }
    }
};

// Scrolls and drags as a windowing system does: the areas overlap, on the same rows or one row apart.
TEST_F(Egc, OverlappingBlitsWithEveryShiftAndRasterOperation) {
    Dots dots = Dots::noise();
    for (const u8 rop : {0xF0, 0x66, 0x88, 0xEE, 0xB8, 0x96, 0x5A}) {
        for (const int width : {1, 9, 16, 37}) {
            for (int bits = 0; bits < 256; ++bits) {
                const int s = bits % 16;
                const int d = bits / 16;
                for (const int rows_apart : {-1, 0, 1}) {
                    for (const int words_apart : {-1, 0, 1}) {
                        const int sx = 96 + s;
                        const int dx = 96 + d + 16 * words_apart;
                        const Blit blit = {sx, 40, dx, 40 + rows_apart, width, 3, rop, bits % 15 + 1};
                        blit.run();
                        blit.apply(dots);
                    }
                }
            }
            ASSERT_EQ(dots.difference(), "") << int(rop) << " " << width;
        }
    }
}

// Text as a display driver draws it: each row of a glyph is written as processor data, moved to the dot where
// the glyph starts, and the foreground colour goes where its bits are set and the mask lets it through.
TEST_F(Egc, GlyphsTakeTheForegroundColourThroughTheMask) {
    Dots dots = Dots::noise();
    std::minstd_rand random(7);
    for (const int width : {8, 16}) {
        for (const int glyph_width : {1, 6, 8, 12, 16, 24}) {
            for (int bit = 0; bit < width; ++bit) {
                const int colour = (bit + glyph_width) % 16;
                const u16 mask = u16(random());
                program_egc({.fgbg = 0x4000,
                             .ope = 0x0CAC,  // where the source is set the pattern, else the destination
                             .foreground = u16(colour),
                             .mask = mask,
                             .shift = u16(bit << 4),
                             .length = u16(glyph_width - 1)});
                const int y = 20 + bit + 16 * glyph_width / 8;
                const int x = width == 8 ? 248 : 320;  // bytes from an odd address, words from an even one
                const u32 glyph = random() & ~(~0U >> glyph_width);  // its dots from bit 31 down
                const int writes = (bit + glyph_width + width - 1) / width;
                for (int i = 0; i < writes; ++i) {
                    const u32 offset = kPlaneB + (y * 640 + x) / 8 + i * width / 8;
                    const u32 part = i * width < 32 ? glyph << (i * width) : 0;
                    width == 8 ? mem_write8(offset, u8(part >> 24))
                               : mem_write16(offset, u16(part >> 24 | (part >> 8 & 0xFF00)));
                }
                for (int i = 0; i < glyph_width; ++i) {
                    const int dot = x + bit + i;
                    const int in_word = dot % 16;
                    const bool let_through = (mask >> ((in_word / 8) * 8 + 7 - in_word % 8) & 1) != 0;
                    if ((glyph >> (31 - i) & 1) != 0 && let_through) {
                        dots.at(dot, y) = u8(colour);
                    }
                }
            }
            ASSERT_EQ(dots.difference(), "") << width << " " << glyph_width;
        }
    }
}

TEST_F(Egc, MixedBytesAndWordsCannotRunTheShifterOutOfItsBuffer) {
    for (const u16 shift : {0x1099, 0x0099, 0x10F0, 0x00F0, 0x108F}) {
        for (const int bytes_in_a_row : {1, 2, 700}) {
            program_egc({.ope = 0x0CF0, .shift = shift, .length = 0x0FFF});
            for (int i = 1; i < 3000; ++i) {
                i % (bytes_in_a_row + 1) == 0 ? mem_write16(kPlaneB, 0xFFFF) : mem_write8(kPlaneB, 0xFF);
                ASSERT_TRUE(is_loadable(egc));
                ASSERT_EQ(egc.reserved, decltype(egc.reserved){});
            }
        }
    }
}

}  // namespace
}  // namespace mge::test
