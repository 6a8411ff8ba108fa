// Jumps, calls, returns, software interrupts, HLT, and the NOP that enters the BIOS.
// In protected mode the far jumps, calls and returns, IRET among them, take the base of CS from a
// descriptor; interrupt entry still goes through the vector table at 0 and loads CS as a paragraph.

#pragma once

#include <array>

#include "core/board.h"
#include "core/cpu/arithmetic.h"
#include "core/cpu/flags.h"
#include "core/cpu/operands.h"

namespace mge::interpreter {

// The low four bits of a conditional jump: three choose a test and the lowest negates it.
inline bool condition_holds(unsigned condition) {
    enum : unsigned { kOverflow, kBelow, kEqual, kBelowOrEqual, kSign, kParity, kLess, kLessOrEqual };
    const bool wanted = condition % 2 == 0;
    const auto less = [] { return flag(kFlagSign) != flag(kFlagOverflow); };
    // clang-format off
    switch (condition / 2) {
        case kOverflow:     return wanted == flag(kFlagOverflow);
        case kBelow:        return wanted == flag(kFlagCarry);
        case kEqual:        return wanted == flag(kFlagZero);
        case kBelowOrEqual: return wanted == flag(kFlagCarry | kFlagZero);
        case kSign:         return wanted == flag(kFlagSign);
        case kParity:       return wanted == flag(kFlagParity);
        case kLess:         return wanted == less();
        default:            return wanted == (less() || flag(kFlagZero));
    }
    // clang-format on
}

template <typename Displacement>
u16 fetch_relative_target(CodeStream& code) {
    const u16 displacement = fetch_as<u16, Displacement>(code);
    return code.ip() + displacement;
}

// A branch costs four clocks more when it is taken. It charges them before it fetches its displacement, which
// might be the clocks' own bytes as far as the compiler knows, so that they are stored once.
inline void branch_if(CodeStream& code, bool taken, s32 clocks) {
    charge(taken ? clocks + 4 : clocks);
    const u16 target = fetch_relative_target<s8>(code);
    if (taken) {
        code.jump(target);
    }
}

template <unsigned kCondition>
void jump_conditional(CodeStream& code) {
    branch_if(code, condition_holds(kCondition), 3);
}

inline void loop(CodeStream& code) {
    branch_if(code, --cpu.cx() != 0, 4);
}

template <bool kZero>
void loop_while_zero_is(CodeStream& code) {
    branch_if(code, --cpu.cx() != 0 && flag(kFlagZero) == kZero, 4);
}

inline void jcxz(CodeStream& code) {
    branch_if(code, cpu.cx() == 0, 4);
}

template <typename Displacement>
void jump_relative(CodeStream& code) {
    charge(7);
    code.jump(fetch_relative_target<Displacement>(code));
}

inline void call_to(CodeStream& code, u16 target) {
    push(code.ip());
    code.jump(target);
}

inline void call_relative(CodeStream& code) {
    charge(7);
    call_to(code, fetch_relative_target<u16>(code));
}

enum class Transfer { Jump, Call };

// What a far transfer costs, by the way it finds its target.
struct FarTransferClocks {
    s32 direct;
    s32 indirect;
};

constexpr FarTransferClocks far_transfer_clocks(Transfer transfer) {
    constexpr std::array<FarTransferClocks, 2> kClocks{{
        {11, 11},  // JMP
        {13, 16},  // CALL
    }};
    return kClocks[static_cast<std::size_t>(transfer)];
}

// Leaves CS to the caller.
inline void transfer_far(CodeStream& code, Transfer transfer, u16 offset) {
    if (transfer == Transfer::Call) {
        push(cpu.cs());
        push(code.ip());
    }
    code.jump(offset);
}

template <Transfer kTransfer>
void far_direct(CodeStream& code) {
    charge(far_transfer_clocks(kTransfer).direct);
    const u16 offset = code.fetch<u16>();
    const u16 selector = code.fetch<u16>();
    transfer_far(code, kTransfer, offset);
    load_segment(kCs, selector);
}

inline void far_indirect(CodeStream& code, ModRm modrm, Transfer transfer) {
    with_memory_operand(code, modrm, far_transfer_clocks(transfer).indirect, [&](EffectiveAddress pointer) {
        const u16 offset = pointer.word(0);
        const u16 selector = pointer.word(1);
        transfer_far(code, transfer, offset);
        load_segment(kCs, selector);
    });
}

enum class Distance { Near, Far };
// Whether a return names a number of bytes of arguments to drop.
enum class Arguments { Kept, Released };

constexpr s32 return_clocks(Distance distance) {
    constexpr std::array<s32, 2> kClocks{
        11,  // RET
        15,  // RETF
    };
    return kClocks[static_cast<std::size_t>(distance)];
}

template <Distance kDistance, Arguments kArguments>
void return_from_call(CodeStream& code) {
    charge(return_clocks(kDistance));
    const u16 released = kArguments == Arguments::Released ? code.fetch<u16>() : 0;
    code.jump(pop());
    if constexpr (kDistance == Distance::Far) {
        load_segment(kCs, pop());
    }
    cpu.sp() += released;
}

enum WordOperation : unsigned { kInc, kDec, kCall, kCallFar, kJump, kJumpFar, kPush, kPop };

// The operations of opcode FFh that stay in the code segment and leave the stack word at SP alone.
inline bool is_near_word_operation(unsigned operation) {
    return operation != kCallFar && operation != kJumpFar && operation != kPop;
}

// INC, DEC, CALL, JMP and PUSH: is_near_word_operation keeps the others away.
inline void near_word_operation(CodeStream& code, Operands operands) {
    switch (operands.reg) {
        case kInc:
        case kDec:
            return step_operand<u16>(code, operands);
        case kCall:
            return call_to(code, Operand<u16>(operands, {7, 11}).read());
        case kJump:
            return code.jump(Operand<u16>(operands, {7, 11}).read());
        default:
            return push(Operand<u16>(operands, {3, 5}).read());
    }
}

// Opcode FFh.
inline void word_operand_group(CodeStream& code) {
    const ModRm modrm = fetch_modrm(code);
    if (modrm.reg == kCallFar || modrm.reg == kJumpFar) {
        far_indirect(code, modrm, modrm.reg == kCallFar ? Transfer::Call : Transfer::Jump);
    } else if (modrm.reg == kPop) {
        // Undocumented: a POP that stores only into a register.
        const Operand<u16> operand(decode(code, modrm), {5, 5});
        const u16 value = pop();
        if (modrm.is_register) {
            operand.write(value);
        }
    } else {
        near_word_operation(code, decode(code, modrm));
    }
}

// INT 3, INT n and INTO charge here what they cost before the handler is entered; the entry, which they share
// with every interrupt and exception, charges the rest (kInterruptEntryClocks, in cpu_raise_vector).
inline void breakpoint(CodeStream& code) {
    charge(3);
    code.trap(kVectorBreakpoint);
}

inline void software_interrupt(CodeStream& code) {
    charge(3);
    code.trap(code.fetch<u8>());
}

inline void into(CodeStream& code) {
    charge(4);
    if (flag(kFlagOverflow)) {
        code.trap(kVectorOverflow);
    }
}

inline void iret(CodeStream& code) {
    charge(31);
    code.jump(pop());
    load_segment(kCs, pop());
    restore_flags(pop());
}

// A fault, as on the 80286: the handler returns to the BOUND, so that one that fixes the index retries it.
inline void bound(CodeStream& code) {
    const ModRm modrm = fetch_modrm(code);
    with_memory_operand(code, modrm, 13, [&](EffectiveAddress bounds) {
        const auto index = static_cast<s16>(reg<u16>(modrm.reg));
        if (index < static_cast<s16>(bounds.word(0)) || index > static_cast<s16>(bounds.word(1))) {
            code.fault(kVectorBound);
        }
    });
}

// The rest of the slice passes idle. HLT runs again in every slice until an interrupt steps over it.
inline void halt(CodeStream& code) {
    code.jump(code.opcode_ip());
    cpu.remaining_clocks = -1;
    interpreter_state.halted_at = cpu.cs_base + code.opcode_ip();
}

// In the top bank of the ROM a NOP is the door to the native BIOS services, which may change any register.
inline void nop(CodeStream& code) {
    charge(3);
    const u32 address = cpu.cs_base + code.opcode_ip();
    if (address < kBiosBank || address >= kMegabyte) {
        return;
    }
    code.call_out([address] { bios_trap(address); });
    for (const Segment segment : {kEs, kCs, kSs, kDs}) {
        load_real_segment(segment, cpu.segments[segment]);
    }
}

}  // namespace mge::interpreter
