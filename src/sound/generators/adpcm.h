// The OPNA's ADPCM unit: 256 KB of sample memory that the guest fills and reads back through register 8, and
// 4-bit playback from it. Not emulated: sampling from the analogue input, and the unit's interrupts.

#pragma once

#include <array>
#include <span>

#include "sound/stream/sound_stream.h"

namespace mge {

constexpr u8 kAdpcmRegData = 0x08;
constexpr u8 kAdpcmRegFlagControl = 0x10;
constexpr u8 kAdpcmRegisterCount = 0x12;

constexpr u8 kAdpcmClearFlags = 0x80;  // in the flag control, which otherwise masks them
constexpr u8 kAdpcmStatusReady = 0x08;

// Addresses count bits.
struct AdpcmState {
    std::array<u8, kAdpcmRegisterCount> regs;
    std::array<u8, 2> reserved1;
    u32 address;  // bit 31 is set while the second nibble is due
    u32 start;
    u32 stop;
    u32 limit;
    u32 output_level;
    u32 step_fraction;  // of the play step or the sample length, whichever the mixer uses, in 1/65536
    s32 sample;         // the decoder's last value
    s32 step_size;      // and its step
    s32 phase;
    s32 play_step;  // ADPCM samples per output frame, in 1/2048
    s32 previous_output;
    s32 current_output;
    s32 half_output;
    s32 sample_length;  // the reciprocal of play_step
    u8 flags;
    u8 playing;  // as its status bit
    u8 flag_mask;
    u8 read_toggle;
    std::array<u8, 2> read_pipeline;
    u16 phase_carry;  // the fractions summed, in 1/65536 of the phase's unit
    std::array<u8, 0x40000> memory;
};
static_assert(sizeof(AdpcmState) == 262228, "saved as it stands in the state file");

extern AdpcmState adpcm_state;

bool is_loadable(const AdpcmState& state);

void adp_set_rate(u32 rate);
void adp_set_volume(u32 volume);
void adp_reset(AdpcmState& state);
// Fits a loaded record to the present output rate and volume.
void adp_update_step(AdpcmState& state);

void adp_write_register(AdpcmState& state, u8 reg, u8 value);
u8 adp_read_status(const AdpcmState& state);
u8 adp_read_data(AdpcmState& state);

void adp_mix(AdpcmState& state, std::span<MixFrame> frames);

}  // namespace mge
