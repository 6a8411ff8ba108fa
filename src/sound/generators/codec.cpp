// The codec's registers, its ring, which DMA tops up every sixteen output frames, and its mixer.

#include "sound/generators/codec.h"

#include <algorithm>

#include "core/scheduler/scheduler.h"
#include "core/settings/settings.h"
#include "devices/pic.h"

namespace mge {

CodecState codec_state;

namespace {

constexpr u8 kRegFormat = 8;
constexpr u8 kRegInterface = 9;
constexpr u8 kRegPinControl = 10;
constexpr u8 kRegModeAndId = 12;

// I12: bit 6 is the guest's, the rest is the chip's identity.
constexpr u8 kModeTwo = 0x40;
constexpr u8 kChipIdentity = 0x8A;

constexpr u8 kFormatRate = 0x0F;  // bit 0 chooses the crystal, bits 1-3 the divisor
constexpr u8 kFormatStereo = 0x10;
constexpr u8 kFormatEncoding = 0xE0;
constexpr u8 kEncodingUnsigned8 = 0x00;
constexpr u8 kEncodingLittleEndian16 = 0x40;
constexpr u8 kEncodingBigEndian16 = 0xC0;

constexpr u8 kInterfacePlay = 0x01;
constexpr u8 kInterfaceProgrammedIo = 0x40;

constexpr u8 kPinIrqEnable = 0x02;
constexpr u8 kStatusInterrupt = 0x01;

// The crystals, over 64.
constexpr std::array<u32, 2> kCrystals{384000, 264600};
constexpr std::array<u32, 8> kDivisors{48, 24, 14, 12, 7, 6, 8, 40};

constexpr int kFractionBits = 12;  // of the phase and the step
constexpr u32 kOne = 1U << kFractionBits;
constexpr u32 kLargestFrame = 4;
constexpr u32 kFramesPerTopUp = 16;

u32 codec_rate;
CodecState& codec = codec_state;

void update_step() {
    const u8 format = codec.regs[kRegFormat];
    const u32 rate = kCrystals[format & 1] / kDivisors[format >> 1 & 7];
    codec.step = codec_rate == 0 ? 0 : rate * kOne / codec_rate;
}

// Keeps the frames of any new format in step.
void realign_ring() {
    const u32 skipped = (0U - codec.read_pos) % kLargestFrame;
    codec.read_pos += skipped;
    codec.count -= std::min(skipped, codec.count);
    codec.count -= codec.count % kLargestFrame;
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
        const u32 clocks = machine_settings.real_clock * kFramesPerTopUp / codec_rate;
        sched_arm(EventId::Codec, static_cast<s32>(clocks), codec_on_dma_event, from);
    }
}

// Returns the bits that changed.
u8 store_register(u8 index, u8 value) {
    const SoundChange change;
    const u8 changed = codec.regs[index] ^ value;
    codec.regs[index] = value;
    if (index == kRegFormat) {
        if ((changed & ~kFormatRate) != 0) {
            realign_ring();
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
}

void codec_bind() {
    update_step();
    snd_add_awaited_stream<codec_mix>(codec);
}

// Bit 2 of I9 (single channel) only concerns capture, which shares the playback channel when it is set.
void codec_write_register(u8 index, u8 value) {
    constexpr u8 kDmaBits = kInterfacePlay | kInterfaceProgrammedIo;
    const u8 changed = store_register(index, value);
    if (index != kRegInterface || (changed & kDmaBits) == 0 || codec.dma_channel == kCodecUnwired) {
        return;
    }
    dmac.channels[codec.dma_channel].ready = (value & kDmaBits) == kInterfacePlay ? 1 : 0;
    dmac_arbitrate();
    if ((value & kInterfacePlay) == 0) {
        const SoundLock lock;
        codec.phase = 0;
    }
}

u8 codec_read_register(u8 index) {
    const u8 value = codec.regs[index];
    return index == kRegModeAndId ? (value & kModeTwo) | kChipIdentity : value;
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

// The answer is always no: the codec fetches its bytes itself, and the controller must not step through them.
bool codec_on_dma(DmaEvent event) {
    switch (event) {
        case DmaEvent::Start:
            arm_top_up(From::Now);
            break;
        case DmaEvent::TerminalCount:
            if ((codec.regs[kRegPinControl] & kPinIrqEnable) != 0 && codec.irq != kCodecUnwired) {
                codec.status = kStatusInterrupt;
                pic_raise(codec.irq);
            }
            break;
        case DmaEvent::Stop:
            sched_cancel(EventId::Codec);
            break;
    }
    return false;
}

void codec_on_dma_event(EventItem& item) {
    if (!item.fired() || codec.dma_channel == kCodecUnwired) {
        return;
    }
    snd_sync();
    DmaChannel& channel = dmac.channels[codec.dma_channel];
    std::array<u8, kCodecRingSize> bytes{};
    const std::size_t count = dmac_read_block(channel, std::span(bytes).first(room_in_ring()));
    append_to_ring(std::span(bytes).first(count));
    if (channel.count != 0) {
        arm_top_up(From::LastDeadline);
    }
}

void codec_mix(CodecState& state, std::span<MixFrame> frames) {
    const u8 format = state.regs[kRegFormat];
    const u8 encoding = format & kFormatEncoding;
    if ((state.regs[kRegInterface] & kInterfacePlay) == 0 ||
        (encoding != kEncodingUnsigned8 && encoding != kEncodingLittleEndian16 &&
         encoding != kEncodingBigEndian16)) {
        return;
    }
    const u32 sample_bytes = encoding == kEncodingUnsigned8 ? 1 : 2;
    const u32 right_offset = (format & kFormatStereo) != 0 ? sample_bytes : 0;
    const u32 frame_bytes = sample_bytes + right_offset;
    const u32 held = state.count / frame_bytes;

    u32 position = state.phase;
    const auto interpolate = [&](u32 channel_offset) {
        const u32 offset = position / kOne * frame_bytes + channel_offset;
        const s32 from = sample_at(state, offset, encoding);
        const s32 to = sample_at(state, offset + frame_bytes, encoding);
        return from + (((to - from) * static_cast<s32>(position % kOne)) >> kFractionBits);
    };
    for (MixFrame& frame : frames) {
        if (position / kOne >= held) {
            break;
        }
        frame.left += interpolate(0);
        frame.right += interpolate(right_offset);
        position += state.step;
    }
    const u32 consumed = std::min(held, position / kOne) * frame_bytes;
    state.read_pos += consumed;
    state.count -= consumed;
    state.phase = position % kOne;
}

}  // namespace mge
