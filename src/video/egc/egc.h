// The enhanced graphic charger (ports 4A0h-4AFh). While it is on, every access to graphics VRAM works on all
// four planes: reads feed a bit shifter, and writes combine its output with the destination and a pattern.
// Not emulated: the colour-compare read.

#pragma once

#include <array>

#include "base/types.h"
#include "video/vram.h"

namespace mge {

constexpr u16 kEgcShiftDescending = 0x1000;  // in EgcState::shift

struct EgcState {
    // The registers, in the order of their ports.
    u16 access;  // bits 0-3 protect planes B, R, G, E
    u16 fgbg;
    u16 ope;
    u16 foreground;
    u16 mask;
    u16 background;
    u16 shift;
    u16 length;

    PlaneWords latch;
    PlaneWords pattern;
    PlaneWords foreground_planes;
    PlaneWords background_planes;

    // The shifter.
    u32 variant;
    u32 bits_remaining;  // of the transfer
    u32 bits_pending;    // fed in and not yet delivered
    u32 input_position;  // offsets in `buffer`
    u32 output_position;
    u16 write_mask;   // the mask that the last write used
    u16 source_mask;  // the valid bits of the shifter's output
    u8 source_skip;   // bits still to pass over at the start of the transfer
    u8 destination_skip;
    u8 shift_a;         // how far the two bytes that make an output byte are moved; together 8
    u8 shift_b;         // only kept for the state file: the shifter works from shift_a alone
    PlaneWords output;  // a later access may still use it, so it is saved with the rest
    std::array<u8, 8> reserved;
    std::array<u8, 544> buffer;
};
static_assert(sizeof(EgcState) == 636, "saved as it stands in the state file");

extern EgcState egc;

bool is_loadable(const EgcState& state);

void egc_power_on();
void egc_attach_ports();

// `address` is the processor's address in any plane; the word forms take even addresses only.
u8 egc_vram_read_byte(u32 address);
u16 egc_vram_read_word(u32 address);
void egc_vram_write_byte(u32 address, u8 value);
void egc_vram_write_word(u32 address, u16 value);

}  // namespace mge
