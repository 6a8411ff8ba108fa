// Reading WAVE files.

#include "support/wav.h"

#include <gmock/gmock.h>

#include <random>

#include "sound/stream/sample_player.h"
#include "sound/stream/wav_reader.h"
#include "support/audio.h"

namespace mge::test {
namespace {

using Samples = std::vector<s16>;

// In small pieces, so that every converter is interrupted often.
Samples read_all(const Bytes& image, u32 rate, u32 channels) {
    // A file that is refused and one with no samples both come back empty, so a test that compares
    // two results must check the size as well.
    std::optional<WavReader> reader = wav_open(image);
    Samples samples;
    if (reader && wav_set_output(*reader, rate, channels)) {
        std::array<s16, 5> piece{};
        while (const std::size_t count = wav_read(*reader, piece)) {
            samples.insert(samples.end(), piece.begin(), piece.begin() + count);
        }
    }
    return samples;
}

// Two predictors, of which the second extrapolates a straight line; blocks of four frames.
WavFile ms_adpcm(u16 channels, Bytes data) {
    // The extension's first word, 12, is the length in bytes of what follows it: 4 frames a block,
    // 2 predictors, then the pairs 256, 0 and 512, -256. The 8 bytes of a channel are 7 of header,
    // which give two frames, and one of two nibbles, which gives two more.
    return {.format = 2,
            .channels = channels,
            .block_align = static_cast<u16>(8 * channels),
            .bits = 4,
            .format_extension = {12, 4, 2, 256, 0, 512, -256},
            .data = std::move(data)};
}

WavFile ima_adpcm(u16 channels, Bytes data) {
    return {.format = 0x11,
            .channels = channels,
            .block_align = static_cast<u16>(8 * channels),
            .bits = 4,
            .data = std::move(data)};
}

// Predictor 1, delta 100 and the samples 20 and 10, the older one second, so 10 comes out first.
// Nibble 7 gives 2 * 20 - 10 + 7 * 100 = 730 and raises the delta to 239; nibble F, which is -1,
// gives 2 * 730 - 20 - 239 = 1201. The short block is a bare header and still yields its two
// samples, 1 and 2.
const WavFile kMsMono =
    ms_adpcm(1, {1, 100, 0, 20, 0, 10, 0, 0x7F, /* a short block: */ 0, 16, 0, 2, 0, 1, 0});
// Starts at 100 with step index 10, a step of 19, and takes the low nibble first: 7 adds 15 * 19 /
// 8 = 35 and gives 135, then 0 adds 41 / 8 = 5 and gives 140. The short block has only its four
// bytes of header and yields nothing, unlike the one above.
const WavFile kImaMono =
    ima_adpcm(1, {100, 0, 10, 0, 0x07, 0xF9, 0x00, 0x88, /* a short block: */ 1, 2, 3, 4});

TEST(Wav, EachEncodingDecodesAsWorkedOutByHand) {
    // Eight-bit samples are unsigned, so 0xFF becomes 127 * 256 = 32512. An incomplete last frame
    // is dropped, and a mix to mono rounds down: 100 and -301 give -101. Chunks of odd length are
    // accepted with and without their pad byte. In the last case the right channel's step index of
    // 89 lies past the end, 88, and is taken as 0: a step of 7, of which nibble 1 adds 3 * 7 / 8 =
    // 2 a frame.
    const struct {
        WavFile file;
        u32 out_channels;
        Samples samples;
    } cases[] = {
        {{.block_align = 1, .bits = 8, .data = {0x00, 0x80, 0xFF}}, 2, {-32768, -32768, 0, 0, 32512, 32512}},
        {{.channels = 2, .block_align = 2, .bits = 8, .data = {0x00, 0x81, 0x90}}, 1, {-16256}},
        {pcm16_wav(Samples{100, -301}, 22050, 2), 1, {-101}},
        {{.between = {'o', 'd', 'd', ' ', 1, 0, 0, 0, 9}, .data = {0x34, 0x12}}, 1, {0x1234}},
        {{.between = {'p', 'a', 'd', ' ', 1, 0, 0, 0, 9, 0}, .data = {0x34, 0x12}}, 1, {0x1234}},
        {kMsMono, 1, {10, 20, 730, 1201, 1, 2}},
        {ms_adpcm(1, {1, 100, 0, 20, 0, 10, 0, 0x81}), 1, {10, 20, -770, -1260}},  // the most negative error
        {ms_adpcm(2, {0, 1, 16, 0, 0, 0x40, 5, 0, 0, 0x70, 4, 0, 0, 0x60, 0x17, 0x88}),
         2,
         {4, 0x6000, 5, 0x7000, 21, 32767, -107, -32768}},
        {kImaMono, 1, {100, 135, 140, 127, 64, 73, 81, 74, 68}},
        // At the largest step size a large change keeps it there.
        {ima_adpcm(1, {0, 0, 88, 0, 0xC4, 0, 0, 0}),
         1,
         {0, 32767, -4095, 0, 3724, 7109, 10186, 12984, 15527}},
        {ima_adpcm(2, {0xFF, 0x7F, 88, 0, 0, 0, 89, 0, 0x07, 0, 0, 0, 0x11, 0x11, 0x11, 0x11}),
         2,
         {32767, 0, 32767, 2, 32767, 4, 32767, 6, 32767, 8, 32767, 10, 32767, 12, 32767, 14, 32767, 16}},
    };
    for (const auto& [file, out_channels, samples] : cases) {
        EXPECT_EQ(read_all(file.image(), 22050, out_channels), samples);
    }
}

TEST(Wav, RatesAreConvertedByAveragingOrFillingIn) {
    EXPECT_EQ(read_all(pcm16_wav(Samples{100, 300, -50, -150}, 44100).image(), 22050, 1),
              (Samples{200, -100}));
    // Each output sample spans 0.4 of an input one. The third spans 0.8 to 1.2, half in each, and
    // comes out at 200; the others lie within a single sample and copy it.
    EXPECT_EQ(read_all(pcm16_wav(Samples{100, 300}, 8000).image(), 20000, 1),
              (Samples{100, 100, 200, 300, 300}));

    for (const auto& [from, to] :
         {std::pair{8000U, 44100U}, {96000U, 11025U}, {44100U, 48000U}, {32000U, 22050U}}) {
        Samples stereo;
        const Samples right = sine_wave(500, 20000, from, from);
        for (const s16 left : sine_wave(300, 10000, from, from)) {
            stereo.insert(stereo.end(), {left, right[stereo.size() / 2]});
        }
        const auto heard = Recording::from_samples(read_all(pcm16_wav(stereo, from, 2).image(), to, 2), to);
        EXPECT_NEAR(heard.left.samples.size(), to, to / 500.0) << from;
        EXPECT_NEAR(heard.left.part(0, 0.2).level_at(300), 10000, 100) << from;
        EXPECT_NEAR(heard.right.part(0, 0.2).level_at(500), 20000, 200) << from;
    }
}

// How much the output is asked for at a time changes none of it: pieces of one sample, ending inside a frame,
// and pieces that span several of the decoder's blocks, for every encoding, into every rate and layout.
TEST(Wav, ThePiecesAskedForChangeNothing) {
    const auto in_pieces = [](const Bytes& image, u32 rate, u32 channels, std::size_t piece_size) {
        std::optional<WavReader> reader = wav_open(image);
        Samples samples;
        if (reader && wav_set_output(*reader, rate, channels)) {
            Samples piece(piece_size);
            while (const std::size_t count = wav_read(*reader, piece)) {
                samples.insert(samples.end(), piece.begin(), piece.begin() + count);
            }
        }
        return samples;
    };
    std::mt19937 random(7);
    std::vector<WavFile> files;
    for (const u16 channels : {u16{1}, u16{2}}) {
        const Samples sine = sine_wave(440, 20000, 22050, 3000 * channels);
        files.push_back(pcm16_wav(sine, 22050, channels));
        Bytes eight_bits;
        for (const s16 sample : sine) {
            eight_bits.push_back(static_cast<u8>((sample >> 8) + 0x80));
        }
        files.push_back({.channels = channels, .block_align = channels, .bits = 8, .data = eight_bits});
        // ADPCM blocks of 64 bytes a channel whose nibbles are anything, behind headers that hold.
        Bytes nibbles(64 * channels * 40);
        std::ranges::generate(nibbles, [&random] { return static_cast<u8>(random()); });
        WavFile ms = ms_adpcm(channels, nibbles);
        WavFile ima = ima_adpcm(channels, nibbles);
        ms.block_align = ima.block_align = 64 * channels;
        // In each channel 57 bytes follow the 7 of header: 114 nibbles, and the header's two
        // samples.
        ms.format_extension[1] = 116;  // frames a block
        for (std::size_t block = 0; block < nibbles.size(); block += 64 * channels) {
            for (u16 channel = 0; channel < channels; ++channel) {
                // Only predictors 0 and 1 exist, and a file that names another is refused.
                ms.data[block + channel] &= 1;
                ima.data[block + 4 * channel + 2] %= 89;
            }
        }
        files.push_back(ms);
        files.push_back(ima);
    }
    for (const WavFile& file : files) {
        for (const u32 rate : {8000U, 22050U, 44100U, 96000U}) {
            for (const u32 channels : {1U, 2U}) {
                SCOPED_TRACE(testing::Message() << "format " << file.format << ", " << file.channels
                                                << " into " << channels << " at " << rate);
                const Samples whole = in_pieces(file.image(), rate, channels, 1 << 16);
                // Two refused files would compare equal, so the reference must hold something. The
                // shortest is 3000 frames brought down to 8000 Hz, some 1088.
                ASSERT_GT(whole.size(), 1000U);
                for (const std::size_t piece : {1, 2, 3, 5, 255, 4097}) {
                    // A piece of one sample cannot hold a stereo frame.
                    if (piece >= channels) {
                        EXPECT_EQ(in_pieces(file.image(), rate, channels, piece), whole) << piece;
                    }
                }
            }
        }
    }
}

// A level held by the file stays exactly that level through every converter, full scale and the smallest
// steps too: no converter leaves a click where its pieces or the decoder's blocks meet.
TEST(Wav, ALevelHeldStaysThroughEveryConverter) {
    constexpr std::array<u32, 7> kRates{8000, 11025, 22050, 32000, 44100, 48000, 96000};
    // At full scale an overshoot would wrap or need clipping, and at 1 or -1 the loss of a
    // fraction can cost the whole level.
    for (const s16 level : {s16{32767}, s16{-32768}, s16{1}, s16{-1}, s16{1000}}) {
        for (const u32 from : kRates) {
            const Bytes image = pcm16_wav(Samples(5000, level), from).image();
            for (const u32 to : kRates) {
                const Samples heard = read_all(image, to, 1);
                const auto other =
                    std::ranges::find_if(heard, [level](s16 sample) { return sample != level; });
                // The message is built only when the check fails, so *other is never read at the
                // end of the samples.
                EXPECT_TRUE(other == heard.end()) << level << " from " << from << " to " << to << ": "
                                                  << *other << " at " << other - heard.begin();
            }
        }
    }
}

// Writers put chunks of their own before the format (JUNK, bext, LIST), and describe PCM above 48 kHz, or
// with a speaker layout, by the extensible format, whose sub-format names the encoding.
TEST(Wav, OtherWritersHeadersAreRead) {
    const Samples samples{100, -200, 300, -400};
    const auto chunks_first = [](const WavFile& file, const Bytes& chunks) {
        Bytes image = file.image();
        image.insert(image.begin() + 12, chunks.begin(), chunks.end());
        store_le<u32>(&image[4], static_cast<u32>(image.size() - 8));
        return image;
    };
    const auto extensible = [](WavFile file, u16 sub_format, u16 extra = 22) {
        file.format = 0xFFFE;
        // The length word is followed by eleven words, the 22 bytes that extra gives by default.
        // Passing 10 declares a description that ends inside the sub-format, and such a file is
        // refused.
        file.format_extension = {static_cast<s16>(extra),
                                 static_cast<s16>(file.bits),
                                 4,
                                 0,
                                 static_cast<s16>(sub_format),
                                 0,
                                 0,
                                 0x10,
                                 0x80,
                                 static_cast<s16>(0xAA00),
                                 0x3800,
                                 0x719B};
        return file;
    };
    const WavFile mono = pcm16_wav(samples, 96000);
    const WavFile eight_bits{.channels = 2, .block_align = 2, .bits = 8, .data = {0x00, 0x80, 0xFF, 0x81}};
    const std::pair<const char*, Bytes> cases[] = {
        {"a junk chunk first", chunks_first(mono, {'J', 'U', 'N', 'K', 4, 0, 0, 0, 0, 0, 0, 0})},
        {"two chunks first, one of odd length",
         chunks_first(mono, {'b', 'e', 'x', 't', 3, 0, 0, 0, 1, 2, 3, 0, 'L', 'I', 'S', 'T', 0, 0, 0, 0})},
        {"extensible", extensible(mono, 1).image()},
        {"extensible with a chunk first",
         chunks_first(extensible(mono, 1), {'J', 'U', 'N', 'K', 0, 0, 0, 0})},
    };
    for (const auto& [what, image] : cases) {
        EXPECT_EQ(read_all(image, 96000, 1), samples) << what;
    }
    EXPECT_EQ(read_all(extensible(eight_bits, 1).image(), 22050, 1), read_all(eight_bits.image(), 22050, 1));
    ASSERT_EQ(read_all(eight_bits.image(), 22050, 1).size(), 2U);

    // Encodings that are not read stay refused under the extensible format: floating point, and ADPCM, whose
    // own description the extensible fields take the place of.
    for (const Bytes& image :
         {extensible(mono, 3).image(), extensible(mono, 1, 10).image(), extensible(kImaMono, 0x11).image()}) {
        DecodedSample sample;
        EXPECT_FALSE(smp_decode_wav(sample, image, 22050));
    }
}

TEST(Wav, MalformedFilesAreRefused) {
    const WavFile pcm = pcm16_wav(Samples(8, 1), 22050);
    const auto changed = [](WavFile file, const auto& change) {
        change(file);
        return file.image();
    };
    // Works on the finished image, where changed() edits the fields it is built from. Offset 8 is
    // the form type, 16 the format chunk's size, 36 the data chunk's name and 40 its size.
    const auto patched = [&pcm](std::size_t offset, u32 value) {
        Bytes image = pcm.image();
        store_le<u32>(&image[offset], value);
        return image;
    };
    // A chunk size of 0xFFFFFFF8 and the 8 bytes of chunk header add up to 0 in 32 bits, so a
    // reader that let the sum wrap would stay on the same chunk for ever. The predictor of 2 is
    // refused although it stands in the second block, at data[8].
    const std::pair<const char*, Bytes> cases[] = {
        {"empty", {}},
        {"MPEG", patched(8, four_cc("RMP3"))},
        {"a format chunk beyond the end", patched(16, 0xFFFFFFF0)},
        {"a short format chunk", patched(16, 14)},
        {"no data chunk", patched(36, four_cc("atad"))},
        {"no samples", patched(40, 0)},
        {"a chunk that leads back to itself",
         changed(pcm, [](WavFile& f) { f.between = {'l', 'o', 'o', 'p', 0xF8, 0xFF, 0xFF, 0xFF}; })},
        {"too slow", changed(pcm, [](WavFile& f) { f.rate = 7999; })},
        {"too fast", changed(pcm, [](WavFile& f) { f.rate = 96001; })},
        {"no channels", changed(pcm, [](WavFile& f) { f.channels = 0; })},
        {"24 bits", changed(pcm, [](WavFile& f) { f.bits = 24, f.block_align = 3; })},
        {"blocks that are not frames", changed(pcm, [](WavFile& f) { f.block_align = 3; })},
        {"an unknown encoding", changed(pcm, [](WavFile& f) { f.format = 3; })},
        {"coefficients beyond their chunk", changed(kMsMono,
                                                    [](WavFile& f) {
                                                        // 200 predictors of 4 bytes and the two words before
                                                        // them make 804, so the fields agree with one
                                                        // another; only the chunk ends too soon.
                                                        f.format_extension = {804, 4, 200};
                                                    })},
        {"a predictor that is not there", changed(kMsMono, [](WavFile& f) { f.data[8] = 2; })},
        {"blocks without a header",
         changed(kMsMono, [](WavFile& f) { f.block_align = 6, f.format_extension[1] = 0; })},
        {"blocks of no size", changed(kImaMono, [](WavFile& f) { f.block_align = 0; })},
    };
    for (const auto& [what, image] : cases) {
        DecodedSample sample;
        EXPECT_FALSE(smp_decode_wav(sample, image, 22050)) << what;
        EXPECT_TRUE(sample.data.empty()) << what;
    }
    // A data chunk that claims too much gives what there is.
    EXPECT_EQ(read_all(patched(40, 0xFFFFFFFF), 22050, 1), Samples(8, 1));
}

TEST(Wav, DamagedFilesYieldNoMoreThanTheyHold) {
    // Each of its samples triples the delta.
    WavFile runaway = ms_adpcm(2, Bytes(201, 0x88));
    // Of the 201 bytes 14 are header and 187 hold one nibble for each channel, so the block gives
    // 2 + 187 = 189 frames, one more than the 188 declared below.
    runaway.block_align = 201;
    runaway.format_extension[1] = 188;
    // 0x88 would be refused as a predictor, so both are made 1.
    runaway.data[0] = runaway.data[1] = 1;
    ASSERT_EQ(read_all(runaway.image(), 22050, 1).size(), 189U);

    std::mt19937 random(1);
    for (const WavFile& file : {kMsMono, kImaMono, runaway, pcm16_wav(Samples(8, 1), 22050)}) {
        for (int i = 0; i < 3000; ++i) {
            Bytes image = file.image();
            // Two times in three the new byte is below 20, so that a size or count is often wrong
            // but plausible.
            image[random() % 50] = random() % 3 == 0 ? random() : random() % 20;
            image.resize(image.size() - (i % 2 == 0 ? 0 : random() % image.size()));
            // Asks for the spare capacity to be given back, so that a read past the end leaves the
            // allocation, where a sanitizer can catch it.
            image.shrink_to_fit();
            // 8000 Hz is the slowest rate a file may have, so conversion never adds frames, and a
            // byte holds at most two samples, as nibbles.
            EXPECT_LE(read_all(image, 8000, 1).size(), 2 * image.size());
        }
    }
}

}  // namespace
}  // namespace mge::test
