// The clocks of every group of instructions, in each of their forms, wherever the code and its operands lie:
// in conventional memory, where the fast copies run; with the code beyond it, where the memory map's table
// runs; and with every operand, the stack included, in a bank that charges a wait for each access, which the
// ports do as well.

#include <gmock/gmock.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/cpu/cpu.h"
#include "core/iobus/iobus.h"
#include "core/memory/memory.h"
#include "support/bare_cpu.h"
#include "support/files.h"

namespace mge::test {
namespace {

constexpr s32 kWait = 10;
constexpr u16 kMappedCode = 0xE800;  // read-only RAM beyond conventional memory
constexpr u16 kWaitingData = 0xD000;

struct Case {
    Bytes code;
    s32 clocks;
    int accesses;  // of memory beyond the code, and of ports
    u16 cx = 3;
    u16 flags = 0;
};

enum class Placement { Conventional, MappedCode, WaitingData };

const MemBankHandlers kWaitingBank{
    [](u32 address) -> u8 {
        cpu.remaining_clocks -= kWait;
        return guest_memory[address];
    },
    [](u32 address, u8 value) {
        cpu.remaining_clocks -= kWait;
        guest_memory[address] = value;
    },
    [](u32 address) -> u16 {
        cpu.remaining_clocks -= kWait;
        return load_le<u16>(&guest_memory[address]);
    },
    [](u32 address, u16 value) {
        cpu.remaining_clocks -= kWait;
        store_le<u16>(&guest_memory[address], value);
    },
};

// AX is 1, CX and the flags as the case says, BX points at two words of 1, BP is 2000h, SI and DI are 0.
// Runs a slice of `slice` clocks, and returns how many passed: with a slice as long as the instruction should
// take, REP MOVS and REP STOS run to their end, and one that takes fewer runs on into the HLT behind it.
s32 clocks_of(const Case& test, Placement placement, s32 slice) {
    start_bare_cpu(test.code);
    ioport_build_pages();
    ioport_set_wait(placement == Placement::WaitingData ? kWait : 0);
    u16 data = kBareSegment;
    if (placement == Placement::MappedCode) {
        const u32 code = linear_address(kMappedCode, 0);
        std::ranges::copy(test.code, &guest_memory[code]);
        guest_memory[code + test.code.size()] = 0xF4;
        cpu.segments[kCs] = kMappedCode;
        cpu.cs_base = code;
    } else if (placement == Placement::WaitingData) {
        data = kWaitingData;
        mem_install_bank(linear_address(data, 0), kWaitingBank);
        for (const Segment segment : {kEs, kSs, kDs}) {
            cpu.segments[segment] = data;
        }
        cpu.es_base = cpu.ss_base = cpu.ds_base = cpu.ea_stack_base = cpu.ea_data_base =
            linear_address(data, 0);
        // The stack within the bank, at either side of SP.
        cpu.sp() = kSegmentSize / 4;
    }
    store_le<u16>(&guest_memory[linear_address(data, 0x100)], 1);
    store_le<u16>(&guest_memory[linear_address(data, 0x102)], 1);
    cpu.ax() = 1;
    cpu.cx() = test.cx;
    cpu.bx() = 0x100;
    cpu.bp() = 0x2000;  // for ENTER and LEAVE
    cpu.flags = test.flags;
    const s32 clocks = run_slice(slice);
    mem_select_rom_map(RomMap::Normal);
    return clocks;
}

// An instruction with a ModR/M byte: its operand is AX or AL, or [BX]; `tail` is its immediate.
struct Form {
    Bytes opcode;
    unsigned reg;
    s32 in_register;  // 0: an invalid opcode
    s32 in_memory;
    int register_accesses;
    int memory_accesses;
    Bytes tail = {};
};

constexpr s32 kEntry = 20;
constexpr int kEntryAccesses = 3;

std::vector<Case> cases_of(const std::vector<Form>& forms) {
    std::vector<Case> cases;
    for (const auto& [opcode, reg, in_register, in_memory, register_accesses, memory_accesses, tail] :
         forms) {
        for (const u8 rm : {0xC0, 0x07}) {
            Bytes code = opcode;
            code.push_back(static_cast<u8>(rm | reg << 3));
            code.insert(code.end(), tail.begin(), tail.end());
            const bool in_register_form = rm == 0xC0;
            const s32 clocks = in_register_form ? in_register : in_memory;
            const int accesses = in_register_form ? register_accesses : memory_accesses;
            cases.push_back(clocks == 0 ? Case{code, kEntry, kEntryAccesses} : Case{code, clocks, accesses});
        }
    }
    return cases;
}

const std::vector<Form>& forms() {
    // clang-format off
    static const std::vector<Form> forms{
        // Arithmetic and logic.
        {{0x00}, 0, 2, 7, 0, 2}, {{0x01}, 0, 2, 7, 0, 2}, {{0x02}, 0, 2, 7, 0, 1}, {{0x03}, 0, 2, 7, 0, 1},
        {{0x08}, 0, 2, 7, 0, 2}, {{0x0B}, 0, 2, 7, 0, 1}, {{0x10}, 0, 2, 7, 0, 2}, {{0x13}, 0, 2, 7, 0, 1},
        {{0x18}, 0, 2, 7, 0, 2}, {{0x1A}, 0, 2, 7, 0, 1}, {{0x21}, 0, 2, 7, 0, 2}, {{0x22}, 0, 2, 7, 0, 1},
        {{0x28}, 0, 2, 7, 0, 2}, {{0x2B}, 0, 2, 7, 0, 1}, {{0x31}, 0, 2, 7, 0, 2}, {{0x32}, 0, 2, 7, 0, 1},
        {{0x38}, 0, 2, 6, 0, 1}, {{0x39}, 0, 2, 6, 0, 1}, {{0x3A}, 0, 2, 6, 0, 1}, {{0x3B}, 0, 2, 6, 0, 1},
        {{0x80}, 0, 3, 7, 0, 2, {5}},    {{0x80}, 7, 3, 7, 0, 1, {5}},    {{0x81}, 2, 3, 7, 0, 2, {5, 0}},
        {{0x81}, 7, 3, 7, 0, 1, {5, 0}}, {{0x82}, 5, 3, 7, 0, 2, {5}},    {{0x83}, 1, 3, 7, 0, 2, {5}},
        {{0x83}, 7, 3, 7, 0, 1, {5}},
        {{0x84}, 0, 2, 6, 0, 1}, {{0x85}, 0, 2, 6, 0, 1},
        {{0xF6}, 0, 2, 6, 0, 1, {5}},    {{0xF6}, 1, 2, 6, 0, 1, {5}},    {{0xF7}, 0, 2, 6, 0, 1, {5, 0}},
        {{0xF6}, 2, 2, 7, 0, 2},  {{0xF7}, 2, 2, 7, 0, 2},  {{0xF6}, 3, 2, 7, 0, 2},  {{0xF7}, 3, 2, 7, 0, 2},
        {{0xF6}, 4, 13, 16, 0, 1}, {{0xF6}, 5, 13, 16, 0, 1}, {{0xF7}, 4, 21, 24, 0, 1}, {{0xF7}, 5, 21, 24, 0, 1},
        {{0xF6}, 6, 14, 17, 0, 1}, {{0xF6}, 7, 17, 20, 0, 1}, {{0xF7}, 6, 22, 25, 0, 1}, {{0xF7}, 7, 25, 28, 0, 1},
        {{0x69}, 0, 21, 24, 0, 1, {3, 0}}, {{0x6B}, 0, 21, 24, 0, 1, {3}},
        {{0xFE}, 0, 2, 7, 0, 2},  {{0xFE}, 1, 2, 7, 0, 2},  {{0xFF}, 0, 2, 7, 0, 2},  {{0xFF}, 1, 2, 7, 0, 2},
        // Shifts and rotates: by 1, by CL (3), and by an immediate.
        {{0xD0}, 0, 2, 7, 0, 2},  {{0xD0}, 4, 2, 7, 0, 2},  {{0xD1}, 3, 2, 7, 0, 2},  {{0xD1}, 7, 2, 7, 0, 2},
        {{0xD2}, 1, 2, 7, 0, 2},  {{0xD2}, 5, 2, 7, 0, 2},  {{0xD3}, 2, 8, 11, 0, 2}, {{0xD3}, 6, 8, 11, 0, 2},
        {{0xC0}, 4, 2, 7, 0, 2, {9}},     {{0xC0}, 0, 2, 7, 0, 2, {31}},
        {{0xC1}, 5, 22, 25, 0, 2, {17}},  {{0xC1}, 1, 36, 39, 0, 2, {31}},
        // Moves.
        {{0x88}, 0, 3, 5, 0, 1},  {{0x89}, 0, 3, 5, 0, 1},  {{0x8A}, 0, 2, 5, 0, 1},  {{0x8B}, 0, 2, 5, 0, 1},
        {{0x8C}, 0, 2, 3, 0, 1},  {{0x8C}, 1, 2, 3, 0, 1},  {{0x8C}, 6, 2, 3, 0, 1},
        {{0x8E}, 0, 2, 5, 0, 1},  {{0x8E}, 3, 2, 5, 0, 1},
        {{0x8E}, 1, 2 + kEntry, 5 + kEntry, kEntryAccesses, kEntryAccesses},  // MOV CS
        {{0xC6}, 0, 2, 3, 0, 1, {5}},     {{0xC7}, 0, 2, 3, 0, 1, {5, 0}},  {{0xC6}, 6, 2, 3, 0, 1, {5}},
        {{0x8D}, 0, 3 + kEntry, 3, kEntryAccesses, 0},
        {{0xC4}, 0, 0, 3, 0, 2},  {{0xC5}, 0, 0, 3, 0, 2},
        {{0x86}, 0, 3, 5, 0, 2},  {{0x87}, 0, 3, 5, 0, 2},
        {{0xD8}, 0, 2, 2, 0, 0},  {{0xDF}, 7, 2, 2, 0, 0},
        // The stack.
        {{0x8F}, 0, 5, 5, 1, 2},  {{0x8F}, 4, 5, 5, 1, 2},
        {{0xFF}, 6, 3, 5, 1, 2},  {{0xFF}, 7, 5, 5, 1, 1},
        // Control transfer.
        {{0xFF}, 2, 7, 11, 1, 2}, {{0xFF}, 3, 0, 16, 0, 4},
        {{0xFF}, 4, 7, 11, 0, 1}, {{0xFF}, 5, 0, 11, 0, 2},
        {{0x62}, 0, 0, 13, 0, 2},
        // The system instructions of real-address mode.
        {{0x0F, 0x01}, 0, 0, 11, 0, 3}, {{0x0F, 0x01}, 1, 0, 12, 0, 3},
        {{0x0F, 0x01}, 2, 0, 11, 0, 3}, {{0x0F, 0x01}, 3, 0, 12, 0, 3},
        {{0x0F, 0x01}, 4, 3, 6, 0, 1},  {{0x0F, 0x01}, 6, 3, 6, 0, 1},
        // Prefixes cost nothing, whatever follows them.
        {{0x26, 0x01}, 0, 2, 7, 0, 2},  {{0x2E, 0x3E, 0x8B}, 0, 2, 5, 0, 1},
        {{0xF3, 0x01}, 0, 2, 7, 0, 2},  {{0xF2, 0x36, 0xF7}, 6, 22, 25, 0, 1},
    };
    // clang-format on
    return forms;
}

std::vector<Case> fixed_cases() {
    constexpr u16 kOverflow = 0x0800;
    constexpr u16 kZero = 0x0040;
    // clang-format off
    std::vector<Case> cases{
        {{0x04, 5}, 3, 0}, {{0x0D, 5, 0}, 3, 0}, {{0x15, 5, 0}, 3, 0}, {{0x1C, 5}, 3, 0}, {{0x25, 5, 0}, 3, 0},
        {{0x2C, 5}, 3, 0}, {{0x35, 5, 0}, 3, 0}, {{0x3C, 5}, 3, 0}, {{0xA8, 5}, 3, 0}, {{0xA9, 5, 0}, 3, 0},
        {{0x27}, 3, 0}, {{0x2F}, 3, 0}, {{0x37}, 3, 0}, {{0x3F}, 3, 0},
        {{0xD4, 10}, 16, 0}, {{0xD4, 0}, 16 + kEntry, kEntryAccesses}, {{0xD5, 10}, 14, 0}, {{0xD6}, 2, 0},
        {{0x98}, 2, 0}, {{0x99}, 2, 0},
        {{0xF6, 0xF1}, 14 + kEntry, kEntryAccesses, 0},  // DIV CL with CL = 0
        {{0xF7, 0xF9}, 25 + kEntry, kEntryAccesses, 0},  // IDIV CX with CX = 0
        {{0xD3, 0xE0}, 5, 0, 0x20},  // a count that masks to 0
        {{0xA0, 0, 1}, 5, 1}, {{0xA1, 0, 1}, 5, 1}, {{0xA2, 0, 1}, 5, 1}, {{0xA3, 0, 1}, 5, 1},
        {{0xB0, 5}, 2, 0}, {{0xBF, 5, 0}, 2, 0},
        {{0x90}, 3, 0}, {{0x93}, 3, 0}, {{0xD7}, 5, 1},
        {{0x9E}, 2, 0}, {{0x9F}, 2, 0}, {{0xF5}, 2, 0}, {{0xF8}, 2, 0}, {{0xF9}, 2, 0}, {{0xFA}, 2, 0},
        {{0xFC}, 2, 0}, {{0xFD}, 2, 0}, {{0x9B}, 2, 0}, {{0xF0, 0x40}, 2 + 2, 0}, {{0xF1}, 2, 0},
        {{0x50}, 3, 1}, {{0x54}, 3, 1}, {{0x58}, 5, 1}, {{0x5F}, 5, 1},
        {{0x06}, 3, 1}, {{0x0E}, 3, 1}, {{0x16}, 3, 1}, {{0x1E}, 3, 1}, {{0x07}, 5, 1}, {{0x1F}, 5, 1},
        {{0x9C}, 3, 1}, {{0x9D}, 5, 1}, {{0x60}, 17, 8}, {{0x61}, 19, 7},
        {{0x68, 5, 0}, 3, 1}, {{0x6A, 5}, 3, 1},
        {{0xC8, 8, 0, 0}, 11, 1}, {{0xC8, 8, 0, 1}, 15, 2}, {{0xC8, 8, 0, 3}, 4 * 3 + 16, 6},
        {{0xC8, 8, 0, 0x22}, 4 * 2 + 16, 4}, {{0xC9}, 5, 1},
        {{0xE2, 0}, 8, 0}, {{0xE2, 0}, 4, 0, 1}, {{0xE1, 0}, 4, 0}, {{0xE1, 0}, 8, 0, 3, kZero},
        {{0xE0, 0}, 8, 0}, {{0xE0, 0}, 4, 0, 3, kZero}, {{0xE3, 0}, 4, 0}, {{0xE3, 0}, 8, 0, 0},
        {{0xEB, 0}, 7, 0}, {{0xE9, 0, 0}, 7, 0}, {{0xEA, 0, 0, 0, 0x10}, 11, 0}, {{0xE8, 0, 0}, 7, 1},
        {{0x9A, 0, 0, 0, 0x10}, 13, 2}, {{0xC3}, 11, 1}, {{0xC2, 4, 0}, 11, 1}, {{0xCB}, 15, 2},
        {{0xCA, 4, 0}, 15, 2},
        {{0xCC}, 3 + kEntry, kEntryAccesses}, {{0xCD, 0x21}, 3 + kEntry, kEntryAccesses},
        {{0xCE}, 4, 0}, {{0xCE}, 4 + kEntry, kEntryAccesses, 3, kOverflow}, {{0xCF}, 31, 3},
        {{0x0F, 0x05}, 195, 0},
        // Strings, once.
        {{0xA4}, 5, 2}, {{0xA5}, 5, 2}, {{0xA6}, 8, 2}, {{0xA7}, 8, 2}, {{0xAA}, 3, 1}, {{0xAB}, 3, 1},
        {{0xAC}, 5, 1}, {{0xAD}, 5, 1}, {{0xAE}, 7, 1}, {{0xAF}, 7, 1},
        {{0x6C}, 5, 2}, {{0x6D}, 5, 2}, {{0x6E}, 3, 2}, {{0x6F}, 3, 2},
        // Ports.
        {{0xE4, 0x80}, 5, 1}, {{0xE5, 0x80}, 5, 1}, {{0xE6, 0x80}, 3, 1}, {{0xE7, 0x80}, 3, 1},
        {{0xEC}, 5, 1}, {{0xED}, 5, 1}, {{0xEE}, 3, 1}, {{0xEF}, 3, 1},
    };
    // Repeated strings, each for three elements and for none. SI and DI point at the same bytes, and AL at
    // none of them.
    struct Repeated {
        Bytes code;
        s32 start;
        s32 element;
        int accesses;  // for each element
        int elements = 3;
    };
    const std::vector<Repeated> repeated{
        {{0xF3, 0xA4}, 5, 4, 2}, {{0xF3, 0xA5}, 5, 4, 2}, {{0xF2, 0xA5}, 5, 4, 2},
        {{0xF3, 0xAA}, 4, 3, 1}, {{0xF3, 0xAB}, 4, 3, 1}, {{0xF2, 0xAA}, 4, 3, 1},
        {{0xF3, 0xAC}, 5, 4, 1}, {{0xF3, 0xAD}, 5, 4, 1},
        {{0xF3, 0x6C}, 5, 4, 2}, {{0xF3, 0x6D}, 5, 4, 2}, {{0xF3, 0x6E}, 5, 4, 2}, {{0xF2, 0x6F}, 5, 4, 2},
        {{0xF3, 0xA6}, 5, 9, 2}, {{0xF3, 0xA7}, 5, 9, 2}, {{0xF2, 0xA6}, 5, 9, 2, 1}, {{0xF2, 0xA7}, 5, 9, 2, 1},
        {{0xF3, 0xAE}, 5, 8, 1, 1}, {{0xF3, 0xAF}, 5, 8, 1, 1}, {{0xF2, 0xAE}, 5, 8, 1}, {{0xF2, 0xAF}, 5, 8, 1},
        {{0x26, 0xF3, 0xA5}, 5, 4, 2}, {{0xF3, 0x26, 0xA6}, 5, 9, 2},
    };
    // clang-format on
    for (const auto& [code, start, element, accesses, elements] : repeated) {
        cases.push_back({code, start + elements * element, elements * accesses});
        cases.push_back({code, start, 0, 0});
    }
    // Every conditional jump: with the flags clear the odd ones are taken.
    for (u8 condition = 0; condition < 16; ++condition) {
        cases.push_back({{static_cast<u8>(0x70 + condition), 0}, condition % 2 == 0 ? 3 : 7, 0});
    }
    return cases;
}

TEST(CpuClocksTable, EveryGroupInEveryFormAndPlace) {
    std::vector<Case> cases = cases_of(forms());
    const std::vector<Case> fixed = fixed_cases();
    cases.insert(cases.end(), fixed.begin(), fixed.end());
    for (const Case& test : cases) {
        std::string name;
        for (const u8 byte : test.code) {
            constexpr char kDigits[] = "0123456789ABCDEF";
            name += {kDigits[byte >> 4], kDigits[byte & 15], ' '};
        }
        name += "with CX = " + std::to_string(test.cx);
        const auto check = [&](Placement placement, s32 expected, const char* where) {
            const s32 clocks = clocks_of(test, placement, expected);
            EXPECT_EQ(clocks, expected) << name << ", " << where << "; alone in a slice of 1 it takes "
                                        << clocks_of(test, placement, 1);
        };
        check(Placement::Conventional, test.clocks, "in conventional memory");
        check(Placement::MappedCode, test.clocks, "with the code beyond it");
        check(Placement::WaitingData, test.clocks + test.accesses * kWait,
              "with the data in a bank that waits");
    }
}

}  // namespace
}  // namespace mge::test
