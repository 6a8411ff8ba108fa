// The run loop, interrupt entry, and the rules by which instructions shorten or lengthen a slice.
// Not emulated: the prefetch queue, the limit on an instruction's length.

#include "core/cpu/interpreter.h"

#include <algorithm>

#include "core/board.h"
#include "core/cpu/flags.h"
#include "core/scheduler/scheduler.h"

namespace mge {

namespace interpreter {

namespace {

constexpr u8 kOpcodeHlt = 0xF4;
constexpr s32 kInterruptEntryClocks = 20;
constexpr u32 kVectorSize = 4;

// Prefixes, then at most an opcode, ModR/M, a displacement and an immediate.
constexpr u32 kLongestInstruction = kPrefixLimit + kLongestUnprefixed;

// Far more in a row than a program has a use for, but a segment full of STI must not hold a slice for ever.
constexpr int kMaxShadowsPastSliceEnd = 16;

// The 80286 traps whatever IF is: code stepped behind a CLI traps at every instruction too.
bool is_tracing() {
    return flag(kFlagTrap);
}

[[gnu::noinline]] u16 execute_mapped(u16 ip) {
    CodeStream code(ip);
    opcode_table_main.mapped[mem_read8(cpu.cs_base + ip)](code);
    return code.ip();
}

}  // namespace

u16 read_code_word(u16 ip) {
    if (ip == kLastSegmentOffset) [[unlikely]] {
        return make_word(mem_read8(cpu.cs_base + ip), mem_read8(cpu.cs_base));
    }
    return mem_read16(cpu.cs_base + ip);
}

namespace {

// Finds the part of the code segment where a chain may begin or jump to.
void find_direct_code() {
    DirectCode& direct_code = interpreter_state.direct_code;
    constexpr u32 kMargin = kLongestInstruction + kChainReach;
    if (cpu.cs_base < kDirectWriteEnd - kMargin) {
        const u32 size = std::min(kDirectWriteEnd - cpu.cs_base, kSegmentSize);
        direct_code = {&guest_memory[cpu.cs_base], size - kMargin};
    } else {
        direct_code = {};
    }
    interpreter_state.direct_code_found = true;
}

// Executes the instruction at `ip` and, if it lies in the direct code, more while the remaining clocks stay
// above `floor`, and returns the address of the next.
inline u16 execute(std::size_t ip, s32 floor) {
    cpu.chain_floor = floor;
    const DirectCode& direct_code = interpreter_state.direct_code;
    if (ip >= direct_code.end_ip && !interpreter_state.direct_code_found) [[unlikely]] {
        find_direct_code();
    }
    if (ip < direct_code.end_ip) [[likely]] {
        return opcode_table_main.direct[direct_code.segment[ip]](ip, direct_code.segment,
                                                                 cpu.remaining_clocks);
    }
    return execute_mapped(ip);
}

void run_single_step() {
    interpreter_state.ss_loaded = false;
    interpreter_state.halted_at = kNotHalted;
    cpu.ip = execute(cpu.ip, kNoChain);
    // A load of SS holds the trap back until the next instruction has run too.
    if (interpreter_state.ss_loaded && is_tracing()) {
        interpreter_state.halted_at = kNotHalted;
        cpu.ip = execute(cpu.ip, kNoChain);
    }
    if (is_tracing()) {
        // The trap ends the halt: it returns behind the HLT.
        if (interpreter_state.halted_at != kNotHalted) {
            interpreter_state.halted_at = kNotHalted;
            ++cpu.ip;
        }
        cpu_trace_trap();
    }
    // Only the time of this instruction has passed, not the whole slice.
    sched_end_slice();
}

void run_plain() {
    u16 ip = cpu.ip;
    do {
        ip = execute(ip, std::max(0, cpu.remaining_clocks - kLongestChain));
    } while (cpu.remaining_clocks > 0);
    cpu.ip = ip;
}

}  // namespace

// Found again by the next instruction that the loop runs.
void code_segment_changed() {
    interpreter_state.direct_code = {};
    interpreter_state.direct_code_found = false;
}

void settle_deferred_flags() {
    DeferredFlags& deferred = interpreter_state.deferred_flags;
    constexpr unsigned kBytePlaces = kDeferredPlaces<u8>;
    const u32 flags = deferred.bits == kBits<u8> ? arithmetic_flags<u8>(deferred.result >> kBytePlaces,
                                                                        deferred.carries >> kBytePlaces)
                                                 : arithmetic_flags<u16>(deferred.result, deferred.carries);
    cpu.flags = static_cast<u16>((cpu.flags & ~kArithmeticFlags) | flags);
    deferred.bits = 0;
    copy_carry_to_deferred();
}

// In protected mode the 80286 would take a gate from the IDT, which is not emulated: in either mode the
// vector comes from the table at address 0, and its segment is a paragraph number.
void cpu_raise_vector(u8 vector) {
    settle_flags();
    if (cpu_interrupt_hook != nullptr) [[unlikely]] {
        cpu_interrupt_hook(vector);
    }
    charge(kInterruptEntryClocks);
    push(cpu.flags);
    push(cpu.cs());
    push(cpu.ip);
    cpu.ip = mem_read16(vector * kVectorSize);
    load_real_segment(kCs, mem_read16(vector * kVectorSize + 2));
    set_flags(kFlagTrap | kFlagInterrupt, 0);
}

void cpu_trace_trap() {
    cpu_raise_vector(kVectorTrace);
}

void set_remaining_clocks(s32 clocks) {
    cpu.slice_clocks += clocks - cpu.remaining_clocks;
    cpu_set_remaining_clocks(clocks);
}

void grant_interrupt_shadow() {
    int& shadows_past_slice_end = interpreter_state.shadows_past_slice_end;
    if (cpu.remaining_clocks < 1 && shadows_past_slice_end < kMaxShadowsPastSliceEnd) {
        ++shadows_past_slice_end;
        set_remaining_clocks(1);
    }
}

void restore_flags(u16 flags) {
    replace_flags(flags & kLoadableFlags);
    if (flag(kFlagTrap) || (flag(kFlagInterrupt) && pic_request_pending())) {
        sched_end_slice();
    }
}

}  // namespace interpreter

// A slice is traced or not throughout: the instructions that may set TF (POPF, IRET, LOADALL) end it.
void cpu_run() {
    using namespace interpreter;
    code_segment_changed();
    interpreter_state.shadows_past_slice_end = 0;
    copy_carry_to_deferred();
    if (is_tracing()) {
        run_single_step();
    } else {
        run_plain();
    }
    settle_flags();
}

bool cpu_before_halt_not_run() {
    const u32 address = cpu.cs_base + cpu.ip;
    return interpreter::interpreter_state.halted_at != address &&
           mem_read8(address) == interpreter::kOpcodeHlt;
}

// The registers do not say whether the HLT there has run. A machine saved in a halt stands on one, which is
// nearly always so; a slice that ends just before a HLT is the exception, and its file says so.
void cpu_resume_halt(bool halt_has_run) {
    const u32 address = cpu.cs_base + cpu.ip;
    interpreter::interpreter_state.halted_at =
        halt_has_run && mem_read8(address) == interpreter::kOpcodeHlt ? address : interpreter::kNotHalted;
}

// An interrupt ends a halt and returns behind the HLT; one that comes before a HLT has run returns to it.
void cpu_enter_interrupt(u8 vector) {
    u32& halted_at = interpreter::interpreter_state.halted_at;
    if (halted_at == cpu.cs_base + cpu.ip) {
        ++cpu.ip;
    }
    halted_at = interpreter::kNotHalted;
    interpreter::cpu_raise_vector(vector);
}

}  // namespace mge
