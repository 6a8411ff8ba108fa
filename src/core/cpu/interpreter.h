// What every instruction is built from: the code stream, the opcode tables, clocks, segments and exceptions.
// Only the processor's own files include this.
//
// An instruction is a plain function of the CodeStream. FLAGS and the clocks are worked on where they lie in
// CpuState; IP travels in a host register, and is stored whenever the processor calls out. From one fast copy
// to the next (DirectHandler), the host address of the code segment and the remaining clocks go along in host
// registers too.

#pragma once

#include <algorithm>
#include <array>
#include <utility>

#include "base/types.h"
#include "core/cpu/cpu.h"
#include "core/memory/memory.h"

namespace mge::interpreter {

constexpr u8 kVectorDivideError = 0;
constexpr u8 kVectorTrace = 1;
constexpr u8 kVectorBreakpoint = 3;
constexpr u8 kVectorOverflow = 4;
constexpr u8 kVectorBound = 5;
constexpr u8 kVectorInvalidOpcode = 6;

// The prefix that is one too many for an instruction.
constexpr u8 kPrefixLimit = 8;

// Pushes FLAGS, CS and IP as they stand in CpuState and enters the handler.
void cpu_raise_vector(u8 vector);
void cpu_trace_trap();

// To be called whenever cs_base may have changed.
void code_segment_changed();

// Keeps the slice from ending before the next instruction.
void grant_interrupt_shadow();
// Lengthens or shortens the slice, leaving the current time as it is.
void set_remaining_clocks(s32 clocks);
// Loads FLAGS as POPF and IRET do, and ends the slice if a trace or an interrupt is due now.
void restore_flags(u16 flags);
// A word of code through the memory map. At offset FFFFh its high byte is the first of the same segment.
u16 read_code_word(u16 ip);

// The base in the descriptor that a selector names.
u32 cpu_selector_base(u16 selector);

class CodeStream;
using Instruction = void (*)(CodeStream& code);
// Takes the IP of its opcode, the host address of the code segment and the remaining clocks as they stand in
// CpuState, and returns the next IP. Until the remaining clocks fall to cpu.chain_floor it runs the next
// instructions of conventional memory itself, each through a jump of its own, which the host predicts far
// better than a single call in a loop.
using DirectHandler = u16 (*)(std::size_t ip, const u8* segment, s32 clocks);

// What no instruction takes fewer of.
constexpr s32 kFewestClocks = 2;

// An opcode, its ModR/M byte, a displacement and an immediate: the longest instruction without a prefix.
constexpr u32 kLongestUnprefixed = 6;

// How many clocks a chain of instructions lasts at most before it returns to the loop. With kFewestClocks,
// this bounds the host's stack where its compiler does not turn the calls into jumps.
constexpr s32 kLongestChain = 256;

// How far IP may go in a chain from where it began or from the last jump, without a jump: by at most
// kLongestChain / kFewestClocks instructions, none longer than kLongestUnprefixed, and a prefix counts as a
// jump. The direct code ends this far before the last place where an instruction fits, so that only a jump
// need look where it lands.
constexpr u32 kChainReach = kLongestChain / kFewestClocks * kLongestUnprefixed;

// Each opcode has its instruction, and for code that needs no checks while it is fetched either a copy of it
// compiled for that code or, where one would gain nothing, a way to the instruction itself, run on a stream
// that fetches from host memory (run_by_mapped_entry).
struct OpcodeTable {
    std::array<DirectHandler, 256> direct;
    std::array<Instruction, 256> mapped;
};

// opcode_table_main is declared beside InterpreterState, which starts from it.
extern const OpcodeTable opcode_table_repne;
extern const OpcodeTable opcode_table_rep;

// The interpreter's own part of CpuState.
inline constexpr InterpreterState& interpreter_state = cpu.interpreter;

// Brings the arithmetic bits of FLAGS up to date.
void settle_deferred_flags();

inline void settle_flags() {
    if (interpreter_state.deferred_flags.bits != 0) {
        settle_deferred_flags();
    }
}

// Whatever changes CF in FLAGS while it is up to date copies it to the deferred result, where CF is always
// read.
inline void copy_carry_to_deferred() {
    DeferredFlags& deferred = interpreter_state.deferred_flags;
    if (deferred.bits == 0) {
        deferred.result = static_cast<u32>(cpu.flags & kFlagCarry) << kDeferredCarryBit;
    }
}

// The bytes behind an opcode.
class CodeStream {
public:
    // Fetches through the memory map.
    explicit CodeStream(u16 opcode_ip) : opcode_ip_(opcode_ip), ip_(opcode_ip + 1) {}
    // Fetches straight from host memory: the instruction is known to lie in RAM and not to wrap.
    CodeStream(std::size_t opcode_ip, const u8* segment)
        : opcode_ip_(opcode_ip), ip_(opcode_ip + 1), segment_(segment), direct_(true) {}

    template <typename T>
    T fetch() {
        T value;
        if (direct_) {
            value = load_le<T>(segment_ + ip_);
        } else if constexpr (sizeof(T) == 1) {
            value = mem_read8(cpu.cs_base + ip());
        } else {
            value = read_code_word(ip());
        }
        ip_ += sizeof(T);
        return value;
    }

    [[nodiscard]] u16 ip() const { return static_cast<u16>(ip_); }
    // IP as it was counted: past FFFFh only behind an instruction that wraps, which no fast path runs.
    [[nodiscard]] std::size_t unwrapped_ip() const { return ip_; }
    [[nodiscard]] u16 opcode_ip() const { return static_cast<u16>(opcode_ip_); }
    // Where the instruction begins: at its first prefix. All of them stand right before the opcode.
    [[nodiscard]] u16 instruction_ip() const { return static_cast<u16>(opcode_ip_ - cpu.prefix_count); }

    // Nothing may be fetched after a jump.
    void jump(u16 target) {
        ip_ = target;
        jumped_ = true;
    }
    // Whether IP went anywhere but on past the instruction's bytes.
    [[nodiscard]] bool jumped() const { return jumped_; }

    // Runs the opcode that comes next, as the rest of this instruction.
    void dispatch(const OpcodeTable& table) {
        opcode_ip_ = ip_;
        if (direct_) {
            // With the chain's floor where the clocks stand, the opcode's handler runs it alone. Whatever
            // lengthens the slice meanwhile moves the floor as far, and so the one put back.
            const s32 clocks = cpu.remaining_clocks;
            const s32 floor = std::exchange(cpu.chain_floor, clocks);
            jump(table.direct[segment_[ip_]](ip_, segment_, clocks));
            cpu.chain_floor =
                static_cast<s32>(std::min<s64>(s64{floor} + cpu.chain_floor - clocks, kNoChain));
        } else {
            table.mapped[fetch<u8>()](*this);
        }
    }

    // Lets code outside the interpreter see and change IP and FLAGS.
    void call_out(auto&& function) {
        settle_flags();
        cpu.ip = ip();
        function();
        copy_carry_to_deferred();
        jump(cpu.ip);
    }

    // Lets a port's handler run. It may end or lengthen the slice, but reads and changes neither IP nor FLAGS
    // (a request that it raises is served between slices), so the arithmetic flags stay deferred. IP is
    // stored all the same, for whatever looks at the processor meanwhile.
    void call_port(auto&& function) {
        cpu.ip = ip();
        function();
    }

    // The handler returns behind the instruction.
    void trap(u8 vector) {
        call_out([vector] { cpu_raise_vector(vector); });
    }

    // The handler returns to the instruction's first prefix, as on the 80286, so that an instruction that it
    // lets run again keeps its segment override and its repeat.
    void fault(u8 vector) {
        jump(instruction_ip());
        trap(vector);
    }

private:
    std::size_t opcode_ip_;
    std::size_t ip_;  // wraps only when it is read, so that a direct fetch is a single host instruction
    const u8* segment_ = nullptr;
    bool direct_ = false;
    bool jumped_ = false;
};

inline void charge(s32 clocks) {
    cpu.remaining_clocks -= clocks;
}

inline bool is_protected_mode() {
    return (cpu.msw & kMswProtected) != 0;
}

inline u32& segment_base(Segment segment) {
    static constexpr std::array kBases{&CpuState::es_base, &CpuState::cs_base, &CpuState::ss_base,
                                       &CpuState::ds_base};
    return cpu.*kBases[segment];
}

// Ends the effect of a segment prefix.
inline void reset_operand_bases() {
    cpu.ea_stack_base = cpu.ss_base;
    cpu.ea_data_base = cpu.ds_base;
}

inline void set_segment(Segment segment, u16 selector, u32 base) {
    cpu.segments[segment] = selector;
    segment_base(segment) = base;
    if (segment == kCs) {
        code_segment_changed();
    } else if (segment == kSs) {
        cpu.ea_stack_base = base;
    } else if (segment == kDs) {
        cpu.ea_data_base = base;
    }
}

// Takes the selector as a paragraph number even in protected mode.
inline void load_real_segment(Segment segment, u16 selector) {
    set_segment(segment, selector, linear_address(selector, 0));
}

inline void load_segment(Segment segment, u16 selector) {
    if (is_protected_mode()) [[unlikely]] {
        set_segment(segment, selector, cpu_selector_base(selector));
    } else {
        load_real_segment(segment, selector);
    }
}

inline void push(u16 value) {
    cpu.sp() -= 2;
    mem_write16(cpu.ss_base + cpu.sp(), value);
}

inline u16 pop() {
    const u32 address = cpu.ss_base + cpu.sp();
    cpu.sp() += 2;
    return mem_read16(address);
}

inline void invalid_opcode(CodeStream& code) {
    code.fault(kVectorInvalidOpcode);
}

// The opcodes that begin with 0Fh.
void system_instruction(CodeStream& code);

}  // namespace mge::interpreter
