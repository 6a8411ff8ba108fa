// What the captured vectors leave out of single instructions: clocks, exceptions, the flags that Intel leaves
// undefined, ENTER, ports and protected mode.

#include "core/cpu/cpu.h"

#include <gmock/gmock.h>

#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/iobus/iobus.h"
#include "core/memory/memory.h"
#include "support/bare_cpu.h"
#include "support/files.h"

namespace mge::test {
namespace {

using testing::ElementsAre;

// Executes one instruction and returns its clocks.
s32 step() {
    return run_slice(1);
}

void run_to_halt() {
    run_slice(100'000);
}

std::vector<u16> words_at(u16 offset, int count) {
    std::vector<u16> words;
    for (int i = 0; i < count; ++i) {
        words.push_back(mem_read16_seg(kBareSegment, offset + 2 * i));
    }
    return words;
}

std::vector<u16> words_at_linear(u32 address, int count) {
    std::vector<u16> words;
    for (int i = 0; i < count; ++i) {
        words.push_back(mem_read16(address + 2 * i));
    }
    return words;
}

void put_words(u32 address, std::initializer_list<u16> words) {
    for (const u16 word : words) {
        mem_write16(address, word);
        address += 2;
    }
}

// AX is 1, CX 3, DX 0, and BX points at a word of 1. The flags are clear.
void start_with_operands(const Bytes& code) {
    start_bare_cpu(code);
    ioport_build_pages();
    ioport_set_wait(0);
    cpu.ax() = 1;
    cpu.cx() = 3;
    cpu.bx() = 0x100;
    put_words(kBareCodeBase + 0x100, {1, 1});
}

TEST(CpuClocks, RegisterAndMemoryForms) {
    struct Case {
        Bytes opcode;
        u8 reg;
        s32 in_register;  // 0: there is no such form
        s32 in_memory;
    };
    // Any immediate is F4h, the HLT behind the code, and so a shift count of 20.
    // clang-format off
    const std::vector<Case> cases{
        {{0x01}, 0, 2, 7},      {{0x2A}, 0, 2, 7},      {{0x39}, 0, 2, 6},      {{0x3A}, 0, 2, 6},
        {{0x80}, 7, 3, 7},      {{0x83}, 0, 3, 7},      {{0x85}, 0, 2, 6},      {{0xF6}, 1, 2, 6},
        {{0xF7}, 2, 2, 7},      {{0xF6}, 3, 2, 7},      {{0xF6}, 4, 13, 16},    {{0xF7}, 5, 21, 24},
        {{0xF6}, 6, 14, 17},    {{0xF6}, 7, 17, 20},    {{0xF7}, 6, 22, 25},    {{0xF7}, 7, 25, 28},
        {{0x6B}, 0, 21, 24},    {{0xFE}, 5, 2, 7},      {{0xFF}, 1, 2, 7},      {{0xD1}, 4, 2, 7},
        {{0xD2}, 4, 2, 7},      {{0xD3}, 0, 8, 11},     {{0xC1}, 5, 25, 28},    {{0x88}, 0, 3, 5},
        {{0x8B}, 0, 2, 5},      {{0x8C}, 0, 2, 3},      {{0x8E}, 0, 2, 5},      {{0xC7}, 0, 2, 3},
        {{0x8D}, 0, 3 + 20, 3}, {{0xC4}, 0, 0, 3},      {{0x87}, 0, 3, 5},      {{0xDB}, 0, 2, 2},
        {{0x8F}, 3, 5, 5},      {{0xFF}, 2, 7, 11},     {{0xFF}, 3, 0, 16},     {{0xFF}, 4, 7, 11},
        {{0xFF}, 5, 0, 11},     {{0xFF}, 6, 3, 5},      {{0xFF}, 7, 5, 5},      {{0x62}, 0, 0, 13},
        {{0x26, 0x3E, 0x01}, 0, 2, 7},                  {{0x0F, 0x01}, 0, 0, 11},
        {{0x0F, 0x01}, 3, 0, 12},                       {{0x0F, 0x01}, 4, 3, 6},
    };
    // clang-format on
    for (const auto& [opcode, reg, in_register, in_memory] : cases) {
        // The operand is AX or [BX].
        for (const auto& [form, clocks] : {std::pair{0xC0, in_register}, std::pair{0x07, in_memory}}) {
            Bytes code = opcode;
            code.push_back(form | reg << 3);
            start_with_operands(code);
            if (clocks != 0) {
                EXPECT_EQ(step(), clocks) << testing::PrintToString(code);
            }
        }
    }
}

TEST(CpuClocks, FixedAndCounted) {
    // clang-format off
    const std::vector<std::pair<Bytes, s32>> cases{
        {{0x05}, 3},        {{0x40}, 2},        {{0x27}, 3},         {{0xD4}, 16},        {{0xD5}, 14},
        {{0xD4, 0}, 36},    {{0xA1}, 5},        {{0xB8}, 2},         {{0x90}, 3},         {{0xD7}, 5},
        {{0xF0}, 2},        {{0x50}, 3},        {{0x58}, 5},         {{0x1F}, 5},         {{0x9D}, 5},
        {{0x60}, 17},       {{0x61}, 19},       {{0xC9}, 5},         {{0x74}, 3},         {{0x75}, 7},
        {{0xE2}, 8},        {{0xE1}, 4},        {{0xE3}, 4},         {{0xEB}, 7},         {{0xEA}, 11},
        {{0xE8}, 7},        {{0x9A}, 13},       {{0xC2}, 11},        {{0xCB}, 15},        {{0xCD}, 23},
        {{0xCE}, 4},        {{0xCF}, 31},       {{0xA5}, 5},         {{0xA6}, 8},         {{0xAA}, 3},
        {{0xAF}, 7},        {{0x6C}, 5},        {{0x6F}, 3},         {{0xEC}, 5},         {{0xEE}, 3},
        {{0x0F, 0x05}, 195},
        {{0xC1, 0xE8, 0x20}, 5},        // a count that masks to 0
        {{0xC8, 0, 0, 0}, 11},          // ENTER
        {{0xC8, 0, 0, 1}, 15},
        {{0xC8, 0, 0, 0x23}, 28},
        {{0xF3, 0xAC}, 5 + 4},          // every repeat gives way at the slice's end, behind an element
        {{0xF3, 0xA7}, 5 + 9},
        {{0xF2, 0xAE}, 5 + 8},
        {{0xF2, 0x6D}, 5 + 4},
        {{0xF3, 0x6E}, 5 + 4},
    };
    // clang-format on
    for (const auto& [code, clocks] : cases) {
        start_with_operands(code);
        EXPECT_EQ(step(), clocks) << testing::PrintToString(code);
    }
}

TEST(CpuExceptions, PushTheirReturnAddressAndLeaveTheRegistersAlone) {
    struct Case {
        Bytes code;
        u8 vector;
        u16 pushed_ip;
    };
    // DX:AX is 80000000h and CX is -1. A fault returns to the first prefix, a trap behind the instruction.
    const std::vector<Case> cases{
        {{0xF7, 0xF9}, 0, 0},        // IDIV CX, which would trap the host
        {{0x26, 0xF7, 0xF2}, 0, 0},  // DIV DX behind a prefix
        {{0xD4, 0x00}, 0, 0},
        {{0xF3, 0x2E, 0xD4, 0x00}, 0, 0},
        {{0x62, 0x0E, 0x00, 0x01}, 5, 0},  // BOUND CX below 0
        {{0x26, 0x62, 0x0E, 0x00, 0x01}, 5, 0},
        {{0x26, 0xCD, 0x07}, 7, 3},
        {{0x63, 0xC0}, 6, 0},
        {{0x2E, 0x67}, 6, 0},
        {{0xF2, 0x36, 0x0F, 0x02, 0xC0}, 6, 0},
        {{0x3E, 0x8D, 0xC0}, 6, 0},
        {{0x0F, 0x02, 0xC0}, 6, 0},
        {{0x0F, 0x00, 0xC0}, 6, 0},  // SLDT in real mode
        {{0x0F, 0x01, 0xD0}, 6, 0},  // register forms of LGDT, LEA, LDS, BOUND and far CALL
        {{0x8D, 0xC0}, 6, 0},
        {{0xC5, 0xC0}, 6, 0},
        {{0x62, 0xC0}, 6, 0},
        {{0xFF, 0xD8}, 6, 0},
        {{0x8E, 0x6F, 0x01}, 6, 0},                                      // MOV CS
        {{0x26, 0x26, 0x26, 0xF3, 0x26, 0x26, 0x26, 0xCC}, 3, 8},        // seven prefixes
        {{0x26, 0x26, 0x26, 0xF3, 0x26, 0x26, 0x26, 0x26, 0xCC}, 6, 1},  // eight
    };
    for (const auto& [code, vector, pushed_ip] : cases) {
        SCOPED_TRACE(testing::PrintToString(code));
        start_bare_cpu(code);
        cpu.es_base = 0x50000;
        cpu.dx() = 0x8000;
        cpu.cx() = 0xFFFF;
        cpu.flags = kFlagInterrupt;
        step();
        EXPECT_EQ(cpu.cs_base + cpu.ip, linear_address(kBareHandlerSegment, vector));
        EXPECT_THAT(words_at(cpu.sp(), 3), ElementsAre(pushed_ip, kBareSegment, kFlagInterrupt));
        EXPECT_THAT(cpu.registers, ElementsAre(0, 0xFFFF, 0x8000, 0, kBareStackTop - 6, 0, 0, 0));
        EXPECT_EQ(cpu.flags, 0);
        EXPECT_EQ(cpu.ea_data_base, cpu.ds_base);
        EXPECT_EQ(cpu.prefix_count, 0);
    }
}

TEST(CpuFlags, WhereIntelLeavesThemUndefined) {
    struct Case {
        Bytes code;
        u16 ax, flags, ax_after, flags_after;
    };
    const std::vector<Case> cases{
        {{0x04, 0x00}, 0x0000, 0x002B, 0x0000, 0x0044},        // ADD clears the unused bits
        {{0x22, 0xC0}, 0x0001, 0x0811, 0x0001, 0x0000},        // AND clears AF
        {{0xC0, 0xE0, 0x09}, 0x00FF, 0x0001, 0x0000, 0x0054},  // SHL AL,9 sets AF
        {{0xC1, 0xE0, 0x11}, 0xFFFF, 0x0811, 0x0000, 0x0044},  // SHL AX,17 clears AF and OF
        {{0xC1, 0xE0, 0x02}, 0x2000, 0x0800, 0x8000, 0x0084},  // even where the last step changes the sign
        {{0xC1, 0xE0, 0x01}, 0x4000, 0x0010, 0x8000, 0x0884},
        {{0xC1, 0xE0, 0x01}, 0x0008, 0x0010, 0x0010, 0x0000},  // SHL and SHR AX,1 by a count clear AF
        {{0xC1, 0xE8, 0x01}, 0x0010, 0x0010, 0x0008, 0x0000},
        {{0xD1, 0xE0}, 0x4000, 0x0000, 0x8000, 0x0894},
        {{0xC1, 0xC0, 0x02}, 0x0001, 0x0802, 0x0004, 0x0802},  // ROL AX,2 keeps OF
        {{0xC1, 0xC0, 0x01}, 0x0001, 0x0802, 0x0002, 0x0002},
        {{0xF6, 0xE0}, 0x0010, 0x00D6, 0x0100, 0x08D7},  // MUL keeps SF, ZF, AF and PF
        {{0xF6, 0xFC}, 0x0280, 0x00D7, 0x0280, 0x00D7},  // IDIV AH overflows
        {{0xF6, 0xF8}, 0xC07F, 0x00D7, 0xFF80, 0x00D7},  // IDIV AL: -16257 / 127 is -128, which is no fault
        {{0x27}, 0x007A, 0x0000, 0x0080, 0x0890},        // DAA sets OF when bit 7 rises
        {{0xFE, 0xF8}, 0x0001, 0x0001, 0x0000, 0x0045},  // FE /7 is DEC
    };
    for (const auto& [code, ax, flags, ax_after, flags_after] : cases) {
        start_bare_cpu(code);
        cpu.ax() = ax;
        cpu.flags = flags;
        step();
        EXPECT_EQ(std::pair(cpu.ax(), cpu.flags), std::pair(ax_after, flags_after))
            << testing::PrintToString(code);
    }
}

// A rotate sets CF and OF alone. After arithmetic whose flags are still deferred it must leave the others
// as they would be had they been worked out first, which PUSHF and POPF do.
TEST(CpuFlags, RotatesKeepTheOtherFlagsOfTheArithmeticBefore) {
    struct Arithmetic {
        Bytes code;
        u16 ax, bx;
    };
    const std::vector<Arithmetic> arithmetic{
        {{0x00, 0xD8}, 0x007F, 0x0001},  // ADD AL,BL: SF, AF and OF
        {{0x29, 0xD8}, 0x0000, 0x0001},  // SUB AX,BX: a borrow
        {{0x38, 0xC0}, 0x0033, 0x0000},  // CMP AL,AL: ZF and PF
        {{0x01, 0xD8}, 0x8000, 0x8000},  // ADD AX,BX: CF, ZF and OF
        {{0x40}, 0x7FFF, 0x0000},        // INC AX, which keeps CF
    };
    // clang-format off
    const std::vector<Bytes> rotates{
        {0xD0, 0xC2}, {0xD0, 0xCA}, {0xD0, 0xD2}, {0xD0, 0xDA},  // ROL, ROR, RCL and RCR DL,1
        {0xD1, 0xC2}, {0xD1, 0xDA},                              // ROL and RCR DX,1
        {0xD3, 0xC2}, {0xD2, 0xD2}, {0xC1, 0xCA, 0x05},          // ROL DX,CL, RCL DL,CL, ROR DX,5
    };
    // clang-format on
    for (const auto& [code, ax, bx] : arithmetic) {
        for (const Bytes& rotate : rotates) {
            const auto run = [&](const Bytes& between) {
                Bytes program = code;
                program.insert(program.end(), between.begin(), between.end());
                program.insert(program.end(), rotate.begin(), rotate.end());
                start_bare_cpu(program);
                cpu.ax() = ax;
                cpu.bx() = bx;
                cpu.cx() = 3;
                cpu.dx() = 0x80C1;
                cpu.flags = 0x0001;
                run_to_halt();
                return std::pair(cpu.dx(), cpu.flags);
            };
            EXPECT_EQ(run({}), run({0x9C, 0x9D}))
                << testing::PrintToString(code) << " then " << testing::PrintToString(rotate);
        }
    }
}

// INC and DEC keep CF, and ADC, SBB and RCL read it, whatever the width of the arithmetic that set it: each
// must find what it would have found had the flags been worked out first, which PUSHF and POPF do.
TEST(CpuFlags, CarryCrossesFromOneWidthToTheOther) {
    struct Pair {
        Bytes first, second;
        u16 ax, bx, ax_after;
        bool carry_after;
    };
    const std::vector<Pair> pairs{
        {{0x01, 0xD8}, {0xFE, 0xC0}, 0x8000, 0x8000, 0x0001, true},   // ADD AX,BX carries, INC AL keeps it
        {{0x00, 0xD8}, {0x48}, 0x00FF, 0x0001, 0xFFFF, true},         // ADD AL,BL carries, DEC AX keeps it
        {{0x00, 0xD8}, {0x11, 0xD8}, 0x00FF, 0x0001, 0x0002, false},  // ADD AL,BL carries, ADC AX,BX adds it
        {{0x29, 0xD8}, {0x18, 0xDC}, 0x0000, 0x0001, 0xFDFF, false},  // SUB AX,BX borrows, SBB AH,BL takes it
        {{0x28, 0xD8}, {0xD1, 0xD0}, 0x0000, 0x0001, 0x01FF, false},  // SUB AL,BL borrows, RCL AX,1 turns it
                                                                      // in
        {{0xF5}, {0x11, 0xD8}, 0x0000, 0x0000, 0x0001, false},        // CMC sets it, ADC AX,BX adds it
        {{0x00, 0xD8, 0xF5}, {0x10, 0xDC}, 0x00FF, 0x0001, 0x0100, false},  // ADD AL,BL carries, CMC clears
                                                                            // it
        {{0x9E}, {0x11, 0xD8}, 0x0100, 0x0000, 0x0101, false},              // SAHF sets it from AH
    };
    for (const auto& [first, second, ax, bx, ax_after, carry_after] : pairs) {
        SCOPED_TRACE(testing::PrintToString(first) + " then " + testing::PrintToString(second));
        const auto run = [&](const Bytes& between) {
            Bytes program = first;
            program.insert(program.end(), between.begin(), between.end());
            program.insert(program.end(), second.begin(), second.end());
            program.insert(program.end(), {0x9C, 0x5A});  // PUSHF, POP DX
            start_bare_cpu(program);
            cpu.ax() = ax;
            cpu.bx() = bx;
            cpu.flags = 0x0000;
            run_to_halt();
            return std::pair(cpu.ax(), cpu.dx());
        };
        const auto deferred = run({});
        EXPECT_EQ(deferred, run({0x9C, 0x9D}));
        EXPECT_EQ(deferred.first, ax_after);
        EXPECT_EQ((deferred.second & kFlagCarry) != 0, carry_after);
    }
}

// The sixteen conditional jumps, straight after arithmetic whose flags are still deferred, must go where
// they go once the flags have been worked out, which PUSHF and POPF do.
TEST(CpuFlags, ConditionalJumpsReadDeferredFlagsAsWorkedOutOnes) {
    struct Arithmetic {
        Bytes code;
        u16 ax, bx;
    };
    const std::vector<Arithmetic> arithmetic{
        {{0x00, 0xD8}, 0x007F, 0x0001},              // ADD AL,BL: SF and OF
        {{0x29, 0xD8}, 0x0000, 0x0001},              // SUB AX,BX: SF and CF
        {{0x01, 0xD8}, 0x8000, 0x8000},              // ADD AX,BX: CF, ZF and OF
        {{0x39, 0xD8}, 0xFFFF, 0x0001},              // CMP AX,BX: less, without overflow
        {{0x39, 0xD8}, 0x8000, 0x0001},              // CMP AX,BX: greater, by overflow
        {{0x40}, 0x7FFF, 0x0000},                    // INC AX
        {{0xFE, 0xC8}, 0x0080, 0x0000},              // DEC AL
        {{0xD1, 0xE0}, 0x4000, 0x0000},              // SHL AX,1
        {{0xD1, 0xF8}, 0x8001, 0x0000},              // SAR AX,1
        {{0x00, 0xD8, 0xD0, 0xC8}, 0x007F, 0x0001},  // ADD AL,BL, then ROR AL,1 sets OF anew
    };
    for (const auto& [code, ax, bx] : arithmetic) {
        for (u8 jump = 0x70; jump <= 0x7F; ++jump) {
            const auto run = [&](const Bytes& between) {
                Bytes program = code;
                program.insert(program.end(), between.begin(), between.end());
                program.insert(program.end(), {jump, 0x01, 0x41});  // INC CX unless the jump is taken
                start_bare_cpu(program);
                cpu.ax() = ax;
                cpu.bx() = bx;
                cpu.cx() = 0;
                cpu.flags = 0x0000;
                run_to_halt();
                return cpu.cx();
            };
            EXPECT_EQ(run({}), run({0x9C, 0x9D})) << testing::PrintToString(code) << " then " << int(jump);
        }
    }
}

TEST(CpuFetch, WrapsInItsSegmentAndCrossesTheEndOfRam) {
    // MOV AL,[BX+12h] with its ModR/M byte at offset 0.
    start_bare_cpu(Bytes{0x47, 0x12});
    mem_write8_seg(kBareSegment, 0xFFFF, 0x8A);
    mem_write8_seg(kBareSegment, 0x0012, 0x77);
    cpu.ip = 0xFFFF;
    step();
    EXPECT_EQ(cpu.al(), 0x77);
    EXPECT_EQ(cpu.ip, 2);

    // So does a word: MOV AX,1234h and MOV AX,[1234h] with 34h at offset FFFFh and 12h at offset 0, not
    // the 99h behind the segment.
    for (const Bytes& head : {Bytes{0xB8}, Bytes{0x8B, 0x06}}) {
        start_bare_cpu(Bytes{0x12});
        const u16 start = static_cast<u16>(0xFFFF - head.size());
        for (std::size_t i = 0; i < head.size(); ++i) {
            mem_write8_seg(kBareSegment, static_cast<u16>(start + i), head[i]);
        }
        mem_write8_seg(kBareSegment, 0xFFFF, 0x34);
        mem_write8(kBareCodeBase + kSegmentSize, 0x99);
        mem_write16(kBareCodeBase + 0x1234, 0x1234);
        cpu.ip = start;
        step();
        EXPECT_EQ(cpu.ax(), 0x1234) << head.size();
        EXPECT_EQ(cpu.ip, 1);
    }

    // Zeros from RAM and text memory are ADD [BX+SI],AL; the bank behind them has the last word.
    start_bare_cpu(Bytes{0xEA, 0x00, 0x00, 0xF0, 0x9F});
    mem_install_bank(kTextVram, {[](u32) -> u8 { return 0xF4; }, {}, {}, {}});
    run_to_halt();
    mem_install_bank(kTextVram, kUnmappedBank);
    EXPECT_EQ(cpu.cs_base + cpu.ip, kCgWindow);
}

// A kilobyte of straight code up to the end of the segment, each instruction as short and cheap as it comes:
// more than the processor runs in one go without a jump, from a start that its runs do not end exactly at
// FFFFh.
TEST(CpuFetch, AStraightRunWrapsAtTheEndOfItsSegment) {
    constexpr u8 kIncAx = 0x40;
    constexpr u8 kEs = 0x26;
    const std::vector<std::pair<const char*, Bytes>> units{
        {"INC AX", {kIncAx}},
        {"INC AX behind seven prefixes", {kEs, kEs, kEs, kEs, kEs, kEs, kEs, kIncAx}},
    };
    constexpr u16 kRunStart = 0xFC40;
    for (const auto& [what, unit] : units) {
        SCOPED_TRACE(what);
        start_bare_cpu(Bytes{});  // a HLT at offset 0
        for (u32 offset = kRunStart; offset < kSegmentSize; offset += unit.size()) {
            for (std::size_t i = 0; i < unit.size(); ++i) {
                mem_write8_seg(kBareSegment, static_cast<u16>(offset + i), unit[i]);
            }
        }
        cpu.ip = kRunStart;
        run_to_halt();
        EXPECT_EQ(cpu.ax(), (kSegmentSize - kRunStart) / unit.size());
        EXPECT_EQ(cpu.cs_base, kBareCodeBase);
        EXPECT_EQ(cpu.ip, 0);
    }
}

// Each of these takes 5 clocks and makes one access, which the bank sees and charges for.
TEST(CpuMemory, OperandsBeyondConventionalMemoryGoThroughTheirBank) {
    using Call = std::tuple<std::string, u32>;
    static std::vector<Call> calls;
    constexpr s32 kBankWait = 10;
    struct Case {
        Bytes code;
        u16 ds;
        Call call;
    };
    // Reads below the CG window need no handler.
    constexpr u32 kBank = kPlaneB;
    // clang-format off
    const std::vector<Case> cases{
        {{0xA0, 0x02, 0x00}, 0xA800, {"read8", kBank + 2}},    // MOV AL,[2]
        {{0xA1, 0x00, 0x00}, 0xA800, {"read16", kBank}},       // MOV AX,[0]
        {{0xA1, 0xFF, 0x7F}, 0xA000, {"read8", kBank}},        // its high byte alone is in the bank
        {{0xA2, 0x04, 0x00}, 0xA800, {"write8", kBank + 4}},   // MOV [4],AL
        {{0xA3, 0x06, 0x00}, 0xA800, {"write16", kBank + 6}},  // MOV [6],AX
        {{0x8B, 0x07}, 0xA800, {"read16", kBank + 0x100}},     // MOV AX,[BX]
    };
    // clang-format on
    static const auto record = [](const char* access, u32 address) {
        calls.emplace_back(access, address);
        cpu.remaining_clocks -= kBankWait;
    };
    const MemBankHandlers watched{
        [](u32 address) -> u8 {
            record("read8", address);
            return 0;
        },
        [](u32 address, u8) { record("write8", address); },
        [](u32 address) -> u16 {
            record("read16", address);
            return 0;
        },
        [](u32 address, u16) { record("write16", address); },
    };
    for (const auto& [code, ds, call] : cases) {
        Bytes program{0x8E, 0xDA};  // MOV DS,DX
        program.insert(program.end(), code.begin(), code.end());
        start_with_operands(program);
        calls.clear();
        mem_install_bank(kBank, watched);
        cpu.dx() = ds;
        step();
        EXPECT_EQ(step(), 5 + kBankWait) << testing::PrintToString(code);
        mem_install_bank(kBank, kUnmappedBank);
        EXPECT_THAT(calls, ElementsAre(call)) << testing::PrintToString(code);
    }
}

// Element by element, as the chip does it: an overlapping copy repeats what it has just written.
TEST(CpuStrings, RepeatedMovesAndStoresGoElementByElement) {
    constexpr u16 kData = 0x200;
    struct Case {
        Bytes code;
        u16 si, di, cx;
        std::vector<u8> after;
    };
    const std::vector<Case> cases{
        {{0xFC, 0xF3, 0xA4}, kData, kData + 1, 7, {1, 1, 1, 1, 1, 1, 1, 1, 9}},      // CLD, REP MOVSB
        {{0xFD, 0xF3, 0xA4}, kData + 7, kData + 8, 8, {1, 1, 2, 3, 4, 5, 6, 7, 8}},  // STD, REP MOVSB
        {{0xFD, 0xF3, 0xA5}, kData + 4, kData + 6, 3, {1, 2, 1, 2, 3, 4, 5, 6, 9}},  // STD, REP MOVSW
        {{0xFD, 0xF3, 0xAB}, 0, kData + 6, 3, {1, 2, 0xCD, 0xAB, 0xCD, 0xAB, 0xCD, 0xAB, 9}},  // REP STOSW
    };
    for (const auto& [code, si, di, cx, after] : cases) {
        start_bare_cpu(code);
        mem_write_seg_block(kBareSegment, kData, std::array<u8, 9>{1, 2, 3, 4, 5, 6, 7, 8, 9});
        cpu.si() = si;
        cpu.di() = di;
        cpu.cx() = cx;
        cpu.ax() = 0xABCD;
        run_to_halt();
        std::vector<u8> bytes(after.size());
        mem_read_seg_block(kBareSegment, kData, bytes);
        EXPECT_EQ(bytes, after) << testing::PrintToString(code);
        EXPECT_EQ(cpu.cx(), 0) << testing::PrintToString(code);
    }
}

// A run that leaves conventional memory takes the bank's way from the first element that does.
TEST(CpuStrings, ARepeatedStoreThatLeavesConventionalMemoryReachesTheBank) {
    static std::vector<u32> written;
    written.clear();
    start_bare_cpu(Bytes{0xF3, 0xAB});  // REP STOSW
    mem_install_bank(kTextVram, {kUnmappedBank.read8, kUnmappedBank.write8, kUnmappedBank.read16,
                                 [](u32 address, u16) { written.push_back(address); }});
    cpu.segments[kEs] = 0x9FFF;
    cpu.es_base = 0x9FFF0;
    cpu.di() = 0x0008;
    cpu.cx() = 8;
    cpu.ax() = 0x1234;
    run_to_halt();
    mem_install_bank(kTextVram, kUnmappedBank);
    EXPECT_THAT(words_at_linear(0x9FFF8, 4), ElementsAre(0x1234, 0x1234, 0x1234, 0x1234));
    EXPECT_THAT(written, ElementsAre(0xA0000, 0xA0002, 0xA0004, 0xA0006));
    EXPECT_EQ(cpu.di(), 0x0018);
}

// A source that a segment override puts beyond conventional memory is read through its bank, even where the
// data segment and the destination lie in conventional memory: REP SS: MOVSW copying from graphics memory.
TEST(CpuStrings, AnOverriddenSourceBeyondConventionalMemoryIsReadThroughItsBank) {
    static std::vector<u32> read;
    read.clear();
    start_bare_cpu(Bytes{0xF3, 0x36, 0xA5});
    mem_install_bank(kPlaneB, {kUnmappedBank.read8, kUnmappedBank.write8,
                               [](u32 address) -> u16 {
                                   read.push_back(address);
                                   return static_cast<u16>(0x5A00 + read.size());
                               },
                               kUnmappedBank.write16});
    cpu.segments[kSs] = 0xA800;
    cpu.ss_base = cpu.ea_stack_base = 0xA8000;
    cpu.si() = 0x0010;
    cpu.di() = 0x0200;
    cpu.cx() = 3;
    run_to_halt();
    mem_install_bank(kPlaneB, kUnmappedBank);
    EXPECT_THAT(read, ElementsAre(kPlaneB + 0x10, kPlaneB + 0x12, kPlaneB + 0x14));
    EXPECT_THAT(words_at(0x0200, 3), ElementsAre(0x5A01, 0x5A02, 0x5A03));
    EXPECT_EQ(cpu.si(), 0x0016);
}

// LOCK is a prefix like the others, in whatever order they come: a segment override or a repeat before it
// still reaches the instruction behind it, and a repeat that gives way starts again from the first of them.
TEST(CpuPrefixes, LockPassesWhatStandsBeforeItToTheInstruction) {
    constexpr u16 kOther = 0x2000;
    struct Case {
        Bytes code;
        std::vector<u16> at_es;  // at ES:100h, where DI points
        u16 cx;
        s32 clocks;
    };
    const std::vector<Case> cases{
        {{0x26, 0xF0, 0xFF, 0x07}, {1, 0}, 2, 2 + 7},                    // ES: LOCK INC word [BX]
        {{0xF0, 0x26, 0xFF, 0x07}, {1, 0}, 2, 2 + 7},                    // LOCK ES: INC word [BX]
        {{0xF3, 0xF0, 0xAB}, {0xABCD, 0xABCD}, 0, 2 + 4 + 2 * 3},        // REP LOCK STOSW
        {{0xF3, 0x26, 0xF0, 0xA5}, {0xABCD, 0xABCD}, 0, 2 + 5 + 2 * 4},  // REP ES: LOCK MOVSW
    };
    for (const auto& [code, at_es, cx, clocks] : cases) {
        SCOPED_TRACE(testing::PrintToString(code));
        start_bare_cpu(code);
        cpu.segments[kEs] = kOther;
        cpu.es_base = linear_address(kOther, 0);
        put_words(cpu.es_base + 0x200, {0xABCD, 0xABCD});  // what MOVSW copies with ES: as its source
        put_words(kBareCodeBase + 0x200, {0x1111, 0x1111});
        cpu.ax() = 0xABCD;
        cpu.bx() = cpu.di() = 0x100;
        cpu.si() = 0x200;
        cpu.cx() = 2;
        EXPECT_EQ(run_slice(clocks), clocks);
        EXPECT_EQ(cpu.ip, code.size());
        EXPECT_EQ(cpu.cx(), cx);
        EXPECT_EQ(words_at_linear(cpu.es_base + 0x100, 2), at_es);
        EXPECT_THAT(words_at(0x100, 2), ElementsAre(0, 0));
    }

    // Cut short by the end of the slice, the copy runs again from the REP.
    start_bare_cpu(Bytes{0xF3, 0xF0, 0xA5});
    cpu.cx() = 1000;
    cpu.di() = 0x1000;
    EXPECT_EQ(run_slice(100), 2 + 5 + 24 * 4);
    EXPECT_EQ(cpu.ip, 0);
    EXPECT_EQ(cpu.cx(), 976);
}

TEST(CpuStack, EnterBuildsFramesOfEveryDepthAndLeaveDropsThem) {
    const std::vector<std::pair<u8, std::vector<u16>>> cases{
        {0, {0x1000}},
        {1, {0x0FEE, 0x1000}},
        {3, {0x0FEE, 0xBBBB, 0xAAAA, 0x1000}},
    };
    for (const auto& [level, frame] : cases) {
        start_bare_cpu(Bytes{0xC8, 4, 0, level, 0xC9});
        put_words(kBareCodeBase + 0x0FFC, {0xBBBB, 0xAAAA});
        cpu.bp() = 0x1000;
        cpu.sp() = 0x0FF0;
        step();
        EXPECT_EQ(cpu.bp(), 0x0FEE);
        EXPECT_EQ(cpu.sp(), 0x0FF0 - 2 * frame.size() - 4);
        EXPECT_EQ(words_at(cpu.sp() + 4, frame.size()), frame);
        step();
        EXPECT_EQ(cpu.bp(), 0x1000);
        EXPECT_EQ(cpu.sp(), 0x0FF0);
    }
}

TEST(CpuStack, UndocumentedPopStoresOnlyIntoARegister) {
    start_bare_cpu(Bytes{0xFF, 0x3E, 0x00, 0x01, 0xFF, 0xF9});
    put_words(kBareCodeBase + kBareStackTop, {0x1111, 0x2222});
    run_to_halt();
    EXPECT_THAT(words_at(0x100, 1), ElementsAre(0));
    EXPECT_EQ(cpu.cx(), 0x2222);
}

TEST(CpuPorts, HandlersSeeTheProcessorAsItStands) {
    // Port, value, IP and the address behind IN AL,imm8.
    using Access = std::tuple<Port, u8, u16, u32>;
    static std::vector<Access> log;
    log.clear();
    start_bare_cpu(Bytes{
        0xE4, 0x80,  // IN AL,80h
        0xE6, 0x81,  // OUT 81h,AL
        0xED,        // IN AX,DX
        0xEF,        // OUT DX,AX
        0xF3, 0x6C,  // REP INSB
        0x26, 0x6F,  // OUTSW from ES
    });
    ioport_build_pages();
    for (const Port port : {0x0080, 0x0081, 0x0C80, 0x0C81}) {
        ioport_set_writer(
            port, [](Port at, u8 value) { log.emplace_back(at, value, cpu.ip, cpu.in_next_address); });
        ioport_set_reader(port, [](Port at) {
            const u8 value = 0xA0 + log.size();
            log.emplace_back(at, value, cpu.ip, cpu.in_next_address);
            return value;
        });
    }
    cpu.dx() = 0x0C80;
    cpu.cx() = 2;
    cpu.si() = cpu.di() = 0x100;
    cpu.es_base = 0x50000;
    run_to_halt();
    EXPECT_EQ(log, (std::vector<Access>{
                       {0x0080, 0xA0, 2, kBareCodeBase + 2},
                       {0x0081, 0xA0, 4, 0},
                       {0x0C80, 0xA2, 5, 0},
                       {0x0C81, 0xA3, 5, 0},
                       {0x0C80, 0xA2, 6, 0},
                       {0x0C81, 0xA3, 6, 0},
                       {0x0C80, 0xA6, 8, 0},
                       {0x0C80, 0xA7, 8, 0},
                       {0x0C80, 0xA6, 10, 0},
                       {0x0C81, 0xA7, 10, 0},
                   }));
    EXPECT_THAT(cpu.registers, ElementsAre(0xA3A2, 0, 0x0C80, 0, kBareStackTop, 0, 0x102, 0x102));
}

// The handlers run with the arithmetic flags still deferred, and neither they nor the way back lose them.
TEST(CpuPorts, TheArithmeticFlagsComeThroughUnchanged) {
    start_bare_cpu(Bytes{
        0xB0, 0x01,  // MOV AL,1
        0x04, 0xFF,  // ADD AL,0FFh: CF, PF, AF and ZF
        0xE6, 0x81,  // OUT 81h,AL
        0xEC,        // IN AL,DX
        0x9C,        // PUSHF
    });
    ioport_build_pages();
    ioport_set_reader(0x0080, [](Port) -> u8 { return 0x80; });
    cpu.dx() = 0x0080;
    run_to_halt();
    EXPECT_EQ(cpu.al(), 0x80);
    constexpr u16 kArithmetic =
        kFlagCarry | kFlagParity | kFlagAuxiliary | kFlagZero | kFlagSign | kFlagOverflow;
    EXPECT_EQ(words_at(kBareStackTop - 2, 1)[0] & kArithmetic,
              kFlagCarry | kFlagParity | kFlagAuxiliary | kFlagZero);
}

TEST(CpuProtectedMode, BasesComeFromTheDescriptorTables) {
    start_bare_cpu(Bytes{
        0x0F, 0x01, 0x16, 0x00, 0x01,  // LGDT [100h]
        0x0F, 0x01, 0x06, 0x10, 0x01,  // SGDT [110h]
        0x40, 0x0F, 0x01, 0xF0,        // LMSW 1
        0x48, 0x0F, 0x01, 0xF0,        // LMSW 0 does not leave protected mode
        0x0F, 0x01, 0x26, 0x16, 0x01,  // SMSW [116h]
        0x0F, 0x00, 0xD1,              // LLDT CX
        0x0F, 0x00, 0x06, 0x18, 0x01,  // SLDT [118h]
        0x0F, 0x00, 0xDB,              // LTR BX
        0x0F, 0x00, 0x0E, 0x1A, 0x01,  // STR [11Ah]
        0x8E, 0xC2,                    // MOV ES,DX
        0x26, 0xA1, 0x02, 0x00,        // MOV AX,[ES:2]
        0x52, 0x1F,                    // PUSH DX, POP DS
        0x8B, 0x0E, 0x04, 0x00,        // MOV CX,[4]
        0xC4, 0x1E, 0x06, 0x00,        // LES BX,[6]
        0x26, 0x8B, 0x17,              // MOV DX,[ES:BX]
    });
    cpu_size_extmem(2 * kMegabyte);
    put_words(kBareCodeBase + 0x100, {0x00FF, 0x0000, 0x5503});
    put_words(0x30000 + 0x10, {0x00FF, 0x3456, 0x8212});
    put_words(0x123456 + 0x08, {0x0000, 0x0010, 0x0020});
    put_words(0x200012, {0xBEEF, 0xCAFE, 0x0002, 0x000F});
    cpu.cx() = 0x0010;
    cpu.dx() = 0x000F;  // the second local descriptor, at privilege 3
    cpu.bx() = 0x0018;
    run_to_halt();
    EXPECT_THAT(words_at(0x110, 6), ElementsAre(0x00FF, 0x0000, 0xFF03, 0xFFF1, 0x0010, 0x0018));
    EXPECT_EQ(cpu.ldtr.cache.limit, 0x00FF);
    EXPECT_EQ(cpu.ax(), 0xBEEF);
    EXPECT_EQ(cpu.cx(), 0xCAFE);
    EXPECT_EQ(cpu.dx(), 0xBEEF);
}

// The 80286 has only four bits in its status word: the other twelve read as ones, from the reset on, and
// LMSW does not reach them. Programs tell the processor from its successors by them.
TEST(CpuProtectedMode, TheStatusWordHasOnlyFourBits) {
    start_bare_cpu(Bytes{
        0x0F, 0x01, 0x26, 0x00, 0x01,  // SMSW [100h]
        0xB8, 0x3E, 0x00,              // MOV AX,003Eh
        0x0F, 0x01, 0xF0,              // LMSW AX
        0x0F, 0x01, 0x26, 0x02, 0x01,  // SMSW [102h]
        0xB8, 0xF1, 0xFF,              // MOV AX,FFF1h
        0x0F, 0x01, 0xF0,              // LMSW AX
        0x0F, 0x01, 0xE3,              // SMSW BX
        0x31, 0xC0,                    // XOR AX,AX
        0x0F, 0x01, 0xF0,              // LMSW AX
        0x0F, 0x01, 0x26, 0x04, 0x01,  // SMSW [104h]
    });
    run_to_halt();
    EXPECT_THAT(words_at(0x100, 3), ElementsAre(0xFFF0, 0xFFFE, 0xFFF1));
    EXPECT_EQ(cpu.bx(), 0xFFF1);
    EXPECT_EQ(cpu.msw & kMswProtected, kMswProtected);
}

// Every load of CS but an interrupt's entry, which goes through the vector table at 0.
TEST(CpuProtectedMode, FarTransfersUseTheDescriptor) {
    constexpr u32 kFromDescriptor = 0x45678;
    const std::vector<std::pair<Bytes, u32>> cases{
        {{0xEA, 0, 0, 8, 0}, kFromDescriptor},
        {{0x9A, 0, 0, 8, 0}, kFromDescriptor},
        {{0xCB}, kFromDescriptor},
        {{0xCF}, kFromDescriptor},
        {{0xFF, 0x2E, 0x00, 0x80}, kFromDescriptor},
        {{0xFF, 0x1E, 0x00, 0x80}, kFromDescriptor},
        {{0xCC}, kBareHandlerSegment * 16},
    };
    for (const auto& [code, base] : cases) {
        start_bare_cpu(code);
        cpu.msw = kMswProtected;
        cpu.gdtr = {0, 0x0000, 0x03};
        put_words(0x30008, {0, 0x5678, 0x04});
        put_words(kBareCodeBase + kBareStackTop, {0, 8, 0});
        step();
        EXPECT_EQ(cpu.cs_base, base) << testing::PrintToString(code);
    }
}

TEST(CpuProtectedMode, LoadAllTakesEveryFieldFromItsPlaceAndEndsTheSlice) {
    start_bare_cpu(Bytes{0x0F, 0x05});
    // Each word of the table tells its own offset.
    for (u16 offset = 0; offset < 0x66; offset += 2) {
        mem_write16(0x800 + offset, 0xF000 + offset);
    }
    EXPECT_EQ(run_slice(1000), 195);
    EXPECT_EQ(cpu.msw, 0xF006);
    EXPECT_EQ(cpu.flags, 0x0018);
    EXPECT_EQ(cpu.ip, 0xF01A);
    EXPECT_THAT(cpu.segments, ElementsAre(0xF024, 0xF022, 0xF020, 0xF01E));
    EXPECT_THAT(cpu.registers, ElementsAre(0xF034, 0xF032, 0xF030, 0xF02E, 0xF02C, 0xF02A, 0xF028, 0xF026));
    EXPECT_THAT(
        (std::array{cpu.es_base, cpu.cs_base, cpu.ss_base, cpu.ds_base, cpu.ea_stack_base, cpu.ea_data_base}),
        ElementsAre(0x38F036, 0x3EF03C, 0x44F042, 0x4AF048, 0x44F042, 0x4AF048));
    EXPECT_THAT(cpu.gdtr, testing::FieldsAre(0xF052, 0xF04E, 0xF050));
    EXPECT_THAT(cpu.idtr, testing::FieldsAre(0xF05E, 0xF05A, 0xF05C));
    EXPECT_THAT(cpu.ldtr, testing::FieldsAre(0xF01C, testing::FieldsAre(0xF058, 0xF054, 0xF056)));
    EXPECT_THAT(cpu.tr, testing::FieldsAre(0xF016, testing::FieldsAre(0xF064, 0xF060, 0xF062)));
}

// Not one below it, nor one at 1 MB, where code that a protected-mode program runs in extended memory keeps
// the bases that its descriptors gave.
TEST(CpuBiosDoor, OnlyANopInTheTopBankRecomputesTheSegmentBases) {
    for (const u32 address : {kBiosBank - 1, kBiosBank, kMegabyte}) {
        SCOPED_TRACE(address);
        start_bare_cpu({});
        cpu_size_extmem(kMegabyte);
        cpu.address_mask = kAddressMaskA20On;
        guest_memory[address] = 0x90;
        cpu.cs() = address < kMegabyte ? 0xF000 : 0xFFFF;
        cpu.cs_base = linear_address(cpu.cs(), 0);
        cpu.ip = address - cpu.cs_base;
        cpu.ds_base = cpu.ea_data_base = 0x123456;
        cpu.ss_base = cpu.ea_stack_base = 0x234560;
        step();
        const bool recomputed = address == kBiosBank;
        EXPECT_EQ(cpu.ea_data_base, recomputed ? kBareCodeBase : 0x123456);
        EXPECT_EQ(cpu.ea_stack_base, recomputed ? kBareCodeBase : 0x234560);
    }
}

TEST(CpuReset, ThroughThePortKeepsTimeAndTheRomBank) {
    start_bare_cpu({});
    cpu.msw = kMswProtected;
    cpu.address_mask = kAddressMaskA20On;
    cpu.itf_bank = 1;
    cpu.total_clocks = 1234;
    cpu_soft_reset();
    EXPECT_EQ(std::tuple(cpu.cs_base + cpu.ip, cpu.ds_base, cpu.msw, cpu.address_mask),
              std::tuple(0xFFFF0, 0, 0, kAddressMaskA20Off));
    EXPECT_EQ(std::pair(cpu.itf_bank, cpu_now()), std::pair(u8{1}, 1234U));
    cpu_power_on();
    EXPECT_EQ(std::pair(cpu.itf_bank, cpu_now()), std::pair(u8{0}, 0U));
}

}  // namespace
}  // namespace mge::test
