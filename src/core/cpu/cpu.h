// The 80286: its registers, its clocks and the entries that the machine calls.

#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <limits>

#include "base/types.h"
#include "core/cpu/interpreter_state.h"

namespace mge {

constexpr u16 kFlagCarry = 0x0001;
constexpr u16 kFlagParity = 0x0004;
constexpr u16 kFlagAuxiliary = 0x0010;
constexpr u16 kFlagZero = 0x0040;
constexpr u16 kFlagSign = 0x0080;
constexpr u16 kFlagTrap = 0x0100;
constexpr u16 kFlagInterrupt = 0x0200;
constexpr u16 kFlagDirection = 0x0400;
constexpr u16 kFlagOverflow = 0x0800;

constexpr u16 kMswProtected = 0x0001;

// The gate of address line 20, as a mask for the 64 KB above 1 MB, which with the line off come round to
// 0-FFFFh. Those are the only addresses above 1 MB that real-mode code reaches; the board would fold the
// rest of extended memory too, which only a program in protected mode with the gate closed could see.
constexpr u32 kAddressMaskA20Off = 0x000FFFFF;
constexpr u32 kAddressMaskA20On = 0x0FFFFFFF;

// In the order of the instruction encoding.
enum Register : u8 { kAx, kCx, kDx, kBx, kSp, kBp, kSi, kDi };
enum Segment : u8 { kEs, kCs, kSs, kDs };

// What is emulated of a descriptor, as it begins in memory: its limit and its base of three bytes. GDTR and
// IDTR hold the same of their tables.
struct Descriptor {
    u16 limit;
    u16 base_low;
    u16 base_high;  // only the low byte is part of the address

    [[nodiscard]] constexpr u32 base() const { return u32{low_byte(base_high)} << 16 | base_low; }
};

struct SystemSegment {
    u16 selector;
    Descriptor cache;
};

// The part of the processor that the state file holds.
struct CpuRegisters {
    std::array<u16, 8> registers;
    std::array<u16, 4> segments;
    u16 flags;
    u16 ip;
    u32 es_base;
    u32 cs_base;
    u32 ss_base;
    u32 ds_base;
    u32 ea_stack_base;  // ss_base, or the base that a segment prefix named
    u32 ea_data_base;   // likewise for ds_base
    u32 address_mask;
    u8 prefix_count;   // before the running opcode; 0 between instructions
    u8 reset_request;  // a write to port F0h asked for cpu_soft_reset before the next slice
    Descriptor gdtr;
    u16 msw;
    Descriptor idtr;
    SystemSegment ldtr;
    SystemSegment tr;

    // From here on the fields survive a reset through port F0h.
    u8 v30_flag;
    u8 itf_bank;           // the test firmware is seen at F8000h-FFFFFh
    u16 epson_free_pages;  // one bit for each 4 KB of D0000h-DFFFFh without an option ROM
    s32 remaining_clocks;  // of the current slice; below 0 is an overshoot
    s32 slice_clocks;
    u32 total_clocks;  // of all finished slices

    u16& ax() { return registers[kAx]; }
    u16& cx() { return registers[kCx]; }
    u16& dx() { return registers[kDx]; }
    u16& bx() { return registers[kBx]; }
    u16& sp() { return registers[kSp]; }
    u16& bp() { return registers[kBp]; }
    u16& si() { return registers[kSi]; }
    u16& di() { return registers[kDi]; }

    u8& low(Register r) { return reinterpret_cast<u8*>(&registers[r])[0]; }
    u8& high(Register r) { return reinterpret_cast<u8*>(&registers[r])[1]; }
    u8& al() { return low(kAx); }
    u8& ah() { return high(kAx); }
    u8& cl() { return low(kCx); }
    u8& ch() { return high(kCx); }
    u8& dl() { return low(kDx); }
    u8& dh() { return high(kDx); }
    u8& bl() { return low(kBx); }
    u8& bh() { return high(kBx); }

    u16& es() { return segments[kEs]; }
    u16& cs() { return segments[kCs]; }
    u16& ss() { return segments[kSs]; }
    u16& ds() { return segments[kDs]; }
};
static_assert(sizeof(CpuRegisters) == 104 && offsetof(CpuRegisters, v30_flag) == 88,
              "saved as it stands in the state file");

struct CpuState : CpuRegisters {
    u8* extmem;  // null when there is none
    u32 extmem_size;
    std::array<u8*, 4> mem_window;  // what C0000h, C4000h, C8000h and CC000h show
    u32 in_next_address;            // during IN AL,imm8 the address of the next instruction, else 0
    // The clocks that each access adds: text VRAM, graphics VRAM, and graphics VRAM through the GRCG or the
    // EGC. The frame loop sets them for the display period and for the retrace.
    u8 vram_wait_text;
    u8 vram_wait_graphics;
    u8 vram_wait_grcg;
    // The interpreter goes from one instruction to the next without returning to its loop until
    // remaining_clocks falls to this. Whatever lengthens the slice moves it as far.
    s32 chain_floor;
    // Only the processor's own files look at this.
    interpreter::InterpreterState interpreter;
};

extern CpuState cpu;

// A chain floor that no instruction can pass: each runs alone.
constexpr s32 kNoChain = std::numeric_limits<s32>::max();

// Lets `clocks` of the running slice remain. Where that lengthens the slice, the floor of a chain of
// instructions that is running rises as far, so that the chain lasts no longer than it would have.
inline void cpu_set_remaining_clocks(s32 clocks) {
    if (clocks > cpu.remaining_clocks) {
        const s64 floor = s64{cpu.chain_floor} + clocks - cpu.remaining_clocks;
        cpu.chain_floor = static_cast<s32>(std::min<s64>(floor, kNoChain));
    }
    cpu.remaining_clocks = clocks;
}

// The current emulated time in processor clocks. It wraps.
inline u32 cpu_now() {
    return cpu.total_clocks + static_cast<u32>(cpu.slice_clocks) - static_cast<u32>(cpu.remaining_clocks);
}

// Clears the processor and the whole of guest memory.
void cpu_clear_all();
void cpu_power_on();
// The reset through port F0h.
void cpu_soft_reset();
// CS:IP at F000h:FFF0h, with address line 20 off.
void cpu_set_start_vector();

// Executes until the slice is used up.
void cpu_run();
// Delivers an external interrupt, between slices.
void cpu_enter_interrupt(u8 vector);
// Whether CS:IP stands at a HLT that has not run yet: an interrupt that comes now returns to it, and it
// then waits for the next.
bool cpu_before_halt_not_run();
// After a state load: a HLT at CS:IP is taken to have run, unless the file said that it had not.
void cpu_resume_halt(bool halt_has_run);

// When set, called at every interrupt entry before anything is pushed, with CpuState current: for tools
// that trace where interrupts land. The programs leave it null.
extern void (*cpu_interrupt_hook)(u8 vector);

bool is_loadable(const CpuRegisters& registers);

}  // namespace mge
