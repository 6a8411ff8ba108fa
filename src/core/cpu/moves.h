// Moves, the stack and the instructions that work on FLAGS. T is u8 or u16.

#pragma once

#include <utility>

#include "core/board.h"
#include "core/cpu/flags.h"
#include "core/cpu/operands.h"
#include "core/scheduler/scheduler.h"

namespace mge::interpreter {

// Each function template or function here runs an opcode or a family of them on registers, memory
// and FLAGS. Those that take Operands get their ModR/M byte already decoded, while the others
// fetch what they need from the CodeStream in the order of the encoding. Most charge their clocks
// first, because a load of SS, STI and POPF then decide from the remaining clocks or the new FLAGS
// whether the slice must last longer or end. What reads or changes arithmetic flags in FLAGS
// itself settles the deferred ones first.
template <typename T>
void move_to_operand(CodeStream&, Operands operands) {
    Operand<T>(operands, {3, 5}).write(reg<T>(operands.reg));
}

template <typename T>
void move_to_register(CodeStream&, Operands operands) {
    reg<T>(operands.reg) = Operand<T>(operands, {2, 5}).read();
}

template <typename T>
void move_immediate_to_operand(CodeStream& code, Operands operands) {
    const Operand<T> operand(operands, {2, 3});
    operand.write(code.fetch<T>());
}

template <typename T, unsigned kRegister>
void move_immediate_to_register(CodeStream& code) {
    charge(2);
    reg<T>(kRegister) = code.fetch<T>();
}

template <typename T>
void load_accumulator(CodeStream& code) {
    // The base is that of DS unless a segment prefix has replaced it for this instruction.
    const u32 address = cpu.ea_data_base + code.fetch<u16>();
    charge(5);
    reg<T>(kAx) = mem_read<T>(address);
}

template <typename T>
void store_accumulator(CodeStream& code) {
    const u32 address = cpu.ea_data_base + code.fetch<u16>();
    charge(5);
    mem_write<T>(address, reg<T>(kAx));
}

template <typename T>
void exchange(CodeStream&, Operands operands) {
    const Operand<T> operand(operands, {3, 5});
    // The register takes the operand's old value, and the register's old value goes back to the
    // operand.
    operand.modify([operands](T value) { return std::exchange(reg<T>(operands.reg), value); });
}

template <unsigned kRegister>
void exchange_accumulator(CodeStream&) {
    charge(3);
    std::swap(cpu.ax(), cpu.registers[kRegister]);
}

inline void xlat(CodeStream&) {
    charge(5);
    // The offset wraps within the segment: BX = FFF0h and AL = 20h read offset 0010h.
    cpu.al() = mem_read8(cpu.ea_data_base + static_cast<u16>(cpu.bx() + cpu.al()));
}

inline void lea(CodeStream& code) {
    const ModRm modrm = fetch_modrm(code);
    charge(3);
    if (modrm.is_register) {
        invalid_opcode(code);
    } else {
        reg<u16>(modrm.reg) = cpu_decode_ea_offset(code, modrm);
    }
}

// WAIT with no coprocessor to wait for, and F1h, the alias of LOCK.
inline void do_nothing(CodeStream&) {
    charge(2);
}

// The operand is decoded though unused, so that IP passes its displacement.
inline void coprocessor_escape(CodeStream&, Operands) {
    charge(2);
}

// Segment registers

// The top bit of the reg field is not decoded.
inline Segment segment_of(ModRm modrm) {
    // A reg field of 6 thus names SS, just as 2 does.
    return static_cast<Segment>(modrm.reg & 3);
}

// A new SS is of no use until SP follows, so no interrupt may come between them.
inline void load_segment_with_shadow(Segment segment, u16 selector) {
    load_segment(segment, selector);
    if (segment == kSs) {
        interpreter_state.ss_loaded = true;
        grant_interrupt_shadow();
    }
}

inline void move_from_segment(CodeStream&, Operands operands) {
    Operand<u16>(operands, {2, 3}).write(cpu.segments[segment_of(operands)]);
}

inline void move_to_segment(CodeStream& code, Operands operands) {
    const Operand<u16> operand(operands, {2, 5});
    if (segment_of(operands) == kCs) {
        invalid_opcode(code);
    } else {
        load_segment_with_shadow(segment_of(operands), operand.read());
    }
}

// LES and LDS.
template <Segment kSegment>
void load_far_pointer(CodeStream& code) {
    const ModRm modrm = fetch_modrm(code);
    with_memory_operand(code, modrm, 3, [modrm](EffectiveAddress pointer) {
        reg<u16>(modrm.reg) = pointer.word(0);
        // The selector is read before the segment changes, so LDS takes both words through the old
        // base.
        load_segment(kSegment, pointer.word(1));
    });
}

// The stack

template <unsigned kRegister>
void push_register(CodeStream&) {
    charge(3);
    // The value is copied before SP moves: PUSH SP with SP = 0100h stores 0100h at 00FEh.
    push(cpu.registers[kRegister]);
}

template <unsigned kRegister>
void pop_register(CodeStream&) {
    charge(5);
    cpu.registers[kRegister] = pop();
}

template <Segment kSegment>
void push_segment(CodeStream&) {
    charge(3);
    push(cpu.segments[kSegment]);
}

template <Segment kSegment>
void pop_segment(CodeStream&) {
    // Charged before the load, so that the shadow sees the true balance: 3 clocks left become -2,
    // which a load of SS raises to 1.
    charge(5);
    load_segment_with_shadow(kSegment, pop());
}

template <typename Immediate>
void push_immediate(CodeStream& code) {
    charge(3);
    push(fetch_as<u16, Immediate>(code));
}

inline void pop_operand(CodeStream&, Operands operands) {
    const Operand<u16> operand(operands, {5, 5});
    operand.write(pop());
}

inline void pusha(CodeStream&) {
    charge(17);
    // The pushes move SP, but its own slot must hold the value from before the first of them.
    const auto before = cpu.registers;
    for (const u16 value : before) {
        push(value);
    }
}

inline void popa(CodeStream&) {
    charge(19);
    for (const Register number : {kDi, kSi, kBp, kSp, kBx, kDx, kCx, kAx}) {
        // The saved SP is skipped; loading it would make the remaining pops read from elsewhere.
        if (number == kSp) {
            cpu.sp() += 2;
        } else {
            cpu.registers[number] = pop();
        }
    }
}

inline void enter(CodeStream& code) {
    constexpr int kLevelMask = 0x1F;
    const u16 size = code.fetch<u16>();
    const int level = code.fetch<u8>() & kLevelMask;
    charge(4 * level + (level < 2 ? 11 : 16));
    push(cpu.bp());
    const u16 frame = cpu.sp();
    for (int outer = 1; outer < level; ++outer) {
        // BP is still the caller's here, so its frame supplies the outer pointers: level 3 copies
        // the words at BP-2 and BP-4, then pushes the new frame.
        push(mem_read16(cpu.ss_base + static_cast<u16>(cpu.bp() - 2 * outer)));
    }
    if (level != 0) {
        push(frame);
    }
    cpu.bp() = frame;
    cpu.sp() -= size;
}

inline void leave(CodeStream&) {
    charge(5);
    cpu.sp() = cpu.bp();
    cpu.bp() = pop();
}

// FLAGS

inline void pushf(CodeStream&) {
    charge(3);
    settle_flags();
    push(cpu.flags);
}

inline void popf(CodeStream&) {
    charge(5);
    // A trace or a pending interrupt is taken only between slices, so the new TF or IF may end
    // this one.
    restore_flags(pop());
}

inline void sahf(CodeStream&) {
    charge(2);
    // Left deferred, an older result would later overwrite the flags loaded from AH.
    settle_flags();
    cpu.flags = make_word(cpu.ah(), high_byte(cpu.flags));
    copy_carry_to_deferred();
}

inline void lahf(CodeStream&) {
    charge(2);
    settle_flags();
    cpu.ah() = low_byte(cpu.flags);
}

inline void cmc(CodeStream&) {
    charge(2);
    settle_flags();
    cpu.flags ^= kFlagCarry;
    copy_carry_to_deferred();
}

template <u16 kFlag, bool kValue>
void assign_flag(CodeStream&) {
    charge(2);
    set_flags(kFlag, flag_if(kValue, kFlag));
}

// Interrupts start between slices, so one that STI lets in needs the slice to end: after exactly one more
// instruction. A trace does not wait for IF.
inline void sti(CodeStream&) {
    charge(2);
    // Read before IF is set, since only a change from 0 to 1 lets a waiting request in.
    const bool enables = !flag(kFlagInterrupt);
    cpu.flags |= kFlagInterrupt;
    if (enables && pic_request_pending()) {
        // No instruction takes fewer than two clocks, so one clock is enough to start the next and
        // too little for a second.
        set_remaining_clocks(1);
        sched_keep_slice_end();
    } else {
        grant_interrupt_shadow();
    }
}

}  // namespace mge::interpreter
