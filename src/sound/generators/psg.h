// The programmable sound generator (the SSG of the OPN chips) at 2 MHz: three square waves, a noise source
// and a volume envelope. Its two I/O ports, registers 14 and 15, are the boards' business.

#pragma once

#include <array>
#include <span>

#include "sound/stream/sound_stream.h"

namespace mge {

constexpr u8 kPsgPortA = 14;
constexpr u8 kPsgPortB = 15;
constexpr u8 kPsgRegisterCount = 16;

// Bits of PsgTone::pan.
constexpr u8 kPsgMuteLeft = 0x01;
constexpr u8 kPsgMuteRight = 0x02;

constexpr u16 kPsgLongAgo = 0xFFFF;

struct PsgTone {
    u32 step;
    u32 phase;
    const u32* level_src;  // a fixed level, or the envelope's
    u16 pulse;             // frames for which a channel with nothing enabled still puts out its level
    u16 since_write;       // frames since its volume was written, up to kPsgLongAgo
    u8 pan;
};

// Only `regs` is saved; psg_replay_registers rebuilds the rest from it.
struct PsgState {
    std::array<PsgTone, 3> tone;
    u32 noise_step;
    u32 noise_counter;
    u32 noise_bit;
    std::array<u8, kPsgRegisterCount> regs;
    s32 env_countdown;  // to the envelope's next step, in 1/65536 frames
    u32 env_period;     // of a step, in 1/65536 frames
    u8 mixer;           // register 7 inverted: a set bit enables
    u8 env_shape;
    u8 env_level;
    u8 env_steps;  // left in this pass
    bool env_moving;
    u32 env_output;
    u32 idle_frames;  // still to be rendered while the mixer enables nothing
};

// The first serves every OPN board, the second the 86 of the 26K + 86 pair; the AMD-98 has all three.
extern std::array<PsgState, 3> psg_chips;

void psg_init(u32 rate);
void psg_set_volume(u32 volume);
void psg_reset(PsgState& psg);

void psg_write_register(PsgState& psg, u8 reg, u8 value);
u8 psg_read_register(const PsgState& psg, u8 reg);
void psg_replay_registers(PsgState& psg);
void psg_set_pan(PsgState& psg, unsigned channel, u8 pan);

void psg_mix(PsgState& psg, std::span<MixFrame> frames);

}  // namespace mge
