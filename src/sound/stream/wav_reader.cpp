// The RIFF container, and the conversion of rate and channels. The encodings are in wav_formats.cpp.

#include "sound/stream/wav_reader.h"

#include "base/numeric.h"
#include "sound/stream/wav_formats.h"

namespace mge {

namespace {

constexpr std::size_t kRiffHeaderSize = 12;
constexpr std::size_t kChunkHeaderSize = 8;

// Offsets in the format chunk.
constexpr std::size_t kFormatChannels = 2;
constexpr std::size_t kFormatRate = 4;
constexpr std::size_t kFormatBlockAlign = 12;
constexpr std::size_t kFormatBits = 14;
constexpr std::size_t kMinFormatSize = 16;

constexpr int kFrameBits = 12;
constexpr s32 kWholeFrame = 1 << kFrameBits;

using Frame = std::array<s32, 2>;

struct Chunk {
    u32 id;
    std::span<const u8> body;  // as much of it as the image holds
    bool whole;
};

// RIFF pads a chunk of odd length with a zero byte, which the walk steps over. Some writers leave it out, and
// no chunk's name begins with a zero, so the next chunk is read at once where the byte is not zero.
std::optional<Chunk> take_chunk(std::span<const u8>& rest) {
    if (rest.size() < kChunkHeaderSize) {
        return std::nullopt;
    }
    const u32 id = load_le<u32>(rest.data());
    const u32 length = load_le<u32>(&rest[4]);
    rest = rest.subspan(kChunkHeaderSize);
    const bool whole = length <= rest.size();
    const auto body = whole ? rest.first(length) : rest;
    rest = rest.subspan(body.size());
    if (length % 2 != 0 && !rest.empty() && rest.front() == 0) {
        rest = rest.subspan(1);
    }
    return Chunk{id, body, whole};
}

bool wav_parse_header(WavReader& reader, std::span<const u8> image) {
    if (image.size() < kRiffHeaderSize || load_le<u32>(image.data()) != four_cc("RIFF") ||
        load_le<u32>(&image[8]) != four_cc("WAVE")) {
        return false;
    }
    // The format comes before the data, but not always first: writers put chunks of their own ahead of it.
    auto rest = image.subspan(kRiffHeaderSize);
    std::optional<Chunk> format = take_chunk(rest);
    while (format && format->id != four_cc("fmt ") && format->id != four_cc("data")) {
        format = take_chunk(rest);
    }
    if (!format || format->id != four_cc("fmt ") || !format->whole || format->body.size() < kMinFormatSize) {
        return false;
    }
    reader.channels = load_le<u16>(&format->body[kFormatChannels]);
    reader.rate = load_le<u32>(&format->body[kFormatRate]);
    reader.block_bytes = load_le<u16>(&format->body[kFormatBlockAlign]);
    reader.bits = load_le<u16>(&format->body[kFormatBits]);
    if (reader.channels != 1 && reader.channels != 2) {
        return false;
    }
    while (const std::optional<Chunk> chunk = take_chunk(rest)) {
        if (chunk->id == four_cc("data")) {
            reader.data = chunk->body;
            return wav_set_up_format(reader, format->body);
        }
    }
    return false;
}

// Takes the next decoded frame as it is, but for its channels: the first is their average for mono output.
bool convert_copy(WavReader& reader, Frame& out) {
    if (reader.in_frames == 0) {
        return false;
    }
    const s32 left = reader.decoded[reader.in_pos];
    const s32 right = reader.decoded[reader.in_pos + reader.channels - 1];
    reader.in_pos += reader.channels;
    --reader.in_frames;
    out = {reader.out_channels == 1 ? (left + right) >> 1 : left, right};
    return true;
}

// Each output frame is the average of the input frames that it covers; `frac` is its part still to be
// covered.
bool convert_down(WavReader& reader, Frame& out) {
    Frame in{};
    while (convert_copy(reader, in)) {
        const bool complete = reader.step >= reader.frac;
        for (std::size_t c = 0; c < in.size(); ++c) {
            if (complete) {
                out[c] = (reader.acc[c] + reader.frac * in[c]) >> kFrameBits;
                reader.acc[c] = (reader.step - reader.frac) * in[c];
            } else {
                reader.acc[c] += reader.step * in[c];
            }
        }
        reader.frac -= reader.step;
        if (complete) {
            reader.frac += kWholeFrame;
            return true;
        }
    }
    return false;
}

// Each input frame gives one frame blended with its predecessor, then copies of itself; `frac` is its part
// still to be put out.
bool convert_up(WavReader& reader, Frame& out) {
    if (reader.frac >= kWholeFrame) {
        reader.frac -= kWholeFrame;
        out = reader.acc;
        return true;
    }
    Frame in{};
    if (!convert_copy(reader, in)) {
        return false;
    }
    for (std::size_t c = 0; c < in.size(); ++c) {
        out[c] = (reader.frac * reader.acc[c] + (kWholeFrame - reader.frac) * in[c]) >> kFrameBits;
    }
    reader.acc = in;
    reader.frac += reader.step - kWholeFrame;
    return true;
}

bool is_supported_rate(u32 rate) {
    return is_between(rate, 8000, 96000);
}

}  // namespace

std::optional<WavReader> wav_open(std::span<const u8> image) {
    WavReader reader;
    if (!wav_parse_header(reader, image) || !wav_set_output(reader, reader.rate, reader.channels)) {
        return std::nullopt;
    }
    reader.decoded.resize(std::size_t{reader.block_frames} * reader.channels);
    return reader;
}

void wav_close(std::optional<WavReader>& reader) {
    reader.reset();
}

bool wav_set_output(WavReader& reader, u32 out_rate, u32 out_channels) {
    if (!is_supported_rate(reader.rate) || !is_supported_rate(out_rate) || !is_between(out_channels, 1, 2)) {
        return false;
    }
    const bool down = reader.rate > out_rate;
    reader.out_channels = out_channels;
    reader.step = static_cast<s32>(out_rate * kWholeFrame / reader.rate);
    reader.frac = down ? kWholeFrame : 0;
    reader.acc = {};
    if (reader.rate == out_rate) {
        reader.convert = convert_copy;
    } else {
        reader.convert = down ? convert_down : convert_up;
    }
    return true;
}

std::size_t wav_read(WavReader& reader, std::span<s16> out) {
    std::size_t written = 0;
    while (out.size() - written >= reader.out_channels) {
        Frame frame{};
        if (reader.convert(reader, frame)) {
            for (u32 c = 0; c < reader.out_channels; ++c) {
                out[written++] = pcm_saturate(frame[c]);
            }
            continue;
        }
        reader.in_pos = 0;
        reader.in_frames = reader.decode(reader);
        if (reader.in_frames == 0) {
            break;
        }
    }
    return written;
}

}  // namespace mge
