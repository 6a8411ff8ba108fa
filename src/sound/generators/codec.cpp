// The codec's registers, its ring, which DMA tops up every sixteen frames of a 44.1 kHz output, whatever the
// rate, and its mixer.
//
// The chip counts the frames that it plays, whatever their format, and at the end of each block of
// I14:I15 + 1 sets its status and interrupts, then starts the next block from the same count. Here the mixer
// counts the frames as it consumes them, so the block ends when its last frame is heard; the emulation
// thread passes that on to the status and the interrupt controller at its next top-up or status read, within
// 0.4 ms. The DMA channel's terminal count plays no part in it. While the ring runs dry the count waits,
// where the chip would count on through the underrun: the data is late then either way.

#include "sound/generators/codec.h"

#include <algorithm>

#include "core/cpu/cpu.h"
#include "core/scheduler/scheduler.h"
#include "core/settings/settings.h"
#include "devices/pic.h"
#include "sound/boards/opn_timers.h"

namespace mge {

CodecState codec_state;

namespace {

constexpr u8 kRegLeftOutput = 6;
constexpr u8 kRegRightOutput = 7;
constexpr u8 kRegFormat = 8;
constexpr u8 kRegInterface = 9;
constexpr u8 kRegPinControl = 10;
constexpr u8 kRegErrorStatus = 11;
constexpr u8 kRegModeAndId = 12;
constexpr u8 kRegPlayCountHigh = 14;
constexpr u8 kRegPlayCountLow = 15;
constexpr u8 kRegAlternateStatus = 24;
constexpr u8 kRegVersion = 25;

// I12: bit 6 is the guest's, the rest is the chip's identity.
constexpr u8 kModeTwo = 0x40;
constexpr u8 kChipIdentity = 0x8A;
// In the first mode the index has four bits: the upper sixteen registers are the lower sixteen again.
constexpr u8 kModeOneRegisters = 0x0F;
// I25: the revision of the CS4231A.
constexpr u8 kChipVersion = 0xA0;

constexpr u8 kOutputMute = 0x80;  // of I6 and I7

constexpr u8 kIndexModeChange = 0x40;  // MCE
constexpr u8 kInterfaceAutoCalibrate = 0x08;
constexpr u8 kErrorCalibrating = 0x20;  // ACI, in I11
// Leaving the mode change with autocalibration on, the chip calibrates for this many sample periods.
constexpr u64 kCalibrationPeriods = 384;

constexpr u8 kFormatCrystal = 0x01;
constexpr u8 kFormatDivisor = 0x0E;
constexpr unsigned kFormatDivisorShift = 1;
constexpr u8 kFormatRate = kFormatCrystal | kFormatDivisor;
constexpr u8 kFormatStereo = 0x10;
constexpr u8 kFormatEncoding = 0xE0;
constexpr u8 kEncodingUnsigned8 = 0x00;
constexpr u8 kEncodingLittleEndian16 = 0x40;
constexpr u8 kEncodingBigEndian16 = 0xC0;

constexpr u8 kInterfacePlay = 0x01;
constexpr u8 kInterfaceProgrammedIo = 0x40;

constexpr u8 kPinIrqEnable = 0x02;
constexpr u8 kStatusInterrupt = 0x01;
constexpr u8 kStatusPlaybackReady = 0x02;  // programmed output takes another byte
// I24: which source interrupted. Only the playback count does here, and its bit is the status's INT.
constexpr u8 kAlternatePlaybackInterrupt = 0x10;

// The crystals, over 64, by the crystal bit; the divisors by the divisor field.
constexpr std::array<u32, 2> kCrystals{384000, 264600};
constexpr std::array<u32, 8> kDivisors{48, 24, 14, 12, 7, 6, 8, 40};

constexpr int kFractionBits = 12;  // of the phase and the step
constexpr u32 kOne = 1U << kFractionBits;
constexpr u32 kLargestFrame = 4;
constexpr u32 kFramesPerTopUp = 16;
// The top-ups come at the pace of the highest output rate, whatever the rate is: the end of a block is passed
// on at the first top-up after it, so a pace that followed the rate would have the interrupts come later at
// the lower rates, by up to 1.5 ms at 11025 Hz.
constexpr u32 kTopUpRate = 44100;

u32 codec_rate;
CodecState& codec = codec_state;

// Not saved: a state saved while the codec calibrates loads with the calibration over.
struct Calibration {
    bool running;
    u32 start;  // in processor clocks
    u32 clocks;
};
Calibration calibration;

// 0 for the encodings that are not played.
u32 sample_bytes(u8 encoding) {
    switch (encoding) {
        case kEncodingUnsigned8:
            return 1;
        case kEncodingLittleEndian16:
        case kEncodingBigEndian16:
            return 2;
        default:
            return 0;
    }
}

u32 frame_bytes(u8 format) {
    const u32 bytes = sample_bytes(format & kFormatEncoding);
    return (format & kFormatStereo) != 0 ? 2 * bytes : bytes;
}

// The chip's interrupt line, which the status bit drives while I10 lets it.
bool line_is_high() {
    return (codec.status & kStatusInterrupt) != 0 && (codec.regs[kRegPinControl] & kPinIrqEnable) != 0 &&
           codec.irq != kCodecUnwired;
}

// The board's request line falls only when no other source on it holds it up: a request that the OPNA's
// timers made meanwhile still waits.
void lower_line() {
    if (!(opn_timers.irq == codec.irq && fmtmr_line_active())) {
        pic_lower(codec.irq);
    }
}

// Only a rising line requests an interrupt: a block that ends before the last is acknowledged asks for none.
void raise_at_block_end() {
    bool ended = false;
    {
        const SoundLock lock;
        ended = codec.block_ended != 0;
        codec.block_ended = 0;
    }
    if (ended && (codec.status & kStatusInterrupt) == 0) {
        codec.status |= kStatusInterrupt;
        if (line_is_high()) {
            pic_raise(codec.irq);
        }
    }
}

// Whether the mixer has frames to consume, and so perhaps a block to end.
bool is_playing_from_ring() {
    const SoundLock lock;
    const u32 bytes = frame_bytes(codec.regs[kRegFormat]);
    return (codec.regs[kRegInterface] & kInterfacePlay) != 0 && bytes != 0 && codec.count >= bytes;
}

u32 sample_rate() {
    const u8 format = codec.regs[kRegFormat];
    return kCrystals[format & kFormatCrystal] / kDivisors[(format & kFormatDivisor) >> kFormatDivisorShift];
}

void update_step() {
    codec.step = codec_rate == 0 ? 0 : sample_rate() * kOne / codec_rate;
}

// Asked when the guest reads it, which ends it: the processor's clock wraps.
bool is_calibrating() {
    if (calibration.running && cpu_now() - calibration.start >= calibration.clocks) {
        calibration.running = false;
    }
    return calibration.running;
}

u8 addressed(u8 index) {
    return (codec.regs[kRegModeAndId] & kModeTwo) != 0 ? index : index & kModeOneRegisters;
}

// When playback is turned off or the format changes. What the ring holds was fetched for the sound or the
// format that is over: the chip holds a few frames of it, where the ring holds up to 512 bytes, and those
// would be heard at the start of the next sound, in its format. The next byte fetched is then the first of a
// frame, as it is on the chip.
void drop_held_bytes() {
    codec.read_pos += codec.count;
    codec.read_pos += (0U - codec.read_pos) % kLargestFrame;
    codec.count = 0;
    codec.phase = 0;
}

// The free bytes up to the end of the ring. The mixer can only make them more.
u32 room_in_ring() {
    const SoundLock lock;
    const u32 write_pos = (codec.read_pos + codec.count) % kCodecRingSize;
    return kCodecRingSize - std::max(codec.count, write_pos);
}

void append_to_ring(std::span<const u8> bytes) {
    const SoundLock lock;
    for (const u8 byte : bytes) {
        codec.ring[(codec.read_pos + codec.count++) % kCodecRingSize] = byte;
    }
}

void arm_top_up(From from) {
    if (codec_rate != 0) {
        const u32 clocks = machine_settings.real_clock * kFramesPerTopUp / kTopUpRate;
        sched_arm(EventId::Codec, static_cast<s32>(clocks), codec_on_dma_event, from);
    }
}

// Returns the bits that changed.
u8 store_register(u8 index, u8 value) {
    const SoundChange change;
    const u8 changed = codec.regs[index] ^ value;
    codec.regs[index] = value;
    // Playback starts with a whole block. A new count otherwise waits for the present block to end.
    if (index == kRegInterface && (changed & kInterfacePlay) != 0) {
        if ((value & kInterfacePlay) != 0) {
            codec.frames_left = 0;
        } else {
            drop_held_bytes();
            codec.block_ended = 0;
        }
    }
    if (index == kRegFormat) {
        if ((changed & ~kFormatRate) != 0) {
            drop_held_bytes();
        }
        update_step();
    }
    return changed;
}

s32 sample_at(const CodecState& state, u32 offset, u8 encoding) {
    const auto byte = [&](u32 n) { return state.ring[(state.read_pos + offset + n) % kCodecRingSize]; };
    switch (encoding) {
        case kEncodingUnsigned8:
            return (byte(0) - 128) * 256;
        case kEncodingLittleEndian16:
            return static_cast<s16>(make_word(byte(0), byte(1)));
        default:
            return static_cast<s16>(make_word(byte(1), byte(0)));
    }
}

// A block of n frames leaves n - 1 to go after its first frame, and so always fits the 16-bit count.
void count_played_frames(CodecState& state, u32 frames) {
    const u32 block = make_word(state.regs[kRegPlayCountLow], state.regs[kRegPlayCountHigh]) + 1U;
    while (frames != 0) {
        const u32 left = state.frames_left == 0 ? block : state.frames_left;
        const u32 now = std::min(frames, left);
        frames -= now;
        state.frames_left = static_cast<u16>(left - now);
        if (left == now) {
            state.block_ended = 1;
        }
    }
}

}  // namespace

bool is_loadable(const CodecState& state) {
    return state.ring_size == kCodecRingSize && state.count <= kCodecRingSize && state.phase < kOne &&
           (state.irq < kIrqCount || state.irq == kCodecUnwired) &&
           (state.dma_channel < kDmaChannelCount || state.dma_channel == kCodecUnwired);
}

void codec_set_rate(u32 rate) {
    codec_rate = rate;
}

void codec_reset() {
    const SoundLock lock;
    codec = {};
    codec.ring_size = kCodecRingSize;
    codec.irq = codec.dma_channel = kCodecUnwired;
    codec.port_map.fill(kCodecPortUnset);
    calibration = {};
}

void codec_bind() {
    update_step();
    snd_add_awaited_stream<codec_mix>(codec);
}

// Bit 2 of I9 (single channel) only concerns capture, which shares the playback channel when it is set.
void codec_write_register(u8 index, u8 value) {
    constexpr u8 kDmaBits = kInterfacePlay | kInterfaceProgrammedIo;
    index = addressed(index);
    switch (index) {
        case kRegErrorStatus:
        case kRegVersion:
            return;  // the chip's own
        case kRegAlternateStatus:
            // A 0 clears an interrupt bit; a 1 leaves it.
            if ((value & kAlternatePlaybackInterrupt) == 0) {
                codec_acknowledge();
            }
            return;
        case kRegInterface:
            // A block that has ended before playback stops still interrupts.
            if ((codec.regs[kRegInterface] & ~value & kInterfacePlay) != 0) {
                snd_sync_exactly();
                raise_at_block_end();
            }
            break;
        default:
            break;
    }
    const bool was_high = line_is_high();
    const u8 changed = store_register(index, value);
    if (index == kRegPinControl && line_is_high() != was_high) {
        if (was_high) {
            lower_line();
        } else {
            pic_raise(codec.irq);
        }
    }
    if (index != kRegInterface || (changed & kDmaBits) == 0 || codec.dma_channel == kCodecUnwired) {
        return;
    }
    dmac.channels[codec.dma_channel].ready = (value & kDmaBits) == kInterfacePlay ? 1 : 0;
    dmac_arbitrate();
}

// Drivers wait for ACI to rise and fall after the mode change.
void codec_write_index(u8 value) {
    const bool leaves_mode_change = (codec.index & ~value & kIndexModeChange) != 0;
    codec.index = value;
    if (leaves_mode_change && (codec.regs[kRegInterface] & kInterfaceAutoCalibrate) != 0) {
        const u64 clocks = u64{machine_settings.real_clock} * kCalibrationPeriods / sample_rate();
        calibration = {true, cpu_now(), static_cast<u32>(clocks)};
    }
}

u8 codec_read_register(u8 index) {
    index = addressed(index);
    switch (index) {
        case kRegErrorStatus:
            return is_calibrating() ? kErrorCalibrating : 0;
        case kRegModeAndId:
            return (codec.regs[index] & kModeTwo) | kChipIdentity;
        case kRegAlternateStatus:
            return (codec_read_status() & kStatusInterrupt) != 0 ? kAlternatePlaybackInterrupt : 0;
        case kRegVersion:
            return kChipVersion;
        default:
            return codec.regs[index];
    }
}

void codec_write_sample(u8 value) {
    if ((codec.regs[kRegInterface] & kInterfaceProgrammedIo) == 0) {
        return;
    }
    if (room_in_ring() == 0) {
        snd_sync();
    }
    if (room_in_ring() != 0) {
        append_to_ring({&value, 1});
    }
}

u8 codec_read_status() {
    // A driver that polls sees the end of a block as soon as it is heard.
    snd_sync();
    raise_at_block_end();
    const bool takes_a_byte =
        (codec.regs[kRegInterface] & kInterfaceProgrammedIo) != 0 && room_in_ring() != 0;
    return codec.status | (takes_a_byte ? kStatusPlaybackReady : 0);
}

// Any write clears the interrupt bit, here and in I24, and the line falls with it.
void codec_acknowledge() {
    if (line_is_high()) {
        lower_line();
    }
    codec.status = 0;
}

bool codec_requests(unsigned irq) {
    return line_is_high() && codec.irq == irq;
}

// The answer is always no: the codec fetches its bytes itself, and the controller must not step through them.
bool codec_on_dma(DmaEvent event) {
    switch (event) {
        case DmaEvent::Start:
            arm_top_up(From::Now);
            break;
        // The block count ends the blocks, not the channel. After a stop the event runs on while the ring
        // plays out, to end the block that it holds, but pulls no more.
        case DmaEvent::TerminalCount:
        case DmaEvent::Stop:
            break;
    }
    return false;
}

void codec_on_dma_event(EventItem& item) {
    if (!item.fired() || codec.dma_channel == kCodecUnwired) {
        return;
    }
    snd_sync_exactly();
    DmaChannel& channel = dmac.channels[codec.dma_channel];
    // A channel that its terminal count masked has no more to give, until the guest starts it again.
    const bool serving = ((dmac.active & ~dmac.mask) >> codec.dma_channel & 1) != 0;
    if (serving) {
        std::array<u8, kCodecRingSize> bytes{};
        const std::size_t count = dmac_read_block(channel, std::span(bytes).first(room_in_ring()));
        append_to_ring(std::span(bytes).first(count));
    }
    // Asked before the block's end is taken, so that an end that the audio thread reaches in between is
    // still passed on at the next top-up.
    const bool playing = is_playing_from_ring();
    raise_at_block_end();
    if (serving || playing) {
        arm_top_up(From::LastDeadline);
    }
}

void codec_mix(CodecState& state, std::span<MixFrame> frames) {
    const u8 format = state.regs[kRegFormat];
    const u8 encoding = format & kFormatEncoding;
    const u32 frame_size = frame_bytes(format);
    if ((state.regs[kRegInterface] & kInterfacePlay) == 0 || frame_size == 0) {
        return;
    }
    const u32 right_offset = (format & kFormatStereo) != 0 ? sample_bytes(encoding) : 0;
    const u32 held = state.count / frame_size;

    u32 position = state.phase;
    const auto interpolate = [&](u32 channel_offset) {
        const u32 offset = position / kOne * frame_size + channel_offset;
        const s32 from = sample_at(state, offset, encoding);
        // The last frame held has nothing after it yet: what the ring holds there is an old lap's.
        const s32 to = position / kOne + 1 < held ? sample_at(state, offset + frame_size, encoding) : from;
        return from + (((to - from) * static_cast<s32>(position % kOne)) >> kFractionBits);
    };
    // Played slower than the output, the frames are interpolated; faster, each output frame is the mean of
    // the frames that it spans. Every fourth frame alone, as at 11025 Hz of a 44.1 kHz wave, would turn what
    // the wave holds near 11 kHz into an offset and into tones that it does not hold.
    const auto mean = [&](u32 channel_offset) {
        const u32 end = position + state.step;
        s64 sum = 0;
        for (u32 at = position; at < end; at = (at / kOne + 1) * kOne) {
            const u32 weight = std::min(end, (at / kOne + 1) * kOne) - at;
            sum += s64{sample_at(state, at / kOne * frame_size + channel_offset, encoding)} * weight;
        }
        return static_cast<s32>(sum / state.step);
    };
    const bool averaging = state.step > kOne;
    const bool left_heard = (state.regs[kRegLeftOutput] & kOutputMute) == 0;
    const bool right_heard = (state.regs[kRegRightOutput] & kOutputMute) == 0;
    for (MixFrame& frame : frames) {
        const u32 last = averaging ? (position + state.step - 1) / kOne : position / kOne;
        if (last >= held) {
            break;
        }
        if (left_heard) {
            frame.left += averaging ? mean(0) : interpolate(0);
        }
        if (right_heard) {
            frame.right += averaging ? mean(right_offset) : interpolate(right_offset);
        }
        position += state.step;
    }
    const u32 played = std::min(held, position / kOne);
    state.read_pos += played * frame_size;
    state.count -= played * frame_size;
    state.phase = position % kOne;
    count_played_frames(state, played);
}

}  // namespace mge
