// How FLAGS follows from a result. Results are computed in 32 bits, where the carry stays visible.

#pragma once

#include <array>
#include <bit>

#include "core/cpu/cpu.h"
#include "core/cpu/interpreter.h"

namespace mge::interpreter {

// What an arithmetic result replaces: the whole low byte, unused bits included, and OF.
constexpr u16 kArithmeticFlags = 0x00FF | kFlagOverflow;
constexpr u16 kSignZeroParity = kFlagSign | kFlagZero | kFlagParity;
// The top four bits cannot be set, which is how programs tell an 80286 from its successors.
constexpr u16 kLoadableFlags = 0x0FFF;

template <typename T>
constexpr unsigned kBits = sizeof(T) * 8;

// How far a result of type T and its carries are moved up where they are deferred.
template <typename T>
constexpr unsigned kDeferredPlaces = kDeferredCarryBit - kBits<T>;

// A value that the compiler cannot trace back to where it came from, so that it keeps the one sum or XOR in
// 32 bits that the code asks for. Knowing that the operands were words or bytes, GCC would also work the sum
// out again in their width for storing it, and the XOR in their width, which it then widens.
inline u32 as_computed(u32 value) {
    asm("" : "+r"(value));
    return value;
}

template <typename T>
constexpr bool top_bit(u32 value) {
    return (value >> (kBits<T> - 1) & 1) != 0;
}

constexpr u32 flag_if(bool condition, u16 flags) {
    return condition ? flags : 0;
}

// Overflow is a carry into the top bit or out of it, but not both; adding the two bits gives that.
constexpr bool overflow_of(u32 carries, unsigned bits) {
    return ((carries + (1U << (bits - 1))) >> bits & 1) != 0;
}

// Whether any of the flags in `mask` is set. CF, ZF, SF and OF, which most conditions test, are read straight
// from a deferred result and its carries, which stay deferred. CF is read there even when FLAGS is up to
// date.
inline bool flag(u16 mask) {
    const DeferredFlags& deferred = interpreter_state.deferred_flags;
    const bool carry = (deferred.result >> kDeferredCarryBit & 1) != 0;
    if (mask == kFlagCarry) {
        return carry;
    }
    if ((mask & kArithmeticFlags) == 0 || deferred.bits == 0) {
        return (cpu.flags & mask) != 0;
    }
    const bool zero = (deferred.result & ((1U << kDeferredCarryBit) - 1)) == 0;
    switch (mask) {
        case kFlagZero:
            return zero;
        case kFlagCarry | kFlagZero:
            return carry || zero;
        case kFlagSign:
            return (deferred.result >> (kDeferredCarryBit - 1) & 1) != 0;
        case kFlagOverflow:
            return overflow_of(deferred.carries, kDeferredCarryBit);
        default:
            settle_deferred_flags();
            return (cpu.flags & mask) != 0;
    }
}

// CF moved to just above the top bit of a result of type T, where that result keeps it. What lies above CF
// comes along, as it does after a borrow: nothing reads those bits.
template <typename T>
u32 carry_above_top() {
    return interpreter_state.deferred_flags.result >> kDeferredPlaces<T> & ~u32{static_cast<T>(~0U)};
}

// `values` has no bits outside `mask`.
inline void set_flags(u16 mask, u32 values) {
    if ((mask & kArithmeticFlags) != 0) {
        settle_flags();
    }
    cpu.flags = static_cast<u16>((cpu.flags & ~mask) | values);
    if ((mask & kFlagCarry) != 0) {
        copy_carry_to_deferred();
    }
}

// Sets CF, and OF where `mask` has it, as the rotates do, and leaves the other arithmetic flags as they
// stand, deferred or not: CF is bit 16 of the deferred result, and OF the difference of the carries into
// and out of the top bit, bits 15 and 16 of the deferred carries. `values` has no bits outside `mask`.
inline void set_carry_and_overflow(u16 mask, u32 values) {
    constexpr unsigned kTop = kDeferredCarryBit;
    DeferredFlags& deferred = interpreter_state.deferred_flags;
    const u32 carry = (values & kFlagCarry) != 0 ? 1 : 0;
    deferred.result = (deferred.result & ~(1U << kTop)) | carry << kTop;
    if (deferred.bits == 0) {
        cpu.flags = static_cast<u16>((cpu.flags & ~mask) | values);
        return;
    }
    if ((mask & kFlagOverflow) != 0) {
        const u32 carry_into_top = deferred.carries >> (kTop - 1) & 1;
        const u32 carry_out_of_top = carry_into_top ^ ((values & kFlagOverflow) != 0 ? 1 : 0);
        deferred.carries = (deferred.carries & ~(1U << kTop)) | carry_out_of_top << kTop;
    }
}

// For the instructions that load the whole of FLAGS.
inline void replace_flags(u16 flags) {
    interpreter_state.deferred_flags.bits = 0;
    cpu.flags = flags;
    copy_carry_to_deferred();
}

// SF, ZF, PF and CF of a byte with its carry in bit 8.
inline constexpr std::array<u8, 512> szp_flag_table = [] {
    std::array<u8, 512> table{};
    for (u32 result = 0; result < table.size(); ++result) {
        const u8 byte = low_byte(result);
        table[result] = flag_if(top_bit<u8>(byte), kFlagSign) | flag_if(byte == 0, kFlagZero) |
                        flag_if(std::popcount(byte) % 2 == 0, kFlagParity) |
                        flag_if(result > 0xFF, kFlagCarry);
    }
    return table;
}();

// The same for the two halves of a word, to be ANDed: parity is the low byte's, sign and carry are the high
// byte's, and zero needs both.
struct WordFlagTable {
    std::array<u32, 256> low;
    std::array<u32, 512> high;
};

inline constexpr WordFlagTable kWordFlags = [] {
    WordFlagTable table{};
    for (u32 half = 0; half < table.high.size(); ++half) {
        table.low[low_byte(half)] = szp_flag_table[half] | kFlagSign | kFlagCarry;
        table.high[half] = szp_flag_table[half] | kFlagParity;
    }
    return table;
}();

// SF, ZF, PF and CF of a result of type T.
template <typename T>
u32 result_flags(u32 result) {
    if constexpr (sizeof(T) == 1) {
        return szp_flag_table[result % szp_flag_table.size()];
    } else {
        return kWordFlags.low[low_byte(result)] & kWordFlags.high[(result >> 8) % kWordFlags.high.size()];
    }
}

// The six arithmetic flags of a result with its carry above the top bit, and the carries into each bit.
template <typename T>
u32 arithmetic_flags(u32 result, u32 carries) {
    return result_flags<T>(result) | (carries & kFlagAuxiliary) |
           flag_if(overflow_of(carries, kBits<T>), kFlagOverflow);
}

// Sets the six arithmetic flags as arithmetic_flags would, when they are first read.
template <typename T>
void defer_arithmetic_flags(u32 result, u32 carries) {
    interpreter_state.deferred_flags = {result << kDeferredPlaces<T>, carries << kDeferredPlaces<T>,
                                        kBits<T>};
}

// The same for the sum or the difference of a and b.
template <typename T>
void defer_flags_of_sum(u32 a, u32 b, u32 result) {
    defer_arithmetic_flags<T>(result, as_computed(a) ^ b ^ result);
}

}  // namespace mge::interpreter
