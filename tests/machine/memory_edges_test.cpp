// The memory map at the edges of its regions, as every way into it sees them: a word that straddles two
// regions lands, byte by byte, where each region puts its own, and reads back the same, whether the
// accessors, the processor's operands from code in conventional memory or elsewhere, its string runs or the
// BIOS block move make the access.

#include <gmock/gmock.h>

#include <functional>
#include <string>
#include <vector>

#include "core/cpu/cpu.h"
#include "core/iobus/iobus.h"
#include "core/memory/memory.h"
#include "core/settings/settings.h"
#include "sound/boards/sound_board.h"
#include "support/bare_cpu.h"
#include "support/rig.h"
#include "video/font/cg_window.h"
#include "video/font/font_rom.h"
#include "video/render/layers.h"
#include "video/vram.h"

namespace mge::test {
namespace {

constexpr u16 kWritten = 0xA55A;
constexpr u8 kOldLow = 0x11;
constexpr u8 kOldHigh = 0x22;

// The glyph that the character generator's window shows, in a user row so that its odd bytes take writes.
constexpr u32 kEvenGlyph = 0x1000;
constexpr u32 kOddGlyph = 0x2000;
constexpr u32 kGlyphLines = 16;

constexpr u32 kScratch = 0x20000;  // a word for the string runs to copy, and the block move's table
constexpr u32 kMoveTable = 0x20100;
constexpr u32 kOperandOffset = 0x10;  // SI and DI: the bases stand this far below the edge

struct Edge {
    const char* where;
    u32 address;  // of the word's low byte
    bool line20_on;
    bool sixteen_colours;
    u16 read_back;  // after kWritten went over kOldLow and kOldHigh
};

// clang-format off
const Edge kEdges[] = {
    {"main memory into text codes",          0x09FFFF, false, false, kWritten},
    {"text codes into attributes",           0x0A1FFF, false, false, kWritten},
    {"odd attribute into the glyph window",  0x0A3FFF, false, false, 0x2211},  // the window's even byte is the glyph's
    {"glyph window into the rest",           0x0A4FFF, false, false, 0x225A},  // an odd byte of a user glyph is stored
    {"rest of the text bank into plane B",   0x0A7FFF, false, false, 0xA511},
    {"plane B into plane R",                 0x0AFFFF, false, false, kWritten},
    {"plane R into plane G",                 0x0B7FFF, false, false, kWritten},
    {"plane G into window 0",                0x0BFFFF, false, false, kWritten},
    {"window 0 into window 1",               0x0C3FFF, false, false, kWritten},
    {"window 1 into window 2",               0x0C7FFF, false, false, kWritten},
    {"a board's ROM into the ROM area",      0x0CFFFF, false, false, 0x2211},  // the 86 board's, in window 3
    {"ROM area into no plane E",             0x0DFFFF, false, false, 0xFF11},
    {"ROM area into plane E",                0x0DFFFF, false, true,  0xA511},
    {"plane E into ROM",                     0x0E7FFF, false, true,  0x225A},
    {"no plane E into ROM",                  0x0E7FFF, false, false, 0x22FF},
    {"ROM into the BIOS ROM",                0x0F7FFF, false, false, 0x2211},
    {"BIOS ROM round to 0, line 20 off",     0x0FFFFF, false, false, 0xA511},
    {"BIOS ROM into 1 MB, line 20 on",       0x0FFFFF, true,  false, 0xA511},
    {"the 64 KB above 1 MB into the rest",   0x10FFFF, true,  false, kWritten},
    {"extended memory into none",            0x1FFFFF, true,  false, 0xFF5A},
    {"the top of 16 MB round to 0",          0xFFFFFF, true,  false, 0xA5FF},
};
// clang-format on

// Where the byte at `address` is kept, worked out from the map as the hardware has it; null where nothing
// keeps it (the glyph window, which shows the font, and addresses without memory).
u8* storage(u32 address, bool line20_on) {
    address %= kAddressSpace;
    if (address >= kCgWindow && address < kCgWindow + 0x1000) {
        return nullptr;
    }
    if (address >= kMegabyte && address < kMainMemorySize && !line20_on) {
        return &guest_memory[address - kMegabyte];
    }
    if (address < kMainMemorySize) {
        return &guest_memory[address];
    }
    const u32 offset = address - kMegabyte;
    return offset < cpu.extmem_size ? cpu.extmem + offset : nullptr;
}

// Each way in writes kWritten at the edge and reads the word back.
struct Way {
    std::string name;
    std::function<void(u32 address)> write;
    std::function<u16(u32 address)> read;
    bool opens_line20 = false;
};

class MemoryEdges : public testing::Test {
protected:
    void SetUp() override {
        machine_config.ext_mb = 1;
        machine_config.sound_board = static_cast<u8>(SoundBoardType::Board86);
        rig.power_on();
        rig.boot_to_disk_request();
    }

    // Puts `code`, then HLT, at `code_address` and the processor on it, with DS and ES at the given bases as
    // LOADALL leaves them.
    static void start(u32 code_address, Bytes code, u32 ds_base, u32 es_base) {
        code.push_back(0xF4);
        mem_write_linear_block(code_address, code);
        // The BIOS takes the bases from the selectors again when it returns.
        cpu.segments[kCs] = static_cast<u16>(code_address >> 4);
        cpu.segments[kSs] = static_cast<u16>(kScratch >> 4);
        cpu.cs_base = code_address;
        cpu.ss_base = cpu.ea_stack_base = kScratch;
        cpu.sp() = 0x8000;
        cpu.ds_base = cpu.ea_data_base = ds_base;
        cpu.es_base = es_base;
        cpu.ip = 0;
        cpu.flags = 0;
    }

    static void run(u32 code_address, const Bytes& code, u32 ds_base, u32 es_base) {
        start(code_address, code, ds_base, es_base);
        run_slice(100'000);
    }

    static std::vector<Way> ways() {
        std::vector<Way> ways{
            {"word accessors", [](u32 address) { mem_write16(address, kWritten); },
             [](u32 address) { return mem_read16(address); }},
            {"byte accessors",
             [](u32 address) {
                 mem_write8(address, low_byte(kWritten));
                 mem_write8(address + 1, high_byte(kWritten));
             },
             [](u32 address) { return make_word(mem_read8(address), mem_read8(address + 1)); }},
        };
        // MOV [SI],AX and MOV AX,[SI]: from conventional memory, which runs its own copies of the
        // instructions, and from a memory window, which fetches through the map.
        for (const auto& [where, code] : {std::pair{"MOV, code in main memory", 0x10000U},
                                          std::pair{"MOV, code in a memory window", 0xCA000U}}) {
            ways.push_back({where,
                            [code](u32 address) {
                                cpu.ax() = kWritten;
                                cpu.si() = kOperandOffset;
                                run(code, {0x89, 0x04}, address - kOperandOffset, 0);
                            },
                            [code](u32 address) {
                                cpu.si() = kOperandOffset;
                                run(code, {0x8B, 0x04}, address - kOperandOffset, 0);
                                return cpu.ax();
                            }});
        }
        ways.push_back({"REP STOSW, REP MOVSW out",
                        [](u32 address) {
                            cpu.ax() = kWritten;
                            cpu.di() = kOperandOffset;
                            cpu.cx() = 1;
                            run(0x10000, {0xFC, 0xF3, 0xAB}, 0, address - kOperandOffset);
                        },
                        [](u32 address) {
                            cpu.si() = kOperandOffset;
                            cpu.di() = 0;
                            cpu.cx() = 1;
                            run(0x10000, {0xFC, 0xF3, 0xA5}, address - kOperandOffset, kScratch);
                            return mem_read16(kScratch);
                        }});
        ways.push_back({"REP MOVSW in, LODSW",
                        [](u32 address) {
                            mem_write16(kScratch, kWritten);
                            cpu.si() = 0;
                            cpu.di() = kOperandOffset;
                            cpu.cx() = 1;
                            run(0x10000, {0xFC, 0xF3, 0xA5}, kScratch, address - kOperandOffset);
                        },
                        [](u32 address) {
                            cpu.si() = kOperandOffset;
                            run(0x10000, {0xFC, 0xAD}, address - kOperandOffset, 0);
                            return cpu.ax();
                        }});
        // INT 1Fh AH=90h, two bytes between the edge and the scratch word. The move opens the gate of line 20
        // for itself.
        ways.push_back({"INT 1Fh block move",
                        [](u32 address) {
                            mem_write16(kScratch, kWritten);
                            move_block(kScratch, address);
                        },
                        [](u32 address) {
                            mem_write16(kScratch, 0);
                            move_block(address, kScratch);
                            return mem_read16(kScratch);
                        },
                        true});
        return ways;
    }

    static void move_block(u32 source, u32 destination) {
        const auto describe = [](u32 at, u32 base) {
            mem_write16(at, 0xFFFF);
            mem_write16(at + 2, static_cast<u16>(base));
            mem_write16(at + 4, 0x9300 | base >> 16);
        };
        describe(kMoveTable + 0x10, source);
        describe(kMoveTable + 0x18, destination);
        const bool line20_on = cpu.address_mask == kAddressMaskA20On;
        cpu.bx() = 0;
        cpu.cx() = 2;
        cpu.si() = cpu.di() = 0;
        cpu.dx() = static_cast<u16>(kMoveTable >> 4);
        // MOV ES,DX; MOV AH,90h; INT 1Fh
        run(0x10000, {0x8E, 0xC2, 0xB4, 0x90, 0xCD, 0x1F}, 0, 0);
        EXPECT_EQ(cpu.flags & kFlagCarry, 0) << "the move failed";
        // It returns with the line off, as the ROM's return through a processor reset leaves it.
        cpu.address_mask = line20_on ? kAddressMaskA20On : kAddressMaskA20Off;
    }

    Rig rig;
};

TEST_F(MemoryEdges, EveryWayInPutsAStraddlingWordWhereEachRegionPutsItsByte) {
    cg_window = {.even_offset = kEvenGlyph, .odd_offset = kOddGlyph, .flags = CGW_WRITABLE, .reserved = {}};
    for (const Way& way : ways()) {
        for (const Edge& edge : kEdges) {
            if (way.opens_line20 && !edge.line20_on && edge.address >= kMegabyte - 1) {
                continue;
            }
            SCOPED_TRACE(way.name + ", " + edge.where);
            cpu.address_mask = edge.line20_on ? kAddressMaskA20On : kAddressMaskA20Off;
            vram_change_access_mode(~VramAccessMode{0}, edge.sixteen_colours ? kVramPlaneE : 0);
            // The old bytes, where they are kept; the window's are the last and the first line of its glyph.
            for (const auto& [offset, old] : {std::pair{0U, kOldLow}, std::pair{1U, kOldHigh}}) {
                if (u8* const kept = storage(edge.address + offset, edge.line20_on)) {
                    *kept = old;
                }
            }
            font_rom()[kOddGlyph + kGlyphLines - 1] = kOldLow;
            font_rom()[kEvenGlyph] = kOldHigh;

            way.write(edge.address);
            EXPECT_EQ(mem_read16(edge.address), edge.read_back);
            EXPECT_EQ(way.read(edge.address), edge.read_back);
        }
    }
}

// A run of REP MOVSW or REP STOSW over an edge between two regions that store, up or down, from an even or an
// odd start: every byte lands, and what the screen shows is marked for it, whichever way serves each element.
TEST_F(MemoryEdges, StringRunsAcrossAnEdgeStoreEveryByteAndMarkTheScreen) {
    constexpr u16 kWords = 40;
    constexpr u32 kBytes = 2 * kWords;
    constexpr u32 kSource = kScratch + 0x1000;
    struct RunEdge {
        const char* where;
        u32 address;  // of the edge's first byte beyond it
    };
    const RunEdge edges[] = {
        {"main memory into text codes", kTextVram}, {"plane B into plane R", kPlaneR},
        {"plane R into plane G", kPlaneG},          {"plane G into window 0", kMemoryWindows},
        {"window 0 into window 1", 0xC4000},        {"the 64 KB above 1 MB into the rest", kMainMemorySize},
    };
    cpu.address_mask = kAddressMaskA20On;
    vram_change_access_mode(~VramAccessMode{0}, 0);
    for (u32 i = 0; i < kBytes; ++i) {
        guest_memory[kSource + i] = static_cast<u8>(i * 7 + 1);
    }
    for (const RunEdge& edge : edges) {
        for (const bool movs : {false, true}) {
            for (const bool down : {false, true}) {
                for (const u32 before_edge : {kBytes / 2, kBytes / 2 + 1}) {
                    SCOPED_TRACE(testing::Message() << edge.where << (movs ? ", MOVSW" : ", STOSW")
                                                    << (down ? " down" : " up") << ", " << before_edge);
                    const u32 start = edge.address - before_edge;
                    const u32 base = start - 0x100;
                    for (u32 i = 0; i < kBytes; ++i) {
                        mem_write8(start + i, 0);
                    }
                    text_dirty_map = {};
                    vram_dirty_map = {};
                    const u16 last = down ? 2 * (kWords - 1) : 0;
                    cpu.si() = last;
                    cpu.di() = 0x100 + last;
                    cpu.cx() = kWords;
                    cpu.ax() = kWritten;
                    run(0x10000, {down ? u8{0xFD} : u8{0xFC}, 0xF3, movs ? u8{0xA5} : u8{0xAB}}, kSource,
                        base);
                    EXPECT_EQ(cpu.cx(), 0);
                    for (u32 i = 0; i < kBytes; ++i) {
                        const u32 address = start + i;
                        const u8 stored = movs         ? guest_memory[kSource + i]
                                          : i % 2 == 0 ? low_byte(kWritten)
                                                       : high_byte(kWritten);
                        EXPECT_EQ(mem_read8(address), stored) << std::hex << address;
                        if (address >= kTextVram && address < kTextAttributes) {
                            EXPECT_EQ(text_dirty_map[(address - kTextVram) / 2], 1) << std::hex << address;
                        } else if (address >= kPlaneB && address < kMemoryWindows) {
                            EXPECT_NE(vram_dirty_map[address % kPlaneSize], 0) << std::hex << address;
                        }
                    }
                }
            }
        }
    }
}

// A copy out of the 64 KB above 1 MB, cut by the ends of its slices, takes each element from where the gate
// of line 20 points as that element is read: a program that opens or closes it from an interrupt sees the
// change at once.
TEST_F(MemoryEdges, TheGateOfLine20TakesEffectInTheMiddleOfACopy) {
    constexpr u16 kWords = 24;
    constexpr u32 kOffset = 0x10;  // of the source in segment FFFFh, and in segment 0 when the line is off
    for (u32 i = 0; i < 2 * kWords; ++i) {
        guest_memory[kOffset + i] = static_cast<u8>(0x10 + i);
        guest_memory[kMegabyte + kOffset + i] = static_cast<u8>(0x80 + i);
    }
    cpu.address_mask = kAddressMaskA20Off;
    cpu.si() = kOffset + 0x10;
    cpu.di() = 0;
    cpu.cx() = kWords;
    start(0x10000, {0xFC, 0xF3, 0xA5}, linear_address(0xFFFF, 0), kScratch);
    // Closed, opened through port F2h, closed through port F6h.
    std::vector<u32> words_before{0};
    for (const auto& [port, value] : {std::pair{0xF2, 0x00}, std::pair{0xF6, 0x03}}) {
        run_slice(30);
        words_before.push_back(kWords - cpu.cx());
        ioport_write8(port, value);
    }
    run_slice(100'000);
    ASSERT_EQ(cpu.cx(), 0);
    ASSERT_LT(words_before[1], words_before[2]) << "each slice moves some words";
    ASSERT_LT(words_before[2], kWords);
    for (u32 i = 0; i < 2 * kWords; ++i) {
        const bool line20_on = i >= 2 * words_before[1] && i < 2 * words_before[2];
        EXPECT_EQ(guest_memory[kScratch + i], (line20_on ? 0x80 : 0x10) + i) << i;
    }
}

}  // namespace
}  // namespace mge::test
