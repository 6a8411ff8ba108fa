// The ADPCM unit's registers, memory, decoder and mixer. The guest's access to the memory and the playback
// share one address.

#include "sound/generators/adpcm.h"

#include <algorithm>
#include <utility>

namespace mge {

AdpcmState adpcm_state;

namespace {

// Words are two registers, low byte first.
constexpr u8 kRegControl1 = 0x00;
constexpr u8 kRegControl2 = 0x01;
constexpr u8 kRegStart = 0x02;
constexpr u8 kRegStop = 0x04;
constexpr u8 kRegDeltaN = 0x09;
constexpr u8 kRegLevel = 0x0B;
constexpr u8 kRegLimit = 0x0C;

constexpr u8 kControl1Start = 0x80;
constexpr u8 kControl1Access = 0x60;
constexpr u8 kAccessWrite = 0x60;
constexpr u8 kAccessRead = 0x20;
constexpr u8 kControl1Memory = 0x20;  // the memory, not register 8, holds the samples
constexpr u8 kControl1Repeat = 0x10;
constexpr u8 kControl1Reset = 0x01;

constexpr u8 kControl2Left = 0x80;
constexpr u8 kControl2Right = 0x40;
constexpr u8 kControl2Planes = 0x02;  // the memory is eight chips, each one bit wide

constexpr u8 kFlagControlMasks = 0x1F;

constexpr u8 kStatusEnd = 0x04;
constexpr u8 kStatusPlaying = 0x20;

constexpr u32 kAddressMask = 0x1FFFFF;
constexpr u32 kSecondNibble = 0x80000000;
constexpr u32 kAddressUnit = 32;  // of the address registers, in bits
constexpr u32 kPlaneBytes = 0x8000;

constexpr s32 kMinStepSize = 127;
constexpr s32 kMaxStepSize = 24576;
constexpr s32 kMaxSample = 32767;
constexpr std::array<s32, 8> kStepFactors{228, 228, 228, 228, 308, 408, 512, 612};

constexpr int kOneBits = 11;  // of the phase and the playback step
constexpr s32 kOne = 1 << kOneBits;
// In 1/65536 of the play step's unit, so that the sample length stays within its field. Every delta-N but 0
// plays at its own rate at any output rate; 0, which holds the chip's play still, all but holds it here.
constexpr u64 kMinPlayStep = 256;
constexpr u32 kChipRate = 55466;

struct AdpcmConfig {
    u32 rate;
    u32 volume;
};

AdpcmConfig adpcm_config;

// Whether a sample lasts less than a frame.
bool averages(const AdpcmState& state) {
    return state.sample_length < kOne;
}

u32 register_word(const AdpcmState& state, u8 reg) {
    return make_word(state.regs[reg], state.regs[reg + 1]);
}

// The stop and limit registers name the last unit that is inside.
u32 end_address(const AdpcmState& state, u8 reg) {
    return (register_word(state, reg) + 1) * kAddressUnit;
}

// Both kept to 1/65536 of the phase's unit, whose fraction the mixer carries from step to step. Whole units
// alone had the samples played up to 0.1% faster at 11025 Hz than at 44100 Hz, and their end come sooner.
void update_play_step(AdpcmState& state) {
    const u64 rate = adpcm_config.rate;
    const u64 chip_steps = u64{register_word(state, kRegDeltaN)} * kChipRate * kOne;
    const u64 play = std::max(rate == 0 ? 0 : chip_steps / rate, kMinPlayStep);
    const u64 length = (u64{kOne} * kOne << 32) / play;
    state.play_step = static_cast<s32>(play >> 16);
    state.sample_length = static_cast<s32>(length >> 16);
    state.step_fraction = static_cast<u32>((averages(state) ? length : play) & 0xFFFF);
}

// A flag whose bit is set in the flag control stays out of the status.
u8 flag_mask_of(u8 flag_control) {
    return static_cast<u8>(~(flag_control & kFlagControlMasks));
}

void update_level(AdpcmState& state) {
    state.output_level = (adpcm_config.volume * state.regs[kRegLevel]) >> 4;
}

void restart_decoder(AdpcmState& state) {
    state.address = state.start;
    state.sample = 0;
    state.step_size = kMinStepSize;
}

// --- Memory. In planes, each bit address holds a whole byte: one bit in every plane.

bool uses_planes(const AdpcmState& state) {
    return (state.regs[kRegControl2] & kControl2Planes) != 0;
}

u8 fetch_byte(const AdpcmState& state) {
    const u32 offset = (state.address & kAddressMask) / 8;
    if (!uses_planes(state)) {
        return state.memory[offset];
    }
    u8 value = 0;
    for (u32 plane = 0; plane < 8; ++plane) {
        value |= (state.memory[plane * kPlaneBytes + offset % kPlaneBytes] >> (state.address % 8) & 1)
                 << plane;
    }
    return value;
}

void store_byte(AdpcmState& state, u8 value) {
    const u32 offset = (state.address & kAddressMask) / 8;
    if (!uses_planes(state)) {
        state.memory[offset] = value;
        return;
    }
    const u8 bit = 1U << (state.address % 8);
    for (u32 plane = 0; plane < 8; ++plane) {
        u8& cell = state.memory[plane * kPlaneBytes + offset % kPlaneBytes];
        cell = (value >> plane & 1) != 0 ? cell | bit : cell & ~bit;
    }
}

void advance_access(AdpcmState& state) {
    u32 address = (state.address & kAddressMask) + (uses_planes(state) ? 1 : 8);
    if (address == state.stop) {
        state.flags |= kStatusEnd;
        address &= kAddressMask;
    }
    state.address = address < state.limit ? address : 0;
}

void adp_write_data(AdpcmState& state, u8 value) {
    store_byte(state, value);
    advance_access(state);
}

// --- Playback

// The end is flagged at every pass over the stop address, with or without repeat.
void finish_byte(AdpcmState& state) {
    if (state.address != state.stop) {
        state.address = state.address < state.limit ? state.address : 0;
        return;
    }
    state.flags |= kStatusEnd;
    if ((state.regs[kRegControl1] & kControl1Repeat) != 0) {
        restart_decoder(state);
    } else {
        state.address &= kAddressMask;
        state.playing = 0;
    }
}

void adp_decode_nibble(AdpcmState& state) {
    const bool second = (state.address & kSecondNibble) != 0;
    const unsigned nibble = second ? fetch_byte(state) & 0x0F : fetch_byte(state) >> 4;
    const u32 plane_advance = second ? 1 : 0;
    state.address += kSecondNibble + (uses_planes(state) ? plane_advance : 4);

    const s32 size = nibble & 7;
    const s32 difference = (state.step_size * (2 * size + 1)) >> 3;
    state.sample += (nibble & 8) != 0 ? -difference : difference;
    state.sample = std::clamp(state.sample, -kMaxSample, kMaxSample);
    state.step_size = std::clamp((state.step_size * kStepFactors[size]) >> 8, kMinStepSize, kMaxStepSize);
    if (second) {
        finish_byte(state);
    }

    // Half of each sample is heard again with the next.
    const s32 scaled = (static_cast<s32>(state.output_level) * state.sample) >> 11;
    state.previous_output = state.current_output;
    state.current_output = state.half_output + scaled;
    state.half_output = scaled >> 1;
}

// The sum is in 1/2048.
void put_out(const AdpcmState& state, MixFrame& frame, s32 sum) {
    const u8 pan = state.regs[kRegControl2];
    frame.left += (pan & kControl2Left) != 0 ? sum >> kOneBits : 0;
    frame.right += (pan & kControl2Right) != 0 ? sum >> kOneBits : 0;
}

// The whole step, and a unit more whenever the fractions have summed to one.
s32 carried(AdpcmState& state, s32 whole) {
    const u32 sum = u32{state.phase_carry} + state.step_fraction;
    state.phase_carry = static_cast<u16>(sum);
    return whole + static_cast<s32>(sum >> 16);
}

// For samples that last a frame or longer. After the last one the output slides down to nothing.
void mix_interpolating(AdpcmState& state, std::span<MixFrame> frames) {
    for (MixFrame& frame : frames) {
        if (state.playing != 0 && state.phase < 0) {
            state.phase += kOne;
            adp_decode_nibble(state);
        }
        if (state.playing == 0 && state.phase <= 0) {
            return;
        }
        const s32 current = state.playing != 0 ? state.current_output : 0;
        put_out(state, frame, state.previous_output * state.phase + current * (kOne - state.phase));
        state.phase -= carried(state, state.play_step);
    }
}

// For shorter samples.
void mix_averaging(AdpcmState& state, std::span<MixFrame> frames) {
    for (MixFrame& frame : frames) {
        s32 sum = (kOne - std::max(state.phase, 0)) * state.previous_output;
        for (; state.phase > 0; state.phase -= carried(state, state.sample_length)) {
            adp_decode_nibble(state);
            if (state.playing == 0) {
                return;
            }
            sum += state.previous_output * std::min(state.phase, state.sample_length);
        }
        state.phase += kOne;
        put_out(state, frame, sum);
    }
}

bool within(s32 value, s32 limit) {
    return is_between(value, -limit, limit);
}

}  // namespace

// The steps and the level are not checked, since adp_update_step replaces them.
bool is_loadable(const AdpcmState& state) {
    constexpr s32 kMaxOutput = 1 << 18;
    return state.read_toggle < state.read_pipeline.size() && within(state.sample, kMaxSample) &&
           is_between(state.step_size, kMinStepSize, kMaxStepSize) && within(state.phase, kOne) &&
           within(state.previous_output, kMaxOutput) && within(state.current_output, kMaxOutput) &&
           within(state.half_output, kMaxOutput / 2);
}

void adp_set_rate(u32 rate) {
    adpcm_config.rate = rate;
}

void adp_set_volume(u32 volume) {
    adpcm_config.volume = volume;
}

void adp_reset(AdpcmState& state) {
    const SoundLock lock;
    std::ranges::fill(bytes_of(state), 0);
    state.step_size = kMinStepSize;
    state.regs[kRegStop] = 2;
    state.regs[kRegLimit] = state.regs[kRegLimit + 1] = 0xFF;
    // The flag control is 0 after the chip's reset: every flag shows, so a driver that waits for BRDY sees it
    // without writing the flag control first.
    state.flag_mask = flag_mask_of(state.regs[kAdpcmRegFlagControl]);
    state.stop = end_address(state, kRegStop);
    state.limit = end_address(state, kRegLimit);
    adp_update_step(state);
}

void adp_update_step(AdpcmState& state) {
    update_play_step(state);
    update_level(state);
}

void adp_write_register(AdpcmState& state, u8 reg, u8 value) {
    const SoundChange change;
    state.regs[reg] = value;
    switch (reg) {
        case kRegControl1:
            if ((value & kControl1Start) != 0 && state.playing == 0) {
                restart_decoder(state);
                state.playing = kStatusPlaying;
                state.phase = 0;
            }
            // The guest's access to the memory, as play, begins at the start address.
            if ((value & kControl1Start) == 0 && (value & kControl1Memory) != 0) {
                state.address = state.start;
            }
            // Play lasts only while the start bit stays set: drivers end a loop by writing control 1 without
            // it.
            if ((value & kControl1Start) == 0 || (value & kControl1Reset) != 0) {
                state.playing = 0;
            }
            break;
        case kRegStart:
        case kRegStart + 1:
            state.address = state.start = register_word(state, kRegStart) * kAddressUnit;
            break;
        case kRegStop:
        case kRegStop + 1:
            state.stop = end_address(state, kRegStop);
            break;
        case kAdpcmRegData:
            if ((state.regs[kRegControl1] & kControl1Access) == kAccessWrite) {
                adp_write_data(state, value);
            }
            break;
        case kRegDeltaN:
        case kRegDeltaN + 1:
            update_play_step(state);
            break;
        case kRegLevel:
            update_level(state);
            break;
        case kRegLimit:
        case kRegLimit + 1:
            state.limit = end_address(state, kRegLimit);
            break;
        case kAdpcmRegFlagControl:
            if ((value & kAdpcmClearFlags) != 0) {
                state.flags = 0;
            } else {
                state.flag_mask = flag_mask_of(value);
            }
            break;
        default:
            break;
    }
}

// The flags and the playing bit as the sample stands at this very clock.
u8 adp_read_status(const AdpcmState& state) {
    snd_sync_exactly();
    const SoundLock lock;
    return ((state.flags | kAdpcmStatusReady) & state.flag_mask) | state.playing;
}

// Each read gives the byte that was fetched two reads before.
u8 adp_read_data(AdpcmState& state) {
    const SoundChange change;
    u8 fetched = 0;
    if ((state.regs[kRegControl1] & kControl1Access) == kAccessRead) {
        fetched = fetch_byte(state);
        advance_access(state);
    }
    const u8 value = std::exchange(state.read_pipeline[state.read_toggle], fetched);
    state.read_toggle ^= 1;
    return value;
}

void adp_mix(AdpcmState& state, std::span<MixFrame> frames) {
    if (state.playing == 0) {
        return;
    }
    if (!averages(state)) {
        mix_interpolating(state, frames);
    } else {
        mix_averaging(state, frames);
    }
    if (state.playing == 0) {
        state.previous_output = state.current_output = state.half_output = state.phase = 0;
    }
}

}  // namespace mge
