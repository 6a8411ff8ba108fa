// Repeated string instructions that give way at the end of a slice: run in slices of a few clocks, each form,
// each element size, each direction and each segment override must end exactly as it does in one long slice,
// with no element read, written, sent or counted twice or skipped, and each slice charged for its own
// elements and one start.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/cpu/cpu.h"
#include "core/iobus/iobus.h"
#include "core/memory/memory.h"
#include "support/bare_cpu.h"
#include "support/files.h"

namespace mge::test {
namespace {

constexpr u16 kDataPort = 0x00D0;
constexpr u16 kCount = 300;
constexpr u16 kSource = 0x2000;
constexpr u16 kDestination = 0x6000;
constexpr u16 kSpan = 0x400;  // each way from the start, more than kCount words
constexpr u16 kScanned = 0x5A5A;
constexpr u16 kArithmetic = kFlagCarry | kFlagParity | kFlagAuxiliary | kFlagZero | kFlagSign | kFlagOverflow;

// The segments, each apart from the others, so that an override that is lost reads elsewhere.
constexpr u16 kDataSegment = 0x3000;
constexpr u16 kExtraSegment = 0x4000;
constexpr u16 kStackSegment = 0x5000;

struct PortAccess {
    bool write;
    u8 value;
    bool operator==(const PortAccess&) const = default;
};
std::vector<PortAccess> port_log;

u8 read_data_port(Port) {
    const u8 value = static_cast<u8>(0x31 + 7 * port_log.size());
    port_log.push_back({false, value});
    return value;
}

void write_data_port(Port, u8 value) {
    port_log.push_back({true, value});
}

enum class Op { Movs, Cmps, Stos, Lods, Scas, Ins, Outs };

struct Form {
    const char* name;
    Op op;
    u8 opcode;  // the byte form; the word form is one above
    s32 start;
    s32 element;
};

constexpr Form kForms[] = {
    {"MOVS", Op::Movs, 0xA4, 5, 4}, {"CMPS", Op::Cmps, 0xA6, 5, 9}, {"STOS", Op::Stos, 0xAA, 4, 3},
    {"LODS", Op::Lods, 0xAC, 5, 4}, {"SCAS", Op::Scas, 0xAE, 5, 8}, {"INS", Op::Ins, 0x6C, 5, 4},
    {"OUTS", Op::Outs, 0x6E, 5, 4},
};

// The byte of element index `i` counted from the start, in the data it compares with.
u8 pattern(u32 offset) {
    return static_cast<u8>(offset * 13 + (offset >> 8) * 5 + 1);
}

// Where the source differs from the destination (REPE) or equals it (REPNE): an element that lies
// differently far along in each segment, so that the element at which a compare stops names the segment.
u16 mark_of(u16 segment) {
    switch (segment) {
        case kDataSegment:
            return 70;
        case kExtraSegment:
            return 120;
        case kStackSegment:
            return 170;
        default:
            return 220;  // CS
    }
}

// Sources in each segment, the destination in ES, and AX, all laid out for the form and the repeat.
void lay_out(const Form& form, bool words, bool down, bool while_equal) {
    const u32 size = words ? 2 : 1;
    const auto marked = [&](u16 segment, u32 byte) {
        const u32 element = byte / size;
        return element == mark_of(segment);
    };
    for (const u16 segment : {kBareSegment, kDataSegment, kExtraSegment, kStackSegment}) {
        for (u32 byte = 0; byte < kSpan; ++byte) {
            const u16 offset = static_cast<u16>(down ? kSource + size - 1 - byte : kSource + byte);
            // Each element of the source, byte by byte, is the destination's, or its complement.
            const u32 destination_byte = down ? kDestination + size - 1 - byte : kDestination + byte;
            const bool differs = marked(segment, byte) == while_equal;
            const u8 value = static_cast<u8>(pattern(destination_byte) ^ (differs ? 0xFF : 0x00));
            mem_write8(linear_address(segment, offset), value);
        }
    }
    for (u32 byte = 0; byte < kSpan; ++byte) {
        const u16 offset = static_cast<u16>(down ? kDestination + size - 1 - byte : kDestination + byte);
        u8 value = pattern(offset);
        if (form.op == Op::Scas) {
            // AX, all along but at one element.
            const bool equal = marked(kExtraSegment, byte) != while_equal;
            value = equal ? static_cast<u8>(kScanned) : static_cast<u8>(~kScanned);
        }
        mem_write8(linear_address(kExtraSegment, offset), value);
    }
}

struct Outcome {
    std::vector<u8> destination;
    std::vector<u16> registers;
    u16 flags;
    u16 ip;
    std::vector<PortAccess> ports;
    bool operator==(const Outcome&) const = default;
};

Outcome outcome() {
    Outcome result;
    for (u32 offset = kDestination - kSpan; offset < kDestination + kSpan; ++offset) {
        result.destination.push_back(mem_read8(linear_address(kExtraSegment, offset)));
    }
    result.registers = {cpu.ax(), cpu.cx(), cpu.si(), cpu.di()};
    result.flags = cpu.flags & kArithmetic;
    result.ip = cpu.ip;
    result.ports = port_log;
    return result;
}

struct SlicedRun {
    Outcome outcome;
    int cuts = 0;
    std::string fault;  // how a slice went wrong, if one did
};

SlicedRun run(const Bytes& code, const Form& form, bool words, bool down, bool while_equal, s32 slice) {
    start_bare_cpu(code);
    ioport_build_classes();
    ioport_build_pages();
    ioport_set_wait(0);
    for (const Port port : {kDataPort, static_cast<Port>(kDataPort + 1)}) {
        ioport_set_reader(port, read_data_port);
        ioport_set_writer(port, write_data_port);
    }
    port_log.clear();
    cpu.segments[kDs] = kDataSegment;
    cpu.ds_base = cpu.ea_data_base = kDataSegment * 16U;
    cpu.segments[kEs] = kExtraSegment;
    cpu.es_base = kExtraSegment * 16U;
    cpu.segments[kSs] = kStackSegment;
    cpu.ss_base = cpu.ea_stack_base = kStackSegment * 16U;
    lay_out(form, words, down, while_equal);
    cpu.ax() = kScanned;
    cpu.cx() = kCount;
    cpu.dx() = kDataPort;
    cpu.si() = kSource;
    cpu.di() = kDestination;
    cpu.flags = down ? kFlagDirection : 0;

    SlicedRun result;
    // Slices of lengths that change from one to the next, so that the cuts come after every kind of element.
    static constexpr s32 kLengths[] = {1, 2, 3, 5, 8, 13, 4, 9, 17, 6};
    for (int index = 0; cpu.ip == 0 && index < 10 * kCount; ++index) {
        const s32 length = slice != 0 ? slice : kLengths[index % std::size(kLengths)];
        const u16 before = cpu.cx();
        const s32 passed = run_slice(length);
        if (cpu.ip != 0) {
            break;
        }
        ++result.cuts;
        const s32 elements = before - cpu.cx();
        if (elements < 1 || passed != form.start + elements * form.element) {
            result.fault = "a slice of " + std::to_string(length) + " ran " + std::to_string(elements) +
                           " elements in " + std::to_string(passed) + " clocks";
            break;
        }
        if (cpu.prefix_count != 0 || cpu.ea_data_base != cpu.ds_base || cpu.ea_stack_base != cpu.ss_base) {
            result.fault = "the prefixes outlived the slice";
            break;
        }
    }
    result.outcome = outcome();
    return result;
}

TEST(CpuStringCut, EveryRepeatedFormResumesExactlyWhereItGaveWay) {
    const struct {
        const char* name;
        Bytes prefixes;
        u16 segment;  // of the source
    } overrides[] = {
        {"", {}, kDataSegment},         {"ES:", {0x26}, kExtraSegment}, {"CS:", {0x2E}, kBareSegment},
        {"SS:", {0x36}, kStackSegment}, {"DS:", {0x3E}, kDataSegment},
    };
    for (const Form& form : kForms) {
        for (const u8 repeat : {0xF3, 0xF2}) {
            const bool compares = form.op == Op::Cmps || form.op == Op::Scas;
            if (repeat == 0xF2 && !compares) {
                continue;
            }
            const bool while_equal = repeat == 0xF3;
            for (const bool words : {false, true}) {
                for (const bool down : {false, true}) {
                    for (const auto& override : overrides) {
                        for (const bool override_first : {false, true}) {
                            if (override.prefixes.empty() && override_first) {
                                continue;
                            }
                            Bytes code;
                            if (override_first) {
                                code = override.prefixes;
                                code.push_back(repeat);
                            } else {
                                code = {repeat};
                                code.insert(code.end(), override.prefixes.begin(), override.prefixes.end());
                            }
                            code.push_back(static_cast<u8>(form.opcode + (words ? 1 : 0)));
                            SCOPED_TRACE(std::string(repeat == 0xF3 ? "REP(E) " : "REPNE ") + override.name +
                                         form.name + (words ? "W" : "B") + (down ? " down" : " up") +
                                         (override_first ? ", override first" : ""));
                            const SlicedRun whole = run(code, form, words, down, while_equal, 1'000'000);
                            ASSERT_EQ(whole.outcome.ip, code.size());
                            const SlicedRun cut = run(code, form, words, down, while_equal, 0);
                            EXPECT_EQ(cut.fault, "");
                            EXPECT_GT(cut.cuts, 20);
                            EXPECT_TRUE(cut.outcome == whole.outcome)
                                << "CX " << cut.outcome.registers[1] << " against "
                                << whole.outcome.registers[1] << ", SI " << cut.outcome.registers[2]
                                << " against " << whole.outcome.registers[2] << ", AX "
                                << cut.outcome.registers[0] << " against " << whole.outcome.registers[0]
                                << ", " << cut.outcome.ports.size() << " port accesses against "
                                << whole.outcome.ports.size();
                            // Where the compare stopped names the segment that the source was read in.
                            if (compares) {
                                const u16 expected_left =
                                    kCount - mark_of(form.op == Op::Scas ? kExtraSegment : override.segment) -
                                    1;
                                EXPECT_EQ(whole.outcome.registers[1], expected_left);
                                EXPECT_EQ((whole.outcome.flags & kFlagZero) != 0, !while_equal);
                            } else {
                                EXPECT_EQ(whole.outcome.registers[1], 0);
                            }
                            // A word takes one access or two, as the bus decodes the port.
                            if (form.op == Op::Ins || form.op == Op::Outs) {
                                const std::size_t accesses = whole.outcome.ports.size();
                                EXPECT_TRUE(accesses == kCount || (words && accesses == 2U * kCount))
                                    << accesses;
                            }
                        }
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace mge::test
