// The ModR/M byte and the operands that it names. No segment limit is checked.

#pragma once

#include <bit>
#include <type_traits>
#include <utility>

#include "core/cpu/interpreter.h"

namespace mge::interpreter {

struct ModRm {
    static constexpr unsigned kFirstRegisterForm = 0xC0;

    unsigned byte;
    bool is_register = byte >= kFirstRegisterForm;
    unsigned reg = byte >> 3 & 7;  // a register, or in a group of opcodes the operation
    unsigned rm = byte & 7;
};

inline ModRm fetch_modrm(CodeStream& code) {
    return {code.fetch<u8>()};
}

// The register of type T with this number in the encoding. Bit 2 of a byte register's selects the high half.
// A word register is reached through data(): after a store through std::array's operator[] with an index that
// is not a constant, GCC can no longer tell what else in CpuState has changed, and loads the remaining clocks
// again.
template <typename T>
T& reg(unsigned number) {
    if constexpr (sizeof(T) == 1) {
        return bytes_of(cpu.registers)[(number & 3) * 2 + (number >> 2)];
    } else {
        return cpu.registers.data()[number];
    }
}

// An immediate or a displacement that is encoded as `Encoded` (s8 is sign-extended) and used as T.
template <typename T, typename Encoded = T>
T fetch_as(CodeStream& code) {
    return static_cast<T>(static_cast<Encoded>(code.fetch<std::make_unsigned_t<Encoded>>()));
}

struct EffectiveAddress {
    u32 base;
    u16 offset;

    // An operand of several words wraps within its segment.
    [[nodiscard]] u32 word_address(unsigned index) const {
        return base + static_cast<u16>(offset + 2 * index);
    }
    [[nodiscard]] u16 word(unsigned index) const { return mem_read16(word_address(index)); }
};

// Where a memory form of the ModR/M byte stands in the switch below: its rm field with mod beside it, which
// is the byte rotated left by two places, without reg. Each fast copy of an instruction has a table of its
// own for the switch, of 32 entries in place of the 136 that the byte's own order would take.
constexpr unsigned ea_form(unsigned mod, unsigned rm) {
    return (rm << 2 | mod) & 037;
}

// These three take a ModR/M byte of a memory form and consume its displacement.
inline EffectiveAddress cpu_decode_ea_pair(CodeStream& code, ModRm modrm) {
    const auto data = [](unsigned sum) { return EffectiveAddress{cpu.ea_data_base, static_cast<u16>(sum)}; };
    const auto stack = [](unsigned sum) {
        return EffectiveAddress{cpu.ea_stack_base, static_cast<u16>(sum)};
    };
    const auto d8 = [&code] { return fetch_as<u16, s8>(code); };
    const auto d16 = [&code] { return code.fetch<u16>(); };

    // clang-format off
    switch (std::rotl(static_cast<u8>(modrm.byte), 2) & 037) {
        case ea_form(0, 0): return data(cpu.bx() + cpu.si());
        case ea_form(0, 1): return data(cpu.bx() + cpu.di());
        case ea_form(0, 2): return stack(cpu.bp() + cpu.si());
        case ea_form(0, 3): return stack(cpu.bp() + cpu.di());
        case ea_form(0, 4): return data(cpu.si());
        case ea_form(0, 5): return data(cpu.di());
        case ea_form(0, 6): return data(d16());
        case ea_form(0, 7): return data(cpu.bx());
        case ea_form(1, 0): return data(d8() + cpu.bx() + cpu.si());
        case ea_form(1, 1): return data(d8() + cpu.bx() + cpu.di());
        case ea_form(1, 2): return stack(d8() + cpu.bp() + cpu.si());
        case ea_form(1, 3): return stack(d8() + cpu.bp() + cpu.di());
        case ea_form(1, 4): return data(d8() + cpu.si());
        case ea_form(1, 5): return data(d8() + cpu.di());
        case ea_form(1, 6): return stack(d8() + cpu.bp());
        case ea_form(1, 7): return data(d8() + cpu.bx());
        case ea_form(2, 0): return data(d16() + cpu.bx() + cpu.si());
        case ea_form(2, 1): return data(d16() + cpu.bx() + cpu.di());
        case ea_form(2, 2): return stack(d16() + cpu.bp() + cpu.si());
        case ea_form(2, 3): return stack(d16() + cpu.bp() + cpu.di());
        case ea_form(2, 4): return data(d16() + cpu.si());
        case ea_form(2, 5): return data(d16() + cpu.di());
        case ea_form(2, 6): return stack(d16() + cpu.bp());
        case ea_form(2, 7): return data(d16() + cpu.bx());
        default:   __builtin_unreachable();
    }
    // clang-format on
}

inline u32 cpu_decode_ea(CodeStream& code, ModRm modrm) {
    return cpu_decode_ea_pair(code, modrm).word_address(0);
}

inline u16 cpu_decode_ea_offset(CodeStream& code, ModRm modrm) {
    return cpu_decode_ea_pair(code, modrm).offset;
}

// A ModR/M byte with the linear address of its operand, if that is in memory.
struct Operands : ModRm {
    u32 address;
};

inline Operands decode(CodeStream& code, ModRm modrm) {
    return {modrm, modrm.is_register ? 0 : cpu_decode_ea(code, modrm)};
}

// Most instructions with a ModR/M byte are handed it decoded, and fetch only their immediate.
using OperandInstruction = void (*)(CodeStream& code, Operands operands);

// What an instruction costs with a register and with a memory operand.
struct Clocks {
    s32 in_register;
    s32 in_memory;
};

// The r/m operand of an instruction. Naming it charges the instruction.
template <typename T>
class Operand {
public:
    Operand(Operands operands, Clocks clocks) : operands_(operands) {
        charge(operands.is_register ? clocks.in_register : clocks.in_memory);
    }

    [[nodiscard]] T read() const {
        return operands_.is_register ? reg<T>(operands_.rm) : mem_read<T>(operands_.address);
    }

    void write(T value) const {
        if (operands_.is_register) {
            reg<T>(operands_.rm) = value;
        } else {
            mem_write<T>(operands_.address, value);
        }
    }

    // Replaces the value by what `change` makes of it.
    void modify(auto&& change) const { write(change(read())); }

private:
    Operands operands_;
};

// Calls `action` with `value`, which is below kCount, as its template argument: each operation of a group
// gets code of its own, behind one decoding of the operand.
template <unsigned kCount>
void with_constant(unsigned value, auto&& action) {
    [&]<unsigned... kValues>(std::integer_sequence<unsigned, kValues...>) {
        static_cast<void>(((value == kValues && (action.template operator()<kValues>(), true)) || ...));
    }
    (std::make_integer_sequence<unsigned, kCount>{});
}

// For the instructions whose operand is several words of memory: a register form is an invalid opcode.
void with_memory_operand(CodeStream& code, ModRm modrm, s32 clocks, auto&& action) {
    if (modrm.is_register) {
        invalid_opcode(code);
        return;
    }
    charge(clocks);
    action(cpu_decode_ea_pair(code, modrm));
}

}  // namespace mge::interpreter
