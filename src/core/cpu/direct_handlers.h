// The fast copies of the instructions, for code in conventional memory. Each has its instruction inlined
// whole, so that the CodeStream dissolves into host registers and whatever is known of the ModR/M byte or the
// operand's address removes the branches, and most often all the calls, that depend on it.

#pragma once

#include "core/cpu/operands.h"

namespace mge::interpreter {

// The copies made by decode_and_run, the entries of the memory map's table, share one decoding of the operand
// in place of one each.
[[gnu::noinline]] inline Operands decode_shared(CodeStream& code) {
    return decode(code, fetch_modrm(code));
}

template <OperandInstruction kInstruction>
[[gnu::noinline]] void decode_and_run(CodeStream& code) {
    kInstruction(code, decode_shared(code));
}

// Runs the next instruction as well while the remaining clocks stay above the chain's floor, which is never
// below 0, and the code is still in conventional memory, in the same code segment. Only after a jump can it
// have left the direct code (kChainReach), and a change of CS forgets the direct code, which ends the chain.
// The segment's address goes along in a host register, so that the next instruction need not wait for it to
// come back from memory.
inline u16 run_next(const CodeStream& code, const u8* segment) {
    const std::size_t ip = code.unwrapped_ip();
    if (cpu.remaining_clocks <= cpu.chain_floor ||
        (code.jumped() && ip >= interpreter_state.direct_code.end_ip)) {
        return ip;
    }
    return opcode_table_main.direct[segment[ip]](ip, segment, cpu.remaining_clocks);
}

// The remaining clocks come along in a host register as well, and are the same as in CpuState: storing them
// there again tells the compiler so, and the instruction charges its clocks without waiting for them to come
// back from memory, where the instruction before had just stored them.
inline void take_clocks_along(s32 clocks) {
    cpu.remaining_clocks = clocks;
}

// What a copy below tells from the ModR/M byte behind the opcode before it decodes the operand, each worked
// out where it is asked for. From a whole ModRm built before the first branch, the compiler worked out its
// other fields there as well, for both ways on, in host registers that the jump to the next instruction then
// had to have back.
inline bool is_register_form(std::size_t ip, const u8* segment) {
    return segment[ip + 1] >= ModRm::kFirstRegisterForm;
}

inline unsigned operation_of(std::size_t ip, const u8* segment) {
    return ModRm{segment[ip + 1]}.reg;
}

// The instruction's own code, for the copies below to inline.
template <Instruction kInstruction>
u16 run_here(std::size_t ip, const u8* segment, s32 clocks) {
    take_clocks_along(clocks);
    CodeStream code(ip, segment);
    kInstruction(code);
    return run_next(code, segment);
}

template <Instruction kInstruction>
[[gnu::flatten, gnu::noinline]] u16 run_direct(std::size_t ip, const u8* segment, s32 clocks) {
    return run_here<kInstruction>(ip, segment, clocks);
}

// Runs the opcode at `ip` by its entry in the memory map's table, which is a function of its own: for an
// operand beyond conventional memory, and for the instructions that have no copy here. It goes on to the next
// instruction itself, so that a fast copy reaches it by a jump and keeps nothing of its own across a call.
// Its instruction charges the clocks where they already are, in CpuState.
[[gnu::noinline]] inline u16 run_by_mapped_entry(std::size_t ip, const u8* segment, s32 /*clocks*/) {
    CodeStream code(ip, segment);
    interpreter_state.current_table->mapped[segment[ip]](code);
    return run_next(code, segment);
}

// An instruction whose one access to memory is the word at SP + kOffset. With that word in conventional
// memory, its copy here has no way to the memory map left, and so keeps nothing of its own across a call;
// otherwise its entry in the memory map's table runs it.
template <Instruction kInstruction, int kOffset>
[[gnu::flatten]] u16 run_on_stack(std::size_t ip, const u8* segment, s32 clocks) {
    if (cpu.ss_base + static_cast<u16>(cpu.sp() + kOffset) >= kDirectWordWriteEnd) [[unlikely]] {
        return run_by_mapped_entry(ip, segment, clocks);
    }
    return run_here<kInstruction>(ip, segment, clocks);
}

// POP ES and POP DS. In protected mode their base comes from a descriptor, which their entry in the memory
// map's table reads.
template <Instruction kInstruction>
[[gnu::flatten]] u16 run_segment_pop(std::size_t ip, const u8* segment, s32 clocks) {
    if (is_protected_mode()) [[unlikely]] {
        return run_by_mapped_entry(ip, segment, clocks);
    }
    return run_on_stack<kInstruction, 0>(ip, segment, clocks);
}

// An instruction whose one access to memory is at the offset that follows its opcode, in the data segment:
// MOV between the accumulator and memory. The clocks are taken along before the offset is read, which might
// be their own bytes as far as the compiler knows, and the instruction fetches it before it charges them, so
// that the compiler sees the address that was tested here.
template <Instruction kInstruction>
[[gnu::flatten]] u16 run_on_offset(std::size_t ip, const u8* segment, s32 clocks) {
    take_clocks_along(clocks);
    if (cpu.ea_data_base + load_le<u16>(segment + ip + 1) >= kDirectWordWriteEnd) [[unlikely]] {
        return run_by_mapped_entry(ip, segment, clocks);
    }
    return run_here<kInstruction>(ip, segment, clocks);
}

// LEA, whose register form is an invalid opcode. As above, so that the compiler sees the byte that was tested
// here.
template <Instruction kInstruction>
[[gnu::flatten]] u16 run_memory_form(std::size_t ip, const u8* segment, s32 clocks) {
    take_clocks_along(clocks);
    if (is_register_form(ip, segment)) [[unlikely]] {
        return run_by_mapped_entry(ip, segment, clocks);
    }
    return run_here<kInstruction>(ip, segment, clocks);
}

// Which operations of a group, by the reg field of the ModR/M byte, reach a copy of its instruction.
enum class Operations { All, FirstFour, LastFour };

// The register form or the memory form of an instruction.
template <OperandInstruction kInstruction, bool kIsRegister, Operations kOperations = Operations::All>
[[gnu::flatten]] u16 run_form(std::size_t ip, const u8* segment, s32 clocks) {
    CodeStream code(ip, segment);
    ModRm modrm = fetch_modrm(code);
    modrm.is_register = kIsRegister;
    // Changes nothing but what the compiler knows, so that it leaves out the other operations.
    if constexpr (kOperations == Operations::FirstFour) {
        modrm.reg &= 3;
    } else if constexpr (kOperations == Operations::LastFour) {
        modrm.reg |= 4;
    }
    const Operands operands = decode(code, modrm);
    // One test for every operand, byte or word, read or written. A register form's address is 0.
    if (operands.address >= kDirectWordWriteEnd) [[unlikely]] {
        // Nothing has changed yet, so the copy that can reach the memory map starts afresh.
        return run_by_mapped_entry(ip, segment, clocks);
    }
    // Behind the bytes of the operand, which might be the clocks' own as far as the compiler knows, so that
    // the instruction stores them once.
    take_clocks_along(clocks);
    kInstruction(code, operands);
    return run_next(code, segment);
}

template <OperandInstruction kInstruction>
[[gnu::flatten]] u16 run_by_form(std::size_t ip, const u8* segment, s32 clocks) {
    return is_register_form(ip, segment) ? run_form<kInstruction, true>(ip, segment, clocks)
                                         : run_form<kInstruction, false>(ip, segment, clocks);
}

// An instruction whose memory form is seldom run has a copy here of its register form alone.
template <OperandInstruction kInstruction>
[[gnu::flatten]] u16 run_register_form(std::size_t ip, const u8* segment, s32 clocks) {
    return is_register_form(ip, segment) ? run_form<kInstruction, true>(ip, segment, clocks)
                                         : run_by_mapped_entry(ip, segment, clocks);
}

// A group whose last four operations spend their time elsewhere and may call out: multiplication and division
// in opcodes F6h and F7h. Only the first four have a copy here.
template <OperandInstruction kInstruction>
[[gnu::flatten]] u16 run_first_four_of_group(std::size_t ip, const u8* segment, s32 clocks) {
    if (operation_of(ip, segment) >= 4) [[unlikely]] {
        return run_by_mapped_entry(ip, segment, clocks);
    }
    return is_register_form(ip, segment)
               ? run_form<kInstruction, true, Operations::FirstFour>(ip, segment, clocks)
               : run_form<kInstruction, false, Operations::FirstFour>(ip, segment, clocks);
}

// The operations of a group that `kRuns` names by the reg field: those of opcode FFh that stay in the code
// segment. CALL and PUSH write the stack word below SP, so that too must be in conventional memory.
template <OperandInstruction kInstruction, bool (*kRuns)(unsigned operation)>
[[gnu::flatten]] u16 run_operations_of_group(std::size_t ip, const u8* segment, s32 clocks) {
    const bool stack_word_is_direct = cpu.ss_base + static_cast<u16>(cpu.sp() - 2) < kDirectWordWriteEnd;
    if (!kRuns(operation_of(ip, segment)) || !stack_word_is_direct) [[unlikely]] {
        return run_by_mapped_entry(ip, segment, clocks);
    }
    return run_by_form<kInstruction>(ip, segment, clocks);
}

template <OperandInstruction kInstruction>
[[gnu::flatten, gnu::noinline]] u16 run_first_four_in_register(std::size_t ip, const u8* segment,
                                                               s32 clocks) {
    return run_form<kInstruction, true, Operations::FirstFour>(ip, segment, clocks);
}

// The register form of the shifts and rotates, whose memory form is seldom run. The rotates want more host
// registers than the compiler has free, and save some on entry; with a copy of their own they leave the
// shifts' copy, which runs far more often, saving none.
template <OperandInstruction kInstruction>
[[gnu::flatten]] u16 run_register_form_by_halves(std::size_t ip, const u8* segment, s32 clocks) {
    if (!is_register_form(ip, segment)) {
        return run_by_mapped_entry(ip, segment, clocks);
    }
    if (operation_of(ip, segment) < 4) {
        return run_first_four_in_register<kInstruction>(ip, segment, clocks);
    }
    return run_form<kInstruction, true, Operations::LastFour>(ip, segment, clocks);
}

}  // namespace mge::interpreter
