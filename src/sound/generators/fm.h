// The FM section of the OPN (YM2203) and OPNA (YM2608): twelve channels of four operators, enough for two
// OPNAs. Each bank of a chip's registers addresses three channels, starting at its channel base.
// Not emulated: the prescaler, speech synthesis (CSM), and the SSG envelopes except those that hold.

#pragma once

#include <array>
#include <span>

#include "sound/stream/sound_stream.h"

namespace mge {

constexpr unsigned kFmChannelCount = 12;
constexpr unsigned kFmBankChannels = 3;
constexpr unsigned kFmOpnaChannels = 2 * kFmBankChannels;  // in its two banks
constexpr unsigned kFmThirdChannel = 2;                    // of a bank

// The registers of a bank. Bits 2-3 of these choose the operator, and bits 0-1 the channel.
constexpr u8 kFmRegDetuneMultiple = 0x30;
constexpr u8 kFmRegTotalLevel = 0x40;
constexpr u8 kFmRegScaleAttack = 0x50;
constexpr u8 kFmRegDecay = 0x60;
constexpr u8 kFmRegSustain = 0x70;
constexpr u8 kFmRegLevelRelease = 0x80;
constexpr u8 kFmRegSsgEnvelope = 0x90;
// Bits 0-1 of these choose the channel.
constexpr u8 kFmRegFnumLow = 0xA0;
constexpr u8 kFmRegFnumHigh = 0xA4;
constexpr u8 kFmRegSpecialLow = 0xA8;
constexpr u8 kFmRegSpecialHigh = 0xAC;
constexpr u8 kFmRegAlgorithm = 0xB0;
constexpr u8 kFmRegPan = 0xB4;  // and the LFO's depths
// Of the chip's common registers: the OPNA's LFO.
constexpr u8 kFmRegLfo = 0x22;

constexpr u8 kFmFirstRegister = kFmRegDetuneMultiple;
constexpr u8 kFmRegistersEnd = 0xB8;

constexpr u8 kFmPanLeft = 0x80;
constexpr u8 kFmPanRight = 0x40;
constexpr u8 kFmPanBoth = kFmPanLeft | kFmPanRight;

struct FmControl {
    u32 channel_count;  // the channels below this are synthesised
    u32 activity;       // 0 once every channel has fallen silent
    // The sums of one internal sample; between mixes, left and right hold the last finished sample.
    s32 out_left;
    s32 out_centre;
    s32 out_right;
    s32 out_muted;  // what a channel panned to neither side makes, never heard
    s32 resample_phase;
    std::array<u8, kFmChannelCount> key_state;  // each channel's last key-on value
};

extern FmControl fm_control;

// What the boards' register images cannot tell, and the state file therefore keeps.
struct FmSavedKeys {
    std::array<u8, kFmChannelCount> key_state;
    std::array<u8, 4> ch3_mode;  // of channels 2, 5, 8 and 11
};
static_assert(sizeof(FmSavedKeys) == 16, "saved as it stands in the state file");

FmSavedKeys fm_save_keys();
// The keys sound again when the board is bound.
void fm_restore_keys(const FmSavedKeys& saved);

void fm_init(u32 rate);
void fm_set_volume(u32 volume);
void fm_reset();

// In fm_set_channels' mask, makes the channels of bits 0-11 obey their pan registers, where without it they
// are put in the centre.
constexpr u32 kFmStereo = 0x8000;
void fm_set_channels(u32 count, u32 mask);

void fm_write_register(unsigned channel_base, u8 reg, u8 value);
// Register 28h: bits 4-7 hold operators 1-4 down.
void fm_set_key(unsigned channel, u8 value);
// Register 27h: bits 6-7 give each operator of a chip's third channel a frequency of its own.
void fm_set_ch3_mode(unsigned channel, u8 value);
// Register 22h of the OPNA whose first channel is `channel_base`: bit 3 runs the LFO, bits 0-2 its speed.
void fm_set_lfo(unsigned channel_base, u8 value);

void fm_mix(FmControl& control, std::span<MixFrame> frames);

}  // namespace mge
