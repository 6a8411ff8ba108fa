// Scrolling and sprite code through the EGC under the real DOS: block moves in both directions by words
// and bytes, at odd addresses, raster operations with each source and pattern, the mask, plane protection
// and the reads; then the GRCG's compare and plain planes with the EGC off. The test works every dot out
// from the rules of the hardware, and DOS's console and disks must go on whether the program left the EGC
// on or off.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "core/memory/memory.h"
#include "core/settings/config.h"
#include "support/dos_console.h"
#include "support/fat12.h"
#include "support/rig.h"
#include "video/vram.h"

namespace mge::test {
namespace {

using testing::HasSubstr;

constexpr int kLine = 80;
constexpr u32 kPlaneBytes = 0x8000;
constexpr u16 kSeed = 1234;

// Both pages of the four planes, as the program should leave them.
struct Planes {
    std::array<std::array<std::array<u8, kPlaneBytes>, 4>, 2> bytes{};

    [[nodiscard]] int bit(int page, int plane, int x, int y) const {
        return bytes[page][plane][y * kLine + x / 8] >> (7 - x % 8) & 1;
    }
    void set(int page, int plane, int x, int y, int value) {
        u8& byte = bytes[page][plane][y * kLine + x / 8];
        const u8 dot = 0x80 >> (x % 8);
        byte = value != 0 ? byte | dot : byte & ~dot;
    }
    [[nodiscard]] int colour(int page, int x, int y) const {
        int c = 0;
        for (int plane = 0; plane < 4; ++plane) {
            c |= bit(page, plane, x, y) << plane;
        }
        return c;
    }
    [[nodiscard]] u16 word(int page, int plane, u32 offset) const {
        return static_cast<u16>(bytes[page][plane][offset] | bytes[page][plane][offset + 1] << 8);
    }
};

Planes noise() {
    Planes planes;
    u16 x = kSeed;
    for (auto& page : planes.bytes) {
        for (auto& plane : page) {
            for (u32 i = 0; i < kPlaneBytes; i += 2) {
                x = static_cast<u16>(x * 25173 + 13849);
                plane[i] = low_byte(x);
                plane[i + 1] = high_byte(x);
            }
        }
    }
    return planes;
}

// The CPU's data of the program, as a stream of dots from bit 7 of its first byte.
constexpr std::array<u16, 16> kCpuWords = {0xF00F, 0x1234, 0xA55A, 0x8001, 0x7FFE, 0xC3C3, 0xFFFF, 0x0000,
                                           0x5A5A, 0xE1E1, 0x1357, 0x9BDF, 0x2468, 0xACE0, 0x0F0F, 0x3C3C};
int cpu_dot(int i) {
    const u16 word = kCpuWords[i / 16];
    const int byte = (i / 8) % 2 == 0 ? low_byte(word) : high_byte(word);
    return byte >> (7 - i % 8) & 1;
}

// A word register's bit for a dot: the low byte belongs to even addresses, bit 7 to the leftmost dot.
int word_bit(u16 word, int x) {
    const int byte = (x / 8) % 2 == 0 ? low_byte(word) : high_byte(word);
    return byte >> (7 - x % 8) & 1;
}

enum class Pattern { None, Foreground, Background, Register };

// A move or a raster operation: each of `lines` lines of `length` dots at (dx, dy) becomes the raster
// operation of the source (VRAM at sx, sy before the operation, or the CPU's dots from the first),
// the destination and the pattern, where the mask has a bit and the plane is not protected.
struct Operation {
    int page;
    bool cpu;
    int sx, sy, dx, dy, length, lines;
    u8 code = 0xF0;
    Pattern pattern = Pattern::None;
    int colour = 0;
    u32 pattern_at = 0;  // the VRAM word of page 0 that the pattern register took
    u16 mask = 0xFFFF;
    int protect = 0;
};

// In the program's order.
const Operation kOperations[] = {
    {0, false, 37, 10, 203, 20, 150, 6},
    {0, false, 40, 40, 301, 50, 85, 5},
    {0, false, 95, 80, 100, 80, 200, 8},
    {0, false, 23, 100, 12, 100, 300, 6},
    {0, false, 500, 120, 418, 130, 61, 4},
    {0, false, 339, 150, 143, 160, 99, 3},
    {0, true, 0, 0, 70, 220, 200, 3, 0x96, Pattern::Foreground, 0xB},
    {0, false, 120, 230, 400, 240, 180, 4, 0x6C, Pattern::Register, 0, 31000, 0xF7EF, 0x4},
    {0, false, 10, 250, 330, 255, 123, 5, 0x9A, Pattern::Background, 0x5},
    {0, true, 0, 0, 320, 300, 160, 8, 0xAA, Pattern::Register, 0, 31002, 0x0FFF},
    {0, true, 0, 0, 133, 290, 45, 2, 0xB8, Pattern::Background, 0x6},
    {0, true, 0, 0, 219, 335, 120, 2},
    {1, false, 10, 200, 11, 210, 500, 2},
};

void apply(Planes& planes, const Operation& op) {
    const Planes before = planes;
    for (int line = 0; line < op.lines; ++line) {
        for (int i = 0; i < op.length; ++i) {
            const int x = op.dx + i;
            const int y = op.dy + line;
            if (word_bit(op.mask, x) == 0) {
                continue;
            }
            for (int plane = 0; plane < 4; ++plane) {
                if ((op.protect >> plane & 1) != 0) {
                    continue;
                }
                const int s = op.cpu ? cpu_dot(i) : before.bit(op.page, plane, op.sx + i, op.sy + line);
                const int d = before.bit(op.page, plane, x, y);
                int p = 0;
                switch (op.pattern) {
                    case Pattern::None:
                        break;
                    case Pattern::Foreground:
                    case Pattern::Background:
                        p = op.colour >> plane & 1;
                        break;
                    case Pattern::Register:
                        p = word_bit(before.word(0, plane, op.pattern_at), x);
                        break;
                }
                planes.set(op.page, plane, x, y, op.code >> (4 * s + 2 * d + p) & 1);
            }
        }
    }
}

// What the program should have drawn, and the reads it should have made, in its order.
struct Expected {
    Planes planes;
    std::vector<u16> reads;
};

Expected expected() {
    Expected e{noise(), {}};
    Planes& p = e.planes;
    for (int plane = 0; plane < 4; ++plane) {
        e.reads.push_back(p.bytes[0][plane][30001]);
        e.reads.push_back(p.word(0, plane, 30004));
    }
    e.reads.push_back(p.bytes[0][0][30007]);
    e.reads.push_back(p.word(0, 3, 30010));
    // Plane G from bit 5 of 30100, a word at a time after the first.
    const auto dots_from = [&](int plane, int first, int step, int count) {
        int value = 0;
        for (int j = 0; j < count; ++j) {
            const int dot = first + step * j;
            value |= p.bit(0, plane, dot % 640, dot / 640) << j;
        }
        return value;
    };
    for (int k = 0; k < 3; ++k) {
        const int first = 30100 * 8 + 5 + 16 * k;
        // Bit 7 of the low byte is the first dot.
        u16 word = 0;
        for (int j = 0; j < 16; ++j) {
            const int dot = first + j;
            word |= p.bit(0, 2, dot % 640, dot / 640) << (j < 8 ? 7 - j : 15 - (j - 8));
        }
        e.reads.push_back(word);
    }
    // Plane R down from bit 3 (from the right) of 30211, a byte at a time after the first: bit 0 is the
    // rightmost dot.
    for (int k = 0; k < 3; ++k) {
        e.reads.push_back(static_cast<u16>(dots_from(1, 30211 * 8 + 7 - 3 - 8 * k, -1, 8)));
    }

    for (const Operation& op : kOperations) {
        apply(p, op);
    }
    // The foreground colour 13 by bytes under mask 0FF0h.
    for (int y = 310; y < 313; ++y) {
        for (int x = 31 * 8; x < 42 * 8; ++x) {
            if (word_bit(0x0FF0, x) != 0) {
                for (int plane = 0; plane < 4; ++plane) {
                    p.set(0, plane, x, y, 0xD >> plane & 1);
                }
            }
        }
    }
    // The CPU's words in every plane but R, from the odd address 11, under mask FF3Ch.
    for (const auto& [y, value] : {std::pair{320, 0x5AC3}, {321, 0xE718}}) {
        for (int x = 11 * 8; x < 19 * 8; ++x) {
            const int bit = word_bit(static_cast<u16>(value << 8 | value >> 8), x);  // high byte at 11
            if (word_bit(0xFF3C, x) != 0) {
                for (const int plane : {0, 2, 3}) {
                    p.set(0, plane, x, y, bit);
                }
            }
        }
    }
    // The GRCG's compare with colour 5, all planes and then without plane E.
    const auto compare = [&](u32 offset, int planes_mask) {
        int value = 0;
        for (int j = 0; j < 8; ++j) {
            const int x = static_cast<int>(offset % kLine) * 8 + j;
            const int y = static_cast<int>(offset / kLine);
            value |= ((p.colour(0, x, y) ^ 5) & planes_mask) == 0 ? 0x80 >> j : 0;
        }
        return value;
    };
    e.reads.push_back(static_cast<u16>(compare(30300, 15)));
    e.reads.push_back(static_cast<u16>(compare(30302, 15) | compare(30303, 15) << 8));
    e.reads.push_back(static_cast<u16>(compare(30301, 7)));
    // Plain bytes and words.
    p.bytes[0][0][30400] = 0x12;
    p.bytes[0][1][30400] = 0x34;
    p.bytes[0][2][30400] = 0x56;
    p.bytes[0][3][30400] = 0x78;
    p.bytes[1][3][30404] = 0xFE;
    p.bytes[1][3][30405] = 0xCA;
    p.bytes[1][0][30402] = 0xEF;
    p.bytes[1][0][30403] = 0xBE;
    return e;
}

// The first byte of the planes in guest memory that differs from the expected ones.
std::string planes_mismatch(const Planes& want) {
    for (int page = 0; page < 2; ++page) {
        for (int plane = 0; plane < 4; ++plane) {
            const u32 start = vram_plane_start(page, plane);
            for (u32 offset = 0; offset < kPlaneBytes; ++offset) {
                const u8 have = guest_memory[start + offset];
                if (have != want.bytes[page][plane][offset]) {
                    char text[120];
                    std::snprintf(text, sizeof text,
                                  "page %d plane %d offset %u (x %u, y %u): %02X, not %02X", page, plane,
                                  offset, offset % kLine * 8, offset / kLine, have,
                                  want.bytes[page][plane][offset]);
                    return text;
                }
            }
        }
    }
    return {};
}

u16 rgb565(int red, int green, int blue) {
    return static_cast<u16>((17 * red >> 3) << 11 | (17 * green >> 2) << 5 | 17 * blue >> 3);
}

// The reads as the program printed them after its label, across the line it wrapped onto.
std::vector<u16> printed_reads() {
    const std::vector<std::string> lines = screen_lines();
    for (std::size_t row = 0; row < lines.size(); ++row) {
        const std::size_t at = lines[row].find("DRAWN R=");
        if (at == std::string::npos) {
            continue;
        }
        std::string text = lines[row].substr(at + 8);
        if (row + 1 < lines.size()) {
            text += lines[row + 1];
        }
        std::istringstream in(text);
        std::vector<u16> reads;
        unsigned value = 0;
        while (in >> std::hex >> value) {
            reads.push_back(static_cast<u16>(value));
        }
        return reads;
    }
    return {};
}

class DosBlit : public DosTest, public testing::WithParamInterface<bool> {};

TEST_P(DosBlit, EveryDotFollowsTheRulesAndDosGoesOn) {
    const bool leave_on = GetParam();
    Rig rig;
    machine_config.charger_level = 3;
    ASSERT_TRUE(boot_dos(rig, dos_floppy_with({{"dos_blit", "BLIT"}}))) << screen_text();
    type_line(rig, leave_on ? "BLIT ON" : "BLIT");
    const Expected want = expected();
    ASSERT_TRUE(rig.run_until([&] { return printed_reads().size() >= want.reads.size(); }, 8))
        << screen_text();
    rig.run_frames(3);

    EXPECT_EQ(planes_mismatch(want.planes), "");
    const std::vector<u16> reads = printed_reads();
    ASSERT_EQ(reads.size(), want.reads.size()) << screen_text();
    for (std::size_t i = 0; i < reads.size(); ++i) {
        EXPECT_EQ(reads[i], want.reads[i]) << "read " << i;
    }
    const Picture picture = rig.picture();
    int wrong = 0;
    std::string first_wrong;
    for (int y = 0; y < 400; ++y) {
        for (int x = 0; x < 640; ++x) {
            const int c = want.planes.colour(0, x, y);
            if (picture.at(x, y) != rgb565(7 * c & 15, c, 11 * c & 15) && wrong++ == 0) {
                first_wrong = std::to_string(x) + ", " + std::to_string(y);
            }
        }
    }
    EXPECT_EQ(wrong, 0) << "first at " << first_wrong;

    press(rig, {'X', false});
    ASSERT_TRUE(rig.run_until(at_prompt, 5)) << screen_text();
    EXPECT_THAT(answer_to(leave_on ? "BLIT ON" : "BLIT"), HasSubstr(leave_on ? "EGC ON" : "EGC OFF"));
    EXPECT_EQ(vram_access_mode, leave_on ? kVramEgc | kVramGrcg : 0u);

    EXPECT_THAT(run_command(rig, "DIR"), HasSubstr("BLIT"));
    run_command(rig, "ECHO hello > A:\\T.TXT");
    EXPECT_THAT(run_command(rig, "TYPE A:\\T.TXT"), HasSubstr("hello"));
    EXPECT_THAT(run_command(rig, "VER"), HasSubstr("FreeCom"));
    const std::optional<Bytes> file = fat12_root_file(read_file(rig.dir / kDosFloppy), "T.TXT");
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(std::string(file->begin(), file->end()), "hello \r\n");
    EXPECT_EQ(vram_access_mode, leave_on ? kVramEgc | kVramGrcg : 0u);
    EXPECT_EQ(planes_mismatch(want.planes), "") << "after DOS's commands";
}

INSTANTIATE_TEST_SUITE_P(EgcAtExit, DosBlit, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("LeftOn") : std::string("SwitchedOff");
                         });

}  // namespace
}  // namespace mge::test
