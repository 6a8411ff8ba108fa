// The 0Fh opcodes, and as much of protected mode as programs need to reach memory above 1 MB: segment bases
// from descriptors. Not emulated: limits, types, privilege, gates, tasks, the IDT, LAR, LSL, CLTS and ARPL.

#include <algorithm>

#include "core/cpu/flags.h"
#include "core/cpu/operands.h"
#include "core/scheduler/scheduler.h"

namespace mge::interpreter {

namespace {

// A selector's bits 3-15 are the index of an 8-byte descriptor, so masked they are its offset in the table;
// bit 2 names the table; bits 0-1, the requested privilege, are not checked.
constexpr u16 kSelectorLocal = 0x0004;  // the LDT, not the GDT
constexpr u16 kSelectorOffset = 0xFFF8;

// The status word has four bits, PE, MP, EM and TS; the 80286 reads the other twelve as ones, which programs
// take to tell it from its successors.
constexpr u16 kMswReserved = 0xFFF0;

// Where the fields that are read lie in a descriptor; the access byte and a reserved word follow.
constexpr u32 kDescriptorLimit = 0;
constexpr u32 kDescriptorBaseLow = 2;
constexpr u32 kDescriptorBaseHigh = 4;

// A hidden descriptor as LOADALL finds it.
struct CacheImage {
    u16 base_low;
    u16 base_high;  // with the access byte
    u16 limit;

    [[nodiscard]] Descriptor loaded() const { return {limit, base_low, base_high}; }
};

constexpr u32 kLoadAllAddress = 0x800;

// The lists of selectors and registers run from the last to the first.
struct LoadAllImage {
    std::array<u16, 3> unused_1;
    u16 msw;
    std::array<u16, 7> unused_2;
    u16 tr;
    u16 flags;
    u16 ip;
    u16 ldtr;
    std::array<u16, 4> reversed_selectors;
    std::array<u16, 8> reversed_registers;
    std::array<CacheImage, 4> segments;
    CacheImage gdt;
    CacheImage ldt;
    CacheImage idt;
    CacheImage tss;
};
static_assert(sizeof(LoadAllImage) == 0x66);

Descriptor read_descriptor(const Descriptor& table, u16 selector) {
    const u32 address = table.base() + (selector & kSelectorOffset);
    return {mem_read16(address + kDescriptorLimit), mem_read16(address + kDescriptorBaseLow),
            mem_read8(address + kDescriptorBaseHigh)};
}

void load_system_segment(SystemSegment& segment, u16 selector) {
    segment = {selector, read_descriptor(cpu.gdtr, selector)};
}

// The 80286 has a base of three bytes and stores the fourth as FFh, whatever LGDT or LIDT was given: programs
// tell it from its successors so.
void store_table(CodeStream& code, ModRm modrm, s32 clocks, const Descriptor& table) {
    constexpr u16 kUnusedByte = 0xFF00;
    with_memory_operand(code, modrm, clocks, [&](EffectiveAddress operand) {
        mem_write16(operand.word_address(0), table.limit);
        mem_write16(operand.word_address(1), table.base_low);
        mem_write16(operand.word_address(2), table.base_high | kUnusedByte);
    });
}

void load_table(CodeStream& code, ModRm modrm, s32 clocks, Descriptor& table) {
    with_memory_operand(code, modrm, clocks, [&](EffectiveAddress operand) {
        table = {operand.word(0), operand.word(1), operand.word(2)};
    });
}

// 0F 00, in protected mode only.
void selector_group(CodeStream& code) {
    enum : unsigned { kSldt, kStr, kLldt, kLtr };
    const ModRm modrm = fetch_modrm(code);
    const auto operand = [&](Clocks clocks) { return Operand<u16>(decode(code, modrm), clocks); };
    switch (modrm.reg) {
        case kSldt:
            return operand({2, 3}).write(cpu.ldtr.selector);
        case kStr:
            return operand({3, 6}).write(cpu.tr.selector);
        case kLldt:
            return load_system_segment(cpu.ldtr, operand({17, 19}).read());
        case kLtr:
            return load_system_segment(cpu.tr, operand({17, 19}).read());
        default:
            // VERR and VERW have nothing to verify.
            operand({14, 16});
    }
}

// 0F 01.
void table_group(CodeStream& code) {
    enum : unsigned { kSgdt, kSidt, kLgdt, kLidt, kSmsw, kSmswAlias };
    const ModRm modrm = fetch_modrm(code);
    switch (modrm.reg) {
        case kSgdt:
            return store_table(code, modrm, 11, cpu.gdtr);
        case kSidt:
            return store_table(code, modrm, 12, cpu.idtr);
        case kLgdt:
            return load_table(code, modrm, 11, cpu.gdtr);
        case kLidt:
            return load_table(code, modrm, 12, cpu.idtr);
        case kSmsw:
        case kSmswAlias:
            return Operand<u16>(decode(code, modrm), {3, 6}).write(cpu.msw | kMswReserved);
        default:
            // LMSW. Only a reset leaves protected mode.
            cpu.msw = (Operand<u16>(decode(code, modrm), {3, 6}).read() & ~kMswReserved) |
                      (cpu.msw & kMswProtected);
    }
}

// Selectors and bases are loaded independently, which lets real-mode programs reach extended memory.
void loadall(CodeStream& code) {
    charge(195);
    const auto image = load_le<LoadAllImage>(&guest_memory[kLoadAllAddress]);
    cpu.msw = image.msw;
    replace_flags(image.flags & kLoadableFlags);
    code.jump(image.ip);
    std::ranges::reverse_copy(image.reversed_registers, cpu.registers.begin());
    for (const Segment segment : {kEs, kCs, kSs, kDs}) {
        set_segment(segment, image.reversed_selectors[kDs - segment],
                    image.segments[segment].loaded().base());
    }
    cpu.gdtr = image.gdt.loaded();
    cpu.idtr = image.idt.loaded();
    cpu.ldtr = {image.ldtr, image.ldt.loaded()};
    cpu.tr = {image.tr, image.tss.loaded()};
    sched_end_slice();
}

}  // namespace

u32 cpu_selector_base(u16 selector) {
    return read_descriptor((selector & kSelectorLocal) != 0 ? cpu.ldtr.cache : cpu.gdtr, selector).base();
}

void system_instruction(CodeStream& code) {
    enum : u8 { kSelectorGroup = 0x00, kTableGroup = 0x01, kLoadAll = 0x05 };
    const u8 opcode = code.fetch<u8>();
    if (opcode == kSelectorGroup && is_protected_mode()) {
        selector_group(code);
    } else if (opcode == kTableGroup) {
        table_group(code);
    } else if (opcode == kLoadAll) {
        loadall(code);
    } else {
        invalid_opcode(code);
    }
}

}  // namespace mge::interpreter
