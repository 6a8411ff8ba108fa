// Loading and mixing of ready-made samples.

#include "sound/stream/sample_player.h"

#include <algorithm>

#include "base/host_file.h"
#include "sound/stream/wav_reader.h"

namespace mge {

namespace {

// Decoding can make a file some twenty times larger.
constexpr u64 kMaxSampleFileSize = 16 << 20;

// False when the voice has come to its end.
bool mix_voice(SampleVoice& voice, std::span<MixFrame> frames) {
    const s32 left_gain = (voice.flags & kVoiceLeft) != 0 ? voice.volume : 0;
    const s32 right_gain = (voice.flags & kVoiceRight) != 0 ? voice.volume : 0;
    while (!frames.empty()) {
        // Stops at whichever ends first, the sample or the frames. With 100 samples left and 256
        // frames, a looping voice fills 100, rewinds and goes on with the other 156.
        const u32 count = std::min<u32>(voice.remaining, frames.size());
        for (MixFrame& frame : frames.first(count)) {
            const s32 sample = *voice.pos++;
            frame.left += (left_gain * sample) >> kVoiceGainBits;
            frame.right += (right_gain * sample) >> kVoiceGainBits;
        }
        voice.remaining -= count;
        frames = frames.subspan(count);
        if (voice.remaining == 0) {
            // A loop of no length would never use up the frames, so it ends the voice too.
            if ((voice.flags & kVoiceLoop) == 0 || voice.loop_length == 0) {
                return false;
            }
            voice.pos = voice.loop_start;
            voice.remaining = voice.loop_length;
        }
    }
    return true;
}

}  // namespace

bool smp_decode_wav(DecodedSample& out, std::span<const u8> image, u32 rate) {
    std::optional<WavReader> reader = wav_open(image);
    // One channel is enough, since mix_voice feeds each sample to both sides.
    if (!reader || !wav_set_output(*reader, rate, 1)) {
        return false;
    }
    std::vector<s16> samples;
    std::array<s16, 1024> part{};
    while (const std::size_t count = wav_read(*reader, part)) {
        samples.insert(samples.end(), part.begin(), part.begin() + count);
    }
    wav_close(reader);
    if (samples.empty()) {
        return false;
    }
    // The output is replaced only here, so a failed decode leaves it as it was.
    out.data = std::move(samples);
    return true;
}

bool smp_load_file(DecodedSample& out, const Path& path, u32 rate) {
    const HostFile file = hf_open_read(path);
    if (!file || hf_get_size(file) > kMaxSampleFileSize) {
        return false;
    }
    std::vector<u8> image(hf_get_size(file));
    // Cut to the bytes really read, so that a short read does not pass zeros to the decoder.
    image.resize(hf_read(file, image));
    return smp_decode_wav(out, image, rate);
}

// The voice borrows the data, so the sample must outlive it unchanged. Position and remaining
// count are left alone: the new sample is heard from the next smp_start, or when a loop rewinds.
void smp_assign(SampleVoice& voice, const DecodedSample& sample) {
    voice.loop_start = sample.data.empty() ? nullptr : sample.data.data();
    voice.loop_length = static_cast<u32>(sample.data.size());
}

void smp_start(SampleSet& set, u32 mask) {
    u32 bit = 1;
    for (SampleVoice& voice : set.voices) {
        // A voice without a sample never gets its play bit here, which keeps smp_mix from reading
        // through a null position. One already playing starts again from the top.
        if ((mask & bit) != 0 && voice.loop_start != nullptr) {
            voice.pos = voice.loop_start;
            voice.remaining = voice.loop_length;
            set.play_mask |= bit;
        }
        bit <<= 1;
    }
}

void smp_release(SampleSet& set) {
    // Keeps the mixer out while the pointers are cleared; afterwards the owner may free the sample
    // data.
    const SoundLock lock;
    set = {};
}

void smp_mix(SampleSet& set, std::span<MixFrame> frames) {
    u32 bit = 1;
    for (SampleVoice& voice : set.voices) {
        // The limit is compared with the bit's value, not its number: 0x3F admits bits 1 to 32,
        // the first six voices.
        if (bit < set.bit_limit && (set.play_mask & bit) != 0 && !mix_voice(voice, frames)) {
            set.play_mask &= ~bit;
        }
        bit <<= 1;
    }
}

}  // namespace mge
