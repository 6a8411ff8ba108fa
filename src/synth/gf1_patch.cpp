// The GF1 patch loader. All conversion is done here, so that a voice meets only signed 16-bit samples that
// run forwards. Not supported: several instruments or layers in a file, tremolo, vibrato and key scaling.

#include "synth/gf1_patch.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <span>

#include "base/host_file.h"
#include "synth/midi.h"
#include "synth/tone_bank.h"

namespace mge {

namespace {

using namespace std::string_view_literals;

// The file's header, with those of its first instrument and that one's first layer.
using FileHeader = std::array<u8, 239>;
constexpr std::size_t kHeaderInstruments = 82;
constexpr std::size_t kHeaderLayers = 151;
constexpr std::size_t kHeaderSamples = 198;

// What precedes each sample's data. Lengths and loop points are in bytes.
using SampleHeader = std::array<u8, 96>;
constexpr std::size_t kSampleFractions = 7;  // sixteenths of a sample: the loop's start, and above it its end
constexpr std::size_t kSampleLength = 8;
constexpr std::size_t kSampleLoopStart = 12;
constexpr std::size_t kSampleLoopEnd = 16;
constexpr std::size_t kSampleRate = 20;
constexpr std::size_t kSampleLowFrequency = 22;
constexpr std::size_t kSampleHighFrequency = 26;
constexpr std::size_t kSampleRootFrequency = 30;
constexpr std::size_t kSamplePanning = 36;
constexpr std::size_t kSampleEnvelopeRates = 37;
constexpr std::size_t kSampleEnvelopeOffsets = 43;
constexpr std::size_t kSampleModes = 55;

constexpr u8 kLoopModes = kModeLooping | kModeBidirectional | kModeReverse;

// The most samples that a position can count.
constexpr u32 kLongestSample = std::numeric_limits<s32>::max() >> kFractionBits;

constexpr s32 kUnityAmplitude = 128;

// Pre-tuning makes `ratio` samples of every kUnityRatio.
constexpr int kRatioBits = 9;
constexpr s32 kUnityRatio = 1 << kRatioBits;

std::span<const s16> sound_of(const Gf1Sample& sample) {
    return std::span(sample.data).first(sample.data.size() - 1);
}

// ---- Pre-tuning ----

// A box filter.
void gf1_shrink(std::vector<s16>& output, std::span<const s16> input, s32 ratio) {
    s32 sum = 0;
    s32 room = kUnityRatio;
    for (const s16 value : input) {
        if (room > ratio) {
            sum += value * ratio;
            room -= ratio;
        } else {
            output.push_back((sum + value * room) >> kRatioBits);
            const s32 rest = ratio - room;
            sum = value * rest;
            room = kUnityRatio - rest;
        }
    }
    if (room != kUnityRatio) {
        output.push_back(sum >> kRatioBits);
    }
}

// Repeats each value, and blends two where they share an output sample.
void gf1_stretch(std::vector<s16>& output, std::span<const s16> input, s32 ratio) {
    s32 rest = 0;
    s16 previous = 0;
    for (const s16 value : input) {
        output.push_back((previous * rest + value * (kUnityRatio - rest)) >> kRatioBits);
        previous = value;
        for (rest += ratio - kUnityRatio; rest >= kUnityRatio; rest -= kUnityRatio) {
            output.push_back(value);
        }
    }
    if (rest != 0) {
        output.push_back(0);
    }
}

// A sample that would come out empty or too long is left as it is, for the voice to tune as it plays.
void gf1_fix_pitch(const ToneBank& bank, Gf1Sample& sample, s32 frequency) {
    const float exact_ratio = static_cast<float>(bank.rate * kUnityRatio) /
                              static_cast<float>(sample.sample_rate) *
                              static_cast<float>(sample.root_frequency) / static_cast<float>(frequency);
    const auto ratio = static_cast<u64>(exact_ratio);
    const u64 count = (ratio * sound_of(sample).size() + kUnityRatio - 1) >> kRatioBits;
    if (count == 0 || count > kLongestSample) {
        return;
    }
    if (ratio != kUnityRatio) {
        std::vector<s16> tuned;
        tuned.reserve(count + 1);
        (ratio < kUnityRatio ? gf1_shrink : gf1_stretch)(tuned, sound_of(sample), static_cast<s32>(ratio));
        tuned.push_back(0);
        sample.data = std::move(tuned);
        sample.loop_start = 0;
        sample.loop_end = sample.length = static_cast<s32>(count << kFractionBits);
    }
    sample.sample_rate = 0;
}

// ---- One sample ----

// Many patches carry an envelope that is only a placeholder, or that never falls silent.
bool has_useful_envelope(const SampleHeader& header) {
    constexpr u8 kFastestRate = 0x3F;
    constexpr u8 kAudibleOffset = 100;
    const auto rates = std::span(header).subspan(kSampleEnvelopeRates, kEnvelopeStages);
    return std::ranges::count(rates, kFastestRate) != kEnvelopeStages &&
           header[kSampleEnvelopeOffsets + kEnvelopeStages - 1] < kAudibleOffset;
}

u8 choose_modes(const SampleHeader& header, u8 entry_flags) {
    u8 modes = header[kSampleModes];
    if (modes & kModeLooping) {
        modes |= kModeSustain;
    }
    if (entry_flags & kToneStripLoop) {
        modes &= ~(kLoopModes | kModeSustain);
    }
    if (entry_flags & kToneStripEnvelope) {
        return modes & ~kModeEnvelope;
    }
    if (entry_flags & kToneKeepEnvelope) {
        return modes;
    }
    if (!(modes & kLoopModes)) {
        return modes & ~(kModeSustain | kModeEnvelope);
    }
    return (modes & kModeSustain) && has_useful_envelope(header) ? modes : modes & ~kModeEnvelope;
}

// A rate byte holds a step in its low six bits and, above them, how often to divide that by 8. It is meant
// for 44100 Hz.
void convert_envelope(Gf1Sample& sample, const SampleHeader& header, u32 output_rate) {
    constexpr u8 kRateStep = 0x3F;
    constexpr int kRateRangeShift = 6;
    constexpr u32 kPatchRate = 44100;
    for (unsigned i = 0; i < kEnvelopeStages; ++i) {
        const u32 rate = header[kSampleEnvelopeRates + i];
        const u32 step = (rate & kRateStep) << (3 * (3 - (rate >> kRateRangeShift)));
        sample.envelope_rates[i] = static_cast<s32>(step * kPatchRate / output_rate * 352);
        sample.envelope_offsets[i] = header[kSampleEnvelopeOffsets + i] << kEnvelopeFractionBits;
    }
}

u32 bytes_per_sample(const Gf1Sample& sample) {
    return (sample.modes & kMode16Bit) ? 2 : 1;
}

bool read_data(Gf1Sample& sample, const HostFile& file, u32 size) {
    const u32 width = bytes_per_sample(sample);
    const u32 count = size / width;
    if (size == 0 || count > kLongestSample) {
        return false;
    }
    std::vector<u8> bytes(size);
    if (hf_read(file, bytes) != size) {
        return false;
    }
    const u16 bias = (sample.modes & kModeUnsigned) ? 0x8000 : 0;
    sample.data.resize(count + 1);
    for (u32 i = 0; i < count; ++i) {
        // A lone byte serves as both halves.
        sample.data[i] = static_cast<s16>(make_word(bytes[i * width], bytes[i * width + width - 1]) - bias);
    }
    sample.length = static_cast<s32>(count << kFractionBits);
    return true;
}

void place_loop(Gf1Sample& sample, const SampleHeader& header) {
    const auto position = [&](std::size_t field, u64 sixteenths) {
        const u64 whole = load_le<u32>(&header[field]) / bytes_per_sample(sample);
        return static_cast<s32>(
            std::min<u64>((whole << 4 | sixteenths) << (kFractionBits - 4), sample.length));
    };
    sample.loop_start = position(kSampleLoopStart, header[kSampleFractions] & 0x0F);
    sample.loop_end = position(kSampleLoopEnd, header[kSampleFractions] >> 4);
}

void turn_round(Gf1Sample& sample) {
    std::reverse(sample.data.begin(), sample.data.end() - 1);
    const s32 old_start = sample.loop_start;
    sample.loop_start = sample.length - sample.loop_end;
    sample.loop_end = sample.length - old_start;
    sample.modes = (sample.modes & ~kModeReverse) | kModeLooping;
}

// The value behind the last is read wherever a loop comes within a sample of the end. Left at 0, a loop that
// runs to the end of its data would dip to silence at every turn, a click where the patch has none; so it
// takes what the loop goes on with there: for a forward loop the sample that it starts again at, for a
// bidirectional one the sample that the turn mirrors.
void carry_loop_on(Gf1Sample& sample) {
    const s32 length = sample.length;
    if (!(sample.modes & kModeLooping) || sample.loop_start >= sample.loop_end ||
        sample.loop_end <= length - (1 << kFractionBits)) {
        return;
    }
    const std::size_t last = sample.data.size() - 2;
    const s64 beyond = (sample.modes & kModeBidirectional)
                           ? 2 * s64{sample.loop_end} - length
                           : s64{sample.loop_start} + length - sample.loop_end;
    sample.data.back() = sample.data[std::clamp<s64>(beyond >> kFractionBits, 0, last)];
}

// What brings the peak to full scale, amplifying four times at most.
s32 normalising_amplitude(const Gf1Sample& sample) {
    constexpr s32 kFullScale = 0x8000;
    s32 peak = kFullScale / 4;
    for (const s16 value : sample.data) {
        peak = std::max(peak, std::abs(value));
    }
    return kUnityAmplitude * kFullScale / peak;
}

std::optional<Gf1Sample> read_sample(const HostFile& file, const ToneBank& bank, const ToneEntry& entry) {
    SampleHeader header{};
    if (hf_read(file, header) != header.size()) {
        return std::nullopt;
    }
    Gf1Sample sample;
    sample.sample_rate = load_le<u16>(&header[kSampleRate]);
    sample.low_frequency = load_le<s32>(&header[kSampleLowFrequency]);
    sample.high_frequency = load_le<s32>(&header[kSampleHighFrequency]);
    sample.root_frequency = load_le<s32>(&header[kSampleRootFrequency]);
    sample.pan = entry.pan.value_or(header[kSamplePanning] * 8 + 4) & midi::kDataMask;
    sample.modes = choose_modes(header, entry.flags);
    convert_envelope(sample, header, bank.rate);
    // A sample rate of 0, or a root frequency that is not positive, leaves the pitch undefined: such a patch
    // is refused as unsound.
    if (sample.sample_rate == 0 || sample.root_frequency <= 0 ||
        !read_data(sample, file, load_le<u32>(&header[kSampleLength]))) {
        return std::nullopt;
    }

    sample.amplitude = entry.amp ? *entry.amp * kUnityAmplitude / 100 : normalising_amplitude(sample);
    place_loop(sample, header);
    if (sample.modes & kModeReverse) {
        turn_round(sample);
    }
    carry_loop_on(sample);
    if (entry.note && !(sample.modes & kModeLooping)) {
        gf1_fix_pitch(bank, sample, note_frequency(*entry.note));
    }
    if (entry.flags & kToneStripTail) {
        sample.length = sample.loop_end;
    }
    return sample;
}

// ---- The file ----

HostFile open_patch(const ToneBank& bank, std::string_view name) {
    Path file_name;
    file_name.assign(name);
    path_cut_extension(file_name);
    file_name.append(".pat");
    return hf_open_read(tonebank_find_file(bank, file_name));
}

bool is_playable(const FileHeader& header) {
    const auto begins_with = [&](std::string_view text) {
        return std::ranges::equal(std::span(header).first(text.size()), bytes_of_text(text));
    };
    return (begins_with("GF1PATCH100\0ID#000002\0"sv) || begins_with("GF1PATCH110\0ID#000002\0"sv)) &&
           header[kHeaderInstruments] <= 1 && header[kHeaderLayers] <= 1 && header[kHeaderSamples] != 0;
}

}  // namespace

s32 note_frequency(u8 note) {
    static const auto frequencies = [] {
        constexpr int kNoteA4 = 69;
        std::array<s32, midi::kValues> table{};
        for (int i = 0; i < std::ssize(table); ++i) {
            table[i] = static_cast<s32>(440000 * std::exp2((i - kNoteA4) / 12.0));
        }
        return table;
    }();
    return frequencies[note];
}

Gf1InstrumentPtr gf1_load(const ToneBank& bank, const ToneEntry& entry) {
    const HostFile file = entry.name != nullptr ? open_patch(bank, *entry.name) : nullptr;
    FileHeader header{};
    if (hf_read(file, header) != header.size() || !is_playable(header)) {
        return nullptr;
    }
    auto instrument = std::make_unique<Gf1Instrument>();
    instrument->fixed_frequency = entry.note ? note_frequency(*entry.note) : 0;
    while (instrument->samples.size() < header[kHeaderSamples]) {
        std::optional<Gf1Sample> sample = read_sample(file, bank, entry);
        if (!sample) {
            return nullptr;
        }
        instrument->samples.push_back(std::move(*sample));
    }
    return instrument;
}

void gf1_free(Gf1InstrumentPtr& instrument) {
    instrument.reset();
}

}  // namespace mge
