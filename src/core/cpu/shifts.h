// Shifts and rotates. T is u8 or u16.
//
// Words shifted by a count are the odd ones out in what Intel leaves undefined: they clear AF where the other
// forms set it, and work out OF only for a count of 1. They alone pay for each position.

#pragma once

#include <bit>

#include "core/cpu/flags.h"
#include "core/cpu/operands.h"

namespace mge::interpreter {

// In the order of the encoding.
enum class Shift { Rol, Ror, Rcl, Rcr, Shl, Shr, ShlAlias, Sar };
enum class ShiftCount { One, Cl, Immediate };

constexpr unsigned kShiftCountMask = 0x1F;

struct Rotated {
    u32 value;  // with rubbish above the operand's width
    u32 flags;  // CF and OF as the last single step sets them
};

// `wide` has the carry above its top bit.
template <typename T>
Rotated moved_left(u32 wide) {
    const bool carry = top_bit<T>(wide >> 1);
    return {wide, flag_if(carry, kFlagCarry) | flag_if(top_bit<T>(wide ^ wide >> 1), kFlagOverflow)};
}

template <typename T>
Rotated moved_right(u32 value, bool carry) {
    return {value, flag_if(carry, kFlagCarry) | flag_if(top_bit<T>(value ^ value << 1), kFlagOverflow)};
}

// ROL, ROR, RCL and RCR, which set CF and OF and leave the other flags alone. The count is 1 to 31.
template <typename T>
Rotated rotate(Shift operation, T value, unsigned count) {
    // RCL and RCR turn a ring that is one bit longer than the operand.
    constexpr unsigned kRing = kBits<T> + 1;
    const auto turn_ring_left = [value](unsigned steps) {
        const u32 ring = value | u32{flag(kFlagCarry)} << kBits<T>;
        return ring << steps | ring >> (kRing - steps);
    };
    switch (operation) {
        case Shift::Rol: {
            const u32 turned = std::rotl(value, static_cast<int>(count));
            return moved_left<T>(turned | turned << kBits<T>);
        }
        case Shift::Ror: {
            const u32 turned = std::rotr(value, static_cast<int>(count));
            return moved_right<T>(turned, top_bit<T>(turned));
        }
        case Shift::Rcl:
            return moved_left<T>(turn_ring_left(count % kRing));
        default: {
            const u32 ring = turn_ring_left(kRing - count % kRing);
            return moved_right<T>(ring, top_bit<T>(ring >> 1));
        }
    }
}

// SHL, SHR and SAR set all the arithmetic flags, deferred: the result with the last bit shifted out just
// above its top bit, and as carries AF in bit 4 and two bits for OF, at the top and just above it, that
// differ where the last single step changed the sign. OF is 0 where it is not defined. The count is 1 to 31.
struct Shifted {
    u32 result;
    u32 carries;
};

template <typename T>
Shifted shift(Shift operation, T value, unsigned count, bool overflow_defined, u32 auxiliary) {
    constexpr u32 kWithCarry = (1U << (kBits<T> + 1)) - 1;
    u32 result;
    u32 top_two;
    if (operation == Shift::Shl || operation == Shift::ShlAlias) {
        const u32 wide = u32{value} << count;
        result = wide & kWithCarry;
        top_two = wide;
    } else {
        const s32 extended = operation == Shift::Sar ? s32{static_cast<std::make_signed_t<T>>(value)} : value;
        const s32 before_last_step = extended >> (count - 1);
        const u32 shifted = static_cast<u32>(before_last_step >> 1) & (kWithCarry >> 1);
        result = shifted | static_cast<u32>(before_last_step & 1) << kBits<T>;
        top_two = shifted << 1;
    }
    return {result, (overflow_defined ? top_two & ~u32{kFlagAuxiliary} : 0) | auxiliary};
}

template <typename T, ShiftCount kCount>
void shift_group(CodeStream& code, Operands operands) {
    constexpr bool kCountedWord = sizeof(T) == 2 && kCount != ShiftCount::One;
    const Operand<T> operand(operands, kCountedWord ? Clocks{5, 8} : Clocks{2, 7});
    unsigned count = 1;
    if constexpr (kCount != ShiftCount::One) {
        count = (kCount == ShiftCount::Cl ? cpu.cl() : code.fetch<u8>()) & kShiftCountMask;
    }
    if (count == 0) {
        return;
    }
    if constexpr (kCountedWord) {
        charge(static_cast<s32>(count));
    }

    const u16 defined = kCountedWord && count != 1 ? kFlagCarry : kFlagCarry | kFlagOverflow;
    with_constant<8>(operands.reg, [&]<unsigned kOperation>() {
        constexpr auto operation = static_cast<Shift>(kOperation);
        operand.modify([=](T value) {
            if constexpr (operation >= Shift::Shl) {
                const Shifted shifted = shift(operation, value, count, (defined & kFlagOverflow) != 0,
                                              flag_if(!kCountedWord, kFlagAuxiliary));
                defer_arithmetic_flags<T>(shifted.result, shifted.carries);
                return static_cast<T>(shifted.result);
            } else {
                const Rotated rotated = rotate(operation, value, count);
                set_carry_and_overflow(defined, rotated.flags & defined);
                return static_cast<T>(rotated.value);
            }
        });
    });
}

}  // namespace mge::interpreter
