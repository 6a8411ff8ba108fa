// Arithmetic, logic and decimal adjustment. T is u8 or u16.
// Flags that Intel leaves undefined after multiplying, dividing and adjusting mostly keep their values.

#pragma once

#include <type_traits>

#include "core/cpu/flags.h"
#include "core/cpu/operands.h"

namespace mge::interpreter {

// In the order of the encoding. Test has opcodes of its own.
enum class Alu { Add, Or, Adc, Sbb, And, Sub, Xor, Cmp, Test };

constexpr bool stores_result(Alu operation) {
    return operation != Alu::Cmp && operation != Alu::Test;
}

// Computes a result and sets the flags.
template <typename T>
T alu(Alu operation, T a, T b) {
    const auto arithmetic = [a, b](u32 sum) {
        const u32 result = as_computed(sum);
        defer_flags_of_sum<T>(a, b, result);
        return static_cast<T>(result);
    };
    // No carry anywhere.
    const auto logic = [](T result) {
        defer_arithmetic_flags<T>(result, 0);
        return result;
    };
    switch (operation) {
        case Alu::Add:
            return arithmetic(a + b);
        case Alu::Adc:
            return arithmetic(a + b + flag(kFlagCarry));
        case Alu::Sub:
        case Alu::Cmp:
            return arithmetic(a - b);
        case Alu::Sbb:
            return arithmetic(a - b - flag(kFlagCarry));
        case Alu::Or:
            return logic(a | b);
        case Alu::Xor:
            return logic(a ^ b);
        case Alu::And:
        case Alu::Test:
            break;
    }
    return logic(a & b);
}

template <typename T>
void alu_into(Alu operation, const Operand<T>& destination, T source) {
    if (stores_result(operation)) {
        destination.modify([=](T value) { return alu<T>(operation, value, source); });
    } else {
        alu<T>(operation, destination.read(), source);
    }
}

template <typename T>
void alu_into(Alu operation, T& destination, T source) {
    const T result = alu<T>(operation, destination, source);
    if (stores_result(operation)) {
        destination = result;
    }
}

constexpr Clocks alu_clocks(Alu operation) {
    return {2, stores_result(operation) ? 7 : 6};
}

template <Alu kOperation, typename T>
void alu_operand_register(CodeStream&, Operands operands) {
    const Operand<T> operand(operands, alu_clocks(kOperation));
    alu_into(kOperation, operand, reg<T>(operands.reg));
}

template <Alu kOperation, typename T>
void alu_register_operand(CodeStream&, Operands operands) {
    const T source = Operand<T>(operands, alu_clocks(kOperation)).read();
    alu_into(kOperation, reg<T>(operands.reg), source);
}

template <Alu kOperation, typename T>
void alu_accumulator_immediate(CodeStream& code) {
    charge(3);
    const T source = code.fetch<T>();
    alu_into(kOperation, reg<T>(kAx), source);
}

template <typename T, typename Immediate>
void alu_immediate_group(CodeStream& code, Operands operands) {
    const Operand<T> operand(operands, {3, 7});
    const T source = fetch_as<T, Immediate>(code);
    with_constant<8>(operands.reg,
                     [&]<unsigned kOperation>() { alu_into(static_cast<Alu>(kOperation), operand, source); });
}

// INC (a step of 1) and DEC (-1), which leave the carry alone: it stands in for the carry out of the sum.
// The carries are those of value + 1 or value - 1 but for bit 0, the carry into the sum, which nothing reads.
template <int kStep, typename T>
T stepped(T value) {
    const u32 sum = as_computed(value + static_cast<u32>(kStep));
    const auto result = static_cast<T>(sum);
    defer_arithmetic_flags<T>(result | carry_above_top<T>(), value ^ sum);
    return result;
}

template <int kStep, unsigned kRegister>
void step_register(CodeStream&) {
    charge(2);
    cpu.registers[kRegister] = stepped<kStep>(cpu.registers[kRegister]);
}

// Only the lowest bit of the reg field is decoded.
template <typename T>
void step_operand(CodeStream&, Operands operands) {
    const Operand<T> operand(operands, {2, 7});
    operand.modify(
        [operands](T value) { return operands.reg % 2 == 0 ? stepped<1>(value) : stepped<-1>(value); });
}

// Where multiplication and division keep the upper half of a double-width number: AH or DX.
template <typename T>
T& upper_accumulator() {
    if constexpr (sizeof(T) == 1) {
        return cpu.ah();
    } else {
        return cpu.dx();
    }
}

// In the next three the signedness of Number makes the difference between MUL and IMUL, DIV and IDIV.
template <typename Number>
s64 product(Number a, Number b) {
    const s64 result = s64{a} * b;
    constexpr u16 kUpperHalfMatters = kFlagCarry | kFlagOverflow;
    set_flags(kUpperHalfMatters, flag_if(result != static_cast<Number>(result), kUpperHalfMatters));
    return result;
}

template <typename Number, typename T>
void multiply(T factor) {
    const s64 result = product<Number>(reg<T>(kAx), factor);
    reg<T>(kAx) = static_cast<T>(result);
    upper_accumulator<T>() = static_cast<T>(result >> kBits<T>);
}

// Done in 64 bits, where not even 80000000h / -1 can trap the host.
template <typename Number, typename T>
void divide(CodeStream& code, T operand) {
    const s64 divisor = static_cast<Number>(operand);
    const s64 dividend = s64{static_cast<Number>(upper_accumulator<T>())} << kBits<T> | reg<T>(kAx);
    if (divisor == 0 || dividend / divisor != static_cast<Number>(dividend / divisor)) {
        code.fault(kVectorDivideError);
        return;
    }
    reg<T>(kAx) = static_cast<T>(dividend / divisor);
    upper_accumulator<T>() = static_cast<T>(dividend % divisor);
}

// Opcodes F6h and F7h.
template <typename T>
void unary_group(CodeStream& code, Operands operands) {
    enum : unsigned { kTest, kTestAlias, kNot, kNeg, kMul, kImul, kDiv, kIdiv };
    using Signed = std::make_signed_t<T>;
    // Multiplying or dividing words takes eight clocks more than bytes, and memory three more than a
    // register.
    const auto long_operand = [&](s32 byte_clocks) {
        const s32 clocks = sizeof(T) == 1 ? byte_clocks : byte_clocks + 8;
        return Operand<T>(operands, {clocks, clocks + 3}).read();
    };
    switch (operands.reg) {
        case kTest:
        case kTestAlias: {
            const Operand<T> operand(operands, {2, 6});
            return alu_into(Alu::Test, operand, code.fetch<T>());
        }
        case kNot:
            return Operand<T>(operands, {2, 7}).modify([](T value) { return static_cast<T>(~value); });
        case kNeg:
            return Operand<T>(operands, {2, 7}).modify([](T value) { return alu<T>(Alu::Sub, 0, value); });
        case kMul:
            return multiply<T>(long_operand(13));
        case kImul:
            return multiply<Signed>(long_operand(13));
        case kDiv:
            return divide<T>(code, long_operand(14));
        default:
            return divide<Signed>(code, long_operand(17));
    }
}

template <typename Immediate>
void multiply_immediate(CodeStream& code, Operands operands) {
    const u16 factor = Operand<u16>(operands, {21, 24}).read();
    reg<u16>(operands.reg) = static_cast<u16>(product<s16>(factor, fetch_as<u16, Immediate>(code)));
}

inline bool low_digit_needs_adjusting() {
    return flag(kFlagAuxiliary) || (cpu.al() & 0x0F) > 9;
}

// The flags of DAA and DAS but for OF, and the new AL.
inline void finish_decimal_adjust(u8 result, bool low_adjusted, bool carry) {
    cpu.al() = result;
    set_flags(kArithmeticFlags & ~kFlagOverflow,
              szp_flag_table[result] | flag_if(low_adjusted, kFlagAuxiliary) | flag_if(carry, kFlagCarry));
}

inline void daa(CodeStream&) {
    charge(3);
    const bool low = low_digit_needs_adjusting();
    const u32 sum = cpu.al() + (low ? 0x06 : 0);
    const bool high = flag(kFlagCarry) || sum >= 0xA0;
    const u8 result = low_byte(sum + (high ? 0x60 : 0));
    set_flags(kFlagOverflow, flag_if(!top_bit<u8>(cpu.al()) && top_bit<u8>(result), kFlagOverflow));
    finish_decimal_adjust(result, low, high);
}

inline void das(CodeStream&) {
    charge(3);
    const bool low = low_digit_needs_adjusting();
    const bool high = flag(kFlagCarry) || cpu.al() >= 0x9A;
    const int difference = cpu.al() - (high ? 0x60 : 0) - (low ? 0x06 : 0);
    finish_decimal_adjust(low_byte(difference), low, high || difference < 0);
}

// AAA (a direction of 1) and AAS (-1).
template <int kDirection>
void ascii_adjust(CodeStream&) {
    charge(3);
    const bool adjust = low_digit_needs_adjusting();
    if (adjust) {
        cpu.ax() += kDirection * 0x106;
    }
    cpu.al() &= 0x0F;
    set_flags(kFlagAuxiliary | kFlagCarry, flag_if(adjust, kFlagAuxiliary | kFlagCarry));
}

inline void aam(CodeStream& code) {
    charge(16);
    const u8 radix = code.fetch<u8>();
    if (radix == 0) {
        code.fault(kVectorDivideError);
        return;
    }
    cpu.ax() = make_word(cpu.al() % radix, cpu.al() / radix);
    set_flags(kSignZeroParity, szp_flag_table[cpu.al()]);
}

inline void aad(CodeStream& code) {
    charge(14);
    const u8 radix = code.fetch<u8>();
    cpu.ax() = low_byte(cpu.al() + cpu.ah() * radix);
    set_flags(kSignZeroParity, szp_flag_table[cpu.al()]);
}

inline void salc(CodeStream&) {
    charge(2);
    cpu.al() = flag(kFlagCarry) ? 0xFF : 0x00;
}

// CBW and CWD.
template <typename T>
void extend_sign(CodeStream&) {
    charge(2);
    upper_accumulator<T>() = static_cast<T>(top_bit<T>(reg<T>(kAx)) ? -1 : 0);
}

}  // namespace mge::interpreter
