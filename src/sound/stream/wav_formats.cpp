// Block decoders for uncompressed PCM, Microsoft ADPCM and IMA ADPCM.

#include "sound/stream/wav_formats.h"

#include <algorithm>
#include <limits>

#include "base/numeric.h"

namespace mge {

namespace {

// Turns the "fmt " chunk's encoding tag into a decoder for the reader. Set-up checks the header's
// fields against each other, then stores the block's size in bytes and frames and the decode
// function. Each later call of that function cuts one block off the front of `reader.data`, writes
// interleaved 16-bit samples to `reader.decoded` and returns the number of frames, where 0 ends
// the reading. wav_open sizes `decoded` from `block_frames`, so no decoder may write more frames
// than its set-up announced.
constexpr u16 kFormatPcm = 0x01;
constexpr u16 kFormatMsAdpcm = 0x02;
constexpr u16 kFormatImaAdpcm = 0x11;
constexpr u16 kFormatExtensible = 0xFFFE;

// The extensible format names its encoding by a GUID, whose first two bytes are the encoding's tag and whose
// other fourteen are the same for every tag. Its fields stand where ADPCM keeps its own description, so only
// PCM is read through it.
constexpr std::size_t kExtensibleExtraSize = 16;
constexpr std::size_t kExtensibleSubFormat = 24;
constexpr u16 kExtensibleMinExtra = 22;
constexpr std::array<u8, 14> kSubFormatTail{0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                            0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// The tag of the encoding that an extensible format chunk names; 0 when it names none.
u16 extensible_sub_format(std::span<const u8> chunk) {
    // The size is tested first, since the reads after it reach up to byte 40: 24 for the GUID's
    // start, 2 for the tag and 14 for the tail.
    if (chunk.size() < kExtensibleSubFormat + 2 + kSubFormatTail.size() ||
        load_le<u16>(&chunk[kExtensibleExtraSize]) < kExtensibleMinExtra ||
        !std::ranges::equal(chunk.subspan(kExtensibleSubFormat + 2, kSubFormatTail.size()), kSubFormatTail)) {
        return 0;
    }
    return load_le<u16>(&chunk[kExtensibleSubFormat]);
}

// The last block of a file may be short.
std::span<const u8> take_block(WavReader& reader) {
    // Once the data is used up the block is empty, for which every decoder returns 0.
    const auto block = reader.data.first(std::min<std::size_t>(reader.block_bytes, reader.data.size()));
    reader.data = reader.data.subspan(block.size());
    return block;
}

// --- PCM

constexpr u32 kPcmBlockFrames = 2048;

u32 decode_pcm(WavReader& reader) {
    const auto block = take_block(reader);
    // At the end of the data a sample or frame that is cut off is not counted: 7 bytes of 16-bit
    // stereo give 3 samples and 1 frame.
    const std::size_t samples = block.size() / (reader.bits / 8);
    for (std::size_t i = 0; i < samples; ++i) {
        // 8-bit samples are unsigned around 128, so 0 becomes -32768 and 255 becomes 32512.
        reader.decoded[i] = reader.bits == 8 ? (block[i] - 128) * 256 : load_le<s16>(&block[2 * i]);
    }
    return samples / reader.channels;
}

bool set_up_pcm(WavReader& reader) {
    // The header's block must be exactly one frame, as 4 bytes for 16-bit stereo. This has to be
    // tested before the size is multiplied below.
    if ((reader.bits != 8 && reader.bits != 16) || reader.block_bytes != reader.bits / 8 * reader.channels) {
        return false;
    }
    reader.block_frames = kPcmBlockFrames;
    // PCM has no blocks of its own, so many frames are read at a time: 8192 bytes for 16-bit
    // stereo.
    reader.block_bytes *= kPcmBlockFrames;
    reader.decode = decode_pcm;
    return true;
}

// --- Microsoft ADPCM

// Offsets in the format chunk.
constexpr std::size_t kMsExtraSize = 16;
constexpr std::size_t kMsBlockFrames = 18;
constexpr std::size_t kMsCoefficientCount = 20;
constexpr std::size_t kMsCoefficients = 22;

// For each channel: the predictor's number, then the delta, sample 1 and sample 2 as words.
constexpr u32 kMsHeaderBytes = 7;

// One channel's state within a block. Every block's header sets it anew, so nothing carries over
// from block to block.
struct MsChannel {
    std::array<s16, 2> coefficients;
    s64 delta;
    s64 sample1;
    s64 sample2;

    // Predicts from the last two samples and adds the nibble, as a signed number, times delta.
    // With coefficients 256 and 0, sample1 100 and delta 16, nibble 3 gives 100 + 48 = 148; delta
    // then falls to 14 and is raised to its minimum of 16. The sums are 64-bit because error times
    // delta can pass 32 bits.
    s16 next(unsigned nibble) {
        static constexpr std::array<s32, 16> kAdaptation{230, 230, 230, 230, 307, 409, 512, 614,
                                                         768, 614, 512, 409, 307, 230, 230, 230};
        // Maps 0 to 7 onto themselves and 8 to 15 onto -8 to -1.
        const s64 error = static_cast<s32>(nibble ^ 8) - 8;
        const s64 prediction = (sample1 * coefficients[0] + sample2 * coefficients[1]) >> 8;
        sample2 = sample1;
        sample1 = std::clamp<s64>(prediction + error * delta, -0x8000, 0x7FFF);
        delta = std::clamp<s64>((delta * kAdaptation[nibble]) >> 8, 16, std::numeric_limits<s32>::max());
        return static_cast<s16>(sample1);
    }
};

u32 decode_ms_adpcm(WavReader& reader) {
    const auto block = take_block(reader);
    const u32 channels = reader.channels;
    if (block.size() < kMsHeaderBytes * channels) {
        return 0;
    }
    std::array<MsChannel, 2> decoders{};
    for (u32 c = 0; c < channels; ++c) {
        const auto word = [&](u32 field) {
            // Each field holds a word for every channel in turn: in stereo, sample 1 of the right
            // channel is at 2 + 2 * (1 * 2 + 1) = 8.
            return load_le<s16>(&block[channels + 2 * (field * channels + c)]);
        };
        decoders[c] = {reader.codec_param[block[c]], word(0), word(1), word(2)};
        // Sample 2 is the older of the two, so it is put out first.
        reader.decoded[c] = word(2);
        reader.decoded[channels + c] = word(1);
    }
    std::size_t count = 2 * channels;
    for (const u8 byte : block.subspan(kMsHeaderBytes * channels)) {
        reader.decoded[count++] = decoders[0].next(byte >> 4);
        // The high nibble comes first. In mono both go to the same decoder; in stereo the low one
        // is the right channel's.
        reader.decoded[count++] = decoders[channels - 1].next(byte & 0x0F);
    }
    return count / channels;
}

// Looks at the header of every block beforehand, because the decoder indexes `codec_param` with
// the predictor's number unchecked. A tail too short for a header is passed over, as it decodes to
// nothing.
bool ms_predictors_exist(const WavReader& reader) {
    const std::size_t header = kMsHeaderBytes * reader.channels;
    for (std::size_t at = 0; at + header <= reader.data.size(); at += reader.block_bytes) {
        if (std::ranges::max(reader.data.subspan(at, reader.channels)) >= reader.codec_param.size()) {
            return false;
        }
    }
    return true;
}

bool set_up_ms_adpcm(WavReader& reader, std::span<const u8> chunk) {
    const u32 channel_bytes = reader.block_bytes / reader.channels;
    if (reader.bits != 4 || chunk.size() < kMsCoefficients || channel_bytes < kMsHeaderBytes) {
        return false;
    }
    const std::size_t count = load_le<u16>(&chunk[kMsCoefficientCount]);
    // The extra size counts the two words before the coefficients as well, hence the 4: seven
    // pairs need 32.
    if (load_le<u16>(&chunk[kMsBlockFrames]) != (channel_bytes - 6) * 2 || count == 0 ||
        load_le<u16>(&chunk[kMsExtraSize]) < 4 * count + 4 || chunk.size() < kMsCoefficients + 4 * count) {
        return false;
    }
    for (std::size_t i = 0; i < count; ++i) {
        reader.codec_param.push_back(load_le<std::array<s16, 2>>(&chunk[kMsCoefficients + 4 * i]));
    }
    reader.bits = 16;
    // A stereo block of an odd size holds one frame more than the header admits.
    reader.block_frames = 2 * reader.block_bytes / reader.channels - 12;
    reader.decode = decode_ms_adpcm;
    // Comes last, since it compares with the number of coefficient pairs just read.
    return ms_predictors_exist(reader);
}

// --- IMA ADPCM

// The channels take turns, four bytes each: first their headers, then eight samples at a time.
constexpr u32 kImaGroupBytes = 4;

constexpr std::array<s32, 89> kImaSteps{
    7,    8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,   28,
    31,   34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,  118,
    130,  143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,  494,
    544,  598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878, 2066,
    2272, 2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845, 8630,
    9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
constexpr s32 kImaLastStep = kImaSteps.size() - 1;

struct ImaChannel {
    s16 predictor;
    s32 index;

    // The step is taken at the old index, and only then does the index move. At index 0, nibble 7
    // adds 7 * 15 >> 3 = 13 and moves the index to 8, where the step is 16.
    s16 next(unsigned nibble) {
        static constexpr std::array<s32, 8> kIndexChange{-1, -1, -1, -1, 2, 4, 6, 8};
        const s32 size = nibble & 7;
        const s32 difference = (kImaSteps[index] * (2 * size + 1)) >> 3;
        predictor = pcm_saturate(predictor + ((nibble & 8) != 0 ? -difference : difference));
        index = std::clamp(index + kIndexChange[size], 0, kImaLastStep);
        return predictor;
    }
};

u32 decode_ima_adpcm(WavReader& reader) {
    const auto block = take_block(reader);
    // Unlike the other encodings, a short last block is not played: the loop below reaches for
    // groups throughout a full block.
    if (block.size() < reader.block_bytes) {
        return 0;
    }
    const u32 channels = reader.channels;
    for (u32 c = 0; c < channels; ++c) {
        const u8* header = &block[c * kImaGroupBytes];
        // An index beyond the table starts at 0.
        ImaChannel decoder{load_le<s16>(header), header[2] <= kImaLastStep ? header[2] : 0};
        reader.decoded[c] = decoder.predictor;
        for (u32 i = 0; i + 1 < reader.block_frames; ++i) {
            // Group 0 of each channel is its header. In stereo, the right channel's i = 9 lies in
            // group 2 * 2 + 1 = 5, in the high nibble of byte 20, and becomes frame 10. The low
            // nibble comes first here.
            const u32 group = (1 + i / 8) * channels + c;
            const u8 byte = block[group * kImaGroupBytes + i % 8 / 2];
            reader.decoded[(1 + i) * channels + c] = decoder.next(i % 2 == 0 ? byte & 0x0F : byte >> 4);
        }
    }
    return reader.block_frames;
}

bool set_up_ima_adpcm(WavReader& reader) {
    const u32 channel_bytes = reader.block_bytes / reader.channels;
    // Zero would pass the test for whole groups, but leave `block_frames` below 0.
    if (reader.bits != 4 || channel_bytes == 0 || channel_bytes % kImaGroupBytes != 0) {
        return false;
    }
    reader.bits = 16;
    // The header gives one frame and each byte after it two: 256 bytes for a channel make 1 + 252
    // * 2 = 505.
    reader.block_frames = channel_bytes * 2 - 7;
    reader.decode = decode_ima_adpcm;
    return true;
}

}  // namespace

// Needs `channels` checked and `data` set, since the set-ups divide by the one and Microsoft ADPCM
// scans the other. After a failure the reader may be partly changed; wav_open discards it.
bool wav_set_up_format(WavReader& reader, std::span<const u8> format_chunk) {
    switch (load_le<u16>(format_chunk.data())) {
        case kFormatPcm:
            return set_up_pcm(reader);
        case kFormatMsAdpcm:
            return set_up_ms_adpcm(reader, format_chunk);
        case kFormatImaAdpcm:
            return set_up_ima_adpcm(reader);
        case kFormatExtensible:
            return extensible_sub_format(format_chunk) == kFormatPcm && set_up_pcm(reader);
        default:
            return false;
    }
}

}  // namespace mge
