// What the interpreter keeps of its own. It lies in CpuState (`cpu.interpreter`), so that an instruction
// reaches it and the registers from one address, where a host such as 32-bit ARM has to work out each address
// apart.

#pragma once

#include <cstddef>

#include "base/types.h"

namespace mge::interpreter {

struct OpcodeTable;
extern const OpcodeTable opcode_table_main;

// The part of the code segment where a chain may begin or jump to: any instruction that it reaches before it
// jumps again lies wholly in conventional memory and does not wrap. One comparison at a jump stands in for
// the checks of every byte fetched.
struct DirectCode {
    const u8* segment;
    std::size_t end_ip;
};

// The arithmetic flags that an instruction set all at once, kept as its result and the carries between its
// bits until an instruction reads them: most are replaced before anything looks at them. Both stand where a
// word's would, a byte's moved up by eight bits, so that CF, ZF, SF and OF are read in the same bits whatever
// the width: CF is bit 16 of the result, ZF the low sixteen bits being clear, SF bit 15, and OF the
// difference of bits 15 and 16 of the carries. Nothing reads the bits of the result above its carry, which a
// borrow, INC or DEC may leave set.
struct DeferredFlags {
    u32 result;   // with the carry out in bit 16; while FLAGS is up to date, CF alone, in that bit
    u32 carries;  // the carry into each bit, placed as the result is: AF is bit 4 of a word's, 12 of a byte's
    u8 bits;      // the operand's size in bits, or 0 when FLAGS is up to date
};

// Where CF stands in a deferred result.
constexpr unsigned kDeferredCarryBit = 16;

constexpr u32 kNotHalted = 0xFFFFFFFF;

// What the interpreter keeps of its own beside the registers. It is worked out afresh in every slice and is
// never saved: a slice ends between instructions, and FLAGS is brought up to date before anything outside the
// processor reads it. The handlers of ports and memory run with the arithmetic flags deferred, and look at
// none of them. Only `halted_at` lasts from slice to slice; a loaded machine works it out from its code.
struct InterpreterState {
    // Only during an instruction with prefixes: the table for the opcode behind them. Otherwise the main
    // table.
    const OpcodeTable* current_table = &opcode_table_main;
    // Empty at the start of a slice and whenever cs_base changes, which ends a chain, until the loop finds it
    // again before the next instruction.
    DirectCode direct_code{};
    bool direct_code_found = false;
    // How often a load of SS or an STI has carried this slice past its end, so that no interrupt comes
    // before the instruction behind it has run.
    int shadows_past_slice_end = 0;
    // Set by a load of SS, for a single step to see.
    bool ss_loaded = false;
    // The address of a HLT that has run, until the interrupt or trap that returns behind it.
    u32 halted_at = kNotHalted;
    // Between instructions of a slice, and within one until it reads or sets single flags.
    DeferredFlags deferred_flags{};
};

}  // namespace mge::interpreter
