// The repeats of a read with a data error: each flips one bit, the next after that of the last repeat.

#include "firmware/unstable_sector.h"

#include "core/cpu/cpu.h"
#include "core/memory/memory.h"

namespace mge {

namespace {

// A drive loses count in a run of equal bits longer than this.
constexpr u32 kLongestStableRun = 4;

UnstableRead repeated;

u32 address_of_bit(u32 bit) {
    return linear_address(cpu.es(), cpu.bp() + bit / 8);
}

bool bit_from_top(u32 bit) {
    return (mem_read8(address_of_bit(bit)) & 0x80 >> bit % 8) != 0;
}

// `bit_count` when no long run ends within the data.
u32 first_bit_behind_long_run(u32 bit_count) {
    u32 run_start = 0;
    for (u32 bit = 1; bit < bit_count; ++bit) {
        if (bit_from_top(bit) != bit_from_top(run_start)) {
            if (bit - run_start > kLongestStableRun) {
                return bit;
            }
            run_start = bit;
        }
    }
    return bit_count;
}

}  // namespace

void bios_unstable_sector() {
    if (repeated.active == 0 || repeated.cx != cpu.cx() || repeated.dx != cpu.dx()) {
        repeated = {1, 0, cpu.cx(), cpu.dx(), 0, 0};
        return;
    }
    const u32 bit_count = cpu.bx() * 8U;
    if (repeated.bit == 0) {
        repeated.bit = first_bit_behind_long_run(bit_count);
    }
    // The scan counts a byte's bits from the top and the flip from the bottom, so the bit flipped is the
    // mirror, within its byte, of the one behind the run.
    if (repeated.bit < bit_count) {
        const u32 address = address_of_bit(repeated.bit);
        mem_write8(address, mem_read8(address) ^ 1 << repeated.bit % 8);
        ++repeated.bit;
    }
}

void bios_unstable_clear() {
    repeated.active = 0;
}

UnstableRead bios_unstable_state() {
    return repeated;
}

// Any bit will do: one beyond the sector is never flipped.
void bios_unstable_restore(const UnstableRead& state) {
    repeated = {static_cast<u8>(state.active != 0 ? 1 : 0), 0, state.cx, state.dx, 0, state.bit};
}

}  // namespace mge
