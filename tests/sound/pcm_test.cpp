// The three units that play samples: the 86 board's PCM, the 118's codec and the OPNA's ADPCM.

#include <algorithm>
#include <cmath>

#include "core/memory/memory.h"
#include "devices/pic.h"
#include "machine/machine.h"
#include "platform/memory/audio.h"
#include "sound/generators/codec.h"
#include "sound/generators/pcm86.h"
#include "sound/sound_rig.h"

namespace mge::test {
namespace {

constexpr double kAmplitude = 12000;
constexpr double kLeftHz = 300;  // and that of mono samples
constexpr double kRightHz = 500;

struct Encoding {
    int bytes;  // high byte first
    bool stereo;
    u8 sign_flip = 0;
};

Bytes encode(const Encoding& encoding, double rate, std::size_t frames) {
    const auto left = sine_wave(kLeftHz, kAmplitude, std::lround(rate), frames);
    const auto right = sine_wave(kRightHz, kAmplitude, std::lround(rate), frames);
    Bytes bytes;
    for (std::size_t i = 0; i < frames * (encoding.stereo ? 2 : 1); ++i) {
        const s16 sample = !encoding.stereo ? left[i] : (i % 2 == 0 ? left : right)[i / 2];
        bytes.push_back(high_byte(sample) ^ encoding.sign_flip);
        if (encoding.bytes == 2) {
            bytes.push_back(low_byte(sample));
        }
    }
    return bytes;
}

// The signal is that sine wave for so long, and little else.
void expect_sine(const Signal& heard, double hz, double amplitude, double seconds) {
    if (hz == 0) {
        EXPECT_EQ(heard.peak(), 0);
        return;
    }
    EXPECT_NEAR(heard.duration(), seconds, 0.002);
    Signal wave = heard;
    wave.samples.erase(wave.samples.begin(),
                       std::ranges::find_if(wave.samples, [](s16 s) { return s != 0; }));
    wave = wave.part(0.005, seconds - 0.005);
    EXPECT_NEAR(wave.pitch(), hz, hz / 100);
    EXPECT_NEAR(wave.level_at(wave.pitch()), amplitude, amplitude / 15);
    EXPECT_NEAR(wave.rms() * std::sqrt(2), wave.level_at(wave.pitch()), amplitude / 40);
}

// The three ways in which the machine can stand with the host's audio.
enum class Output { Playing, NoDevice, NoRate };

void install(SoundRig& rig, Board board, Output output) {
    platform::memory::set_audio_device_present(output != Output::NoDevice);
    rig.install(board, output == Output::NoRate ? 0 : 22050);
    platform::memory::set_audio_device_present(true);
}

void run_with(SoundRig& rig, Output output, double seconds) {
    if (output == Output::Playing) {
        record_audio(rig, seconds);
    } else {
        rig.run_seconds(seconds);
    }
}

// --- PC-9801-86

constexpr Port kPcmStatus = 0xA466;
constexpr Port kPcmControl = 0xA468;
constexpr Port kPcmFormat = 0xA46A;
constexpr Port kPcmFifo = 0xA46C;

TEST(Pcm86, EveryFormatAndRatePlaysItsWave) {
    const struct {
        u8 format;
        Encoding encoding;
        double rate;
        u16 output_rate;
        double left_hz, right_hz;
    } cases[] = {
        {0x30, {2, true}, 44100, 44100, kLeftHz, kRightHz},
        {0x70, {1, true}, 33075, 11025, kLeftHz, kRightHz},
        {0x20, {2, false}, 22050, 11025, kLeftHz, 0},
        {0x10, {2, false}, 16537.5, 44100, 0, kLeftHz},
        {0x60, {1, false}, 11025, 22050, kLeftHz, 0},
        {0x50, {1, false}, 8268.75, 11025, 0, kLeftHz},
        {0x30, {2, true}, 5501.25, 22050, kLeftHz, kRightHz},
        {0x70, {1, true}, 4134.375, 44100, kLeftHz, kRightHz},
        {0x40, {1, false}, 44100, 22050, 0, 0},
    };
    SoundRig rig;
    machine_config.multiple = 16;
    u8 rate_index = 0;
    for (const auto& [format, encoding, rate, output_rate, left_hz, right_hz] : cases) {
        SCOPED_TRACE(rate);
        rig.install(Board::Board86, output_rate);
        PortScript script;
        script.out(kPcmStatus, {0xA3, 0x00})
            .out(kPcmFormat, format)
            .out(kPcmFifo, encode(encoding, rate, rate * 0.07));
        const Recording heard = rig.hear(script.out(kPcmControl, 0x80 | rate_index++ % 8), 0.2);
        // Twelve sixteenths, at the default volume.
        expect_sine(heard.left, left_hz, kAmplitude * 12 / 16, 0.07);
        expect_sine(heard.right, right_hz, kAmplitude * 12 / 16, 0.07);
    }
}

TEST(Pcm86, AGuestThatRefillsOnEachInterruptIsAskedOnTime) {
    SoundRig rig;
    machine_config.multiple = 16;
    // At 11025 Hz, in bytes on the left, with the interrupt at 256. Each refill is 40 ms: twelve whole waves.
    const Bytes refill = encode({1, false}, 11025, 441);
    PortScript start;
    start.out(kPcmStatus, 0xA0).out(kPcmFormat, 0x60).out(kPcmControl, 0x24).out(kPcmFormat, 1);
    start.out(kPcmFifo, Bytes(256)).out(kPcmFifo, refill).out(kPcmControl, 0xB4);
    // A driver may refill the FIFO and then take the interrupt back, or the other way round.
    const PortScript refill_first = PortScript().out(kPcmFifo, refill).out(kPcmControl, {0xA4, 0xB4});
    const PortScript answer_first = PortScript().out(kPcmControl, {0xA4, 0xB4}).out(kPcmFifo, refill);

    for (const Output output : {Output::Playing, Output::NoDevice, Output::NoRate}) {
        for (const bool answers_first : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << static_cast<int>(output) << (answers_first ? ", answers first" : ""));
            install(rig, Board::Board86, output);
            start.run(rig, answers_first ? answer_first : refill_first);
            if (output == Output::Playing) {
                const Signal heard = record_audio(rig, 1).left.part(0.05, 1);
                EXPECT_NEAR(heard.level_at(kLeftHz), kAmplitude * 15 / 16, 100);
            } else {
                rig.run_seconds(1);
            }
            const auto log = logged_interrupts(rig);
            EXPECT_GE(log.size(), 25U);
            for (const LoggedInterrupt& interrupt : log) {
                EXPECT_EQ(interrupt.irq, 12);
                EXPECT_NEAR(interrupt.seconds, 0.04, 0.0005);
            }
        }
    }
}

// A driver that starts with no more than the level in the FIFO is asked at once, and then each time the FIFO
// drains back to the level.
TEST(Pcm86, AFifoPlayingAtOrBelowItsLevelAsksAtOnce) {
    const struct {
        int prefill;
        int refill;
    } cases[] = {{512, 2048}, {1024, 2048}, {1536, 1024}};
    SoundRig rig;
    machine_config.multiple = 16;
    for (const auto& [prefill, refill] : cases) {
        SCOPED_TRACE(testing::Message() << prefill << " then " << refill);
        rig.install(Board::Board86);
        // At 11025 Hz, in bytes, with the interrupt at 1024.
        PortScript start;
        start.out(kPcmFormat, 0x60).out(kPcmControl, 0x24).out(kPcmFormat, 7);
        start.out(kPcmFifo, Bytes(prefill)).out(kPcmControl, 0xB4);
        start.run(rig, PortScript().out(kPcmFifo, Bytes(refill)).out(kPcmControl, {0xA4, 0xB4}));
        rig.run_seconds(1);
        const auto log = logged_interrupts(rig);
        ASSERT_GE(log.size(), 6U);
        const int first_wait = std::max(prefill - 1024, 0);
        int count = prefill - first_wait;
        EXPECT_NEAR(log[0].seconds, first_wait / 11025.0, 0.0005);
        for (std::size_t i = 1; i < 6; ++i) {
            count += refill;
            const int wait = std::max(count - 1024, 0);
            EXPECT_NEAR(log[i].seconds, wait / 11025.0, 0.0005) << i;
            count -= wait;
        }
    }
}

// The flag stands on the board's request line, so a guest that reads it first, with the interrupts off, still
// has the interrupt once it lets them in.
TEST(Pcm86, AFlagThatAPollFindsStillInterrupts) {
    SoundRig rig;
    machine_config.multiple = 16;
    for (const Output output : {Output::Playing, Output::NoRate}) {
        SCOPED_TRACE(static_cast<int>(output));
        install(rig, Board::Board86, output);
        rig.start_guest("pcm86_polled");
        ASSERT_TRUE(rig.run_until_done(1));
        rig.run_seconds(0.2);
        EXPECT_EQ(rig.result8(0), 1);
    }
}

TEST(Pcm86, TheInterruptComesAfterLongerThanTheClockStampCanCount) {
    SoundRig rig;
    machine_config.multiple = 32;
    install(rig, Board::Board86, Output::NoRate);
    PortScript().out(kPcmFormat, 0x60).out(kPcmFifo, Bytes(128 + 4134)).out(kPcmControl, 0x87).run(rig);
    ASSERT_TRUE(rig.run_until([&] { return !logged_interrupts(rig).empty(); }, 3));
    EXPECT_NEAR(rig.seconds(), 1, 0.03);
}

TEST(Pcm86, AnOutputThatRunsAheadAsksForDataOnTheEmulationThread) {
    SoundRig rig;
    rig.install(Board::Board86);
    PortScript().out(kPcmFormat, 0x60).out(kPcmFifo, Bytes(1000)).out(kPcmControl, 0x87).run(rig);
    std::vector<s16> ignored;
    for (int block = 0; block < 6; ++block) {
        platform::memory::pull_audio_block(ignored);
    }
    EXPECT_EQ(pcm86_state.irq_flag, 0);
    rig.run_frames(2);
    EXPECT_EQ(logged_interrupts(rig).size(), 1U);
    EXPECT_TRUE(is_loadable(pcm86_state));
}

TEST(Pcm86, TheStatusAndControlPortsFollowTheFifo) {
    SoundRig rig;
    rig.install(Board::Board86);
    const auto fill = [](int bytes) {
        for (int i = 0; i < bytes; ++i) {
            ioport_write8(kPcmFifo, 0);
        }
        return ioport_read8(kPcmStatus) & 0xC0;
    };
    EXPECT_EQ(fill(0), 0x40);
    EXPECT_EQ(fill(32767), 0x00);
    EXPECT_EQ(fill(1), 0x80);
    EXPECT_EQ(fill(40000), 0x80);
    EXPECT_TRUE(is_loadable(pcm86_state));
    ioport_write8(kPcmControl, 0x08);
    EXPECT_EQ(fill(0), 0x40);

    // The level is 128. Polling declares the interrupt, and only a fall of bit 4 takes it back.
    PortScript script;
    script.out(kPcmFifo, Bytes(128)).in(kPcmControl).out(kPcmControl, 0x20).in(kPcmControl);
    script.out(kPcmControl, 0x20).in(kPcmControl).out(kPcmControl, {0x30, 0x20}).in(kPcmControl);
    script.out(kPcmFifo, 0).in(kPcmControl).out(kPcmFormat, 0xFF).in(kPcmControl).in(kPcmFormat);
    EXPECT_EQ(script.run(rig), (Bytes{0x08, 0x30, 0x30, 0x20, 0x20, 0x30, 0x32}));
}

// --- PC-9801-118

constexpr Port kCodec = 0xF40;
constexpr u32 kDmaBuffer = 0x30000;

PortScript& codec_reg(PortScript& script, u8 index, u8 value, Port base = kCodec) {
    return script.out(base + 4, index).out(base + 5, value);
}

// As drivers set it: the frames of a block, less one.
PortScript& codec_count(PortScript& script, u16 frames, Port base = kCodec) {
    const u16 count = frames - 1;
    return codec_reg(codec_reg(script, 15, low_byte(count), base), 14, high_byte(count), base);
}

constexpr u8 kSingleRead = 0x48;
constexpr u8 kAutoInitialisedRead = 0x58;

// Channel 1, or channel 0 for a configuration that says so.
PortScript& start_dma(PortScript& script, u16 bytes, u8 channel = 1, u8 mode = kSingleRead) {
    const Port address_port = 0x01 + 4 * channel;
    script.out(0x15, 4 | channel).out(0x19, 0).out(0x17, mode | channel).out(address_port, {0, 0});
    script.out(channel == 1 ? 0x21 : 0x27, kDmaBuffer >> 16);
    const u16 count = bytes - 1;  // the count register holds one less than the bytes
    return script.out(address_port + 2, {low_byte(count), high_byte(count)}).out(0x15, channel);
}

TEST(Codec, EveryFormatPlaysItsWaveByDma) {
    const struct {
        u8 format;
        Encoding encoding;
        double rate;
        u16 output_rate;
        double left_hz, right_hz;
    } cases[] = {
        {0x00, {1, false, 0x80}, 8000, 44100, kLeftHz, kLeftHz},  // as the reset leaves it
        {0x05, {1, false, 0x80}, 18900, 44100, kLeftHz, kLeftHz},
        {0x08, {1, false, 0x80}, 384000 / 7.0, 44100, kLeftHz, kLeftHz},
        {0x0F, {1, false, 0x80}, 6615, 22050, kLeftHz, kLeftHz},
        {0x17, {1, true, 0x80}, 22050, 22050, kLeftHz, kRightHz},
        {0xCC, {2, false}, 48000, 11025, kLeftHz, kLeftHz},
        {0xDB, {2, true}, 44100, 44100, kLeftHz, kRightHz},
        {0x2B, {1, false}, 44100, 44100, 0, 0},  // companded
    };
    SoundRig rig;
    for (const auto& [format, encoding, rate, output_rate, left_hz, right_hz] : cases) {
        SCOPED_TRACE(rate);
        rig.install(Board::Board118, output_rate);
        const Bytes data = encode(encoding, rate, rate * 0.2);
        mem_write_linear_block(kDmaBuffer, data);
        PortScript script;
        codec_reg(start_dma(script, data.size()), 8, format);
        const Recording heard = rig.hear(codec_reg(script, 9, 0x05), 0.3);
        expect_sine(heard.left, left_hz, kAmplitude, 0.2);
        expect_sine(heard.right, right_hz, kAmplitude, 0.2);
        EXPECT_TRUE(logged_interrupts(rig).empty());
    }
}

TEST(Codec, MovedAndRewiredItInterruptsAtTheEndOfEachBlock) {
    constexpr Port kMoved = 0x530;
    constexpr u16 kBlock = 1600;  // 0.1 s at 16 kHz
    PortScript start;
    start.out(0xC24, 0x20).out(0xC2B, low_byte(kMoved)).out(0xC2D, high_byte(kMoved));
    start.in(0xC24).in(0xC2D).in(kCodec + 3).in(kMoved + 3).out(kMoved, 0x19);  // request 10, channel 0
    codec_count(codec_reg(codec_reg(start, 8, 0x02, kMoved), 10, 0x02, kMoved), kBlock, kMoved);
    codec_reg(start_dma(start, kBlock, 0), 9, 0x05, kMoved);
    PortScript answer;
    start_dma(answer.in(kMoved + 6).out(kMoved + 6, 0).in(kMoved + 6), kBlock, 0);

    SoundRig rig;
    for (const Output output : {Output::Playing, Output::NoDevice, Output::NoRate}) {
        SCOPED_TRACE(static_cast<int>(output));
        install(rig, Board::Board118, output);
        EXPECT_EQ(start.run(rig, answer), (Bytes{0xA0, 0x05, 0xFF, 0x04}));
        // What a state load does to the board.
        const CodecState saved = codec_state;
        machine_reset_sound();
        board_reset(machine_settings.sound_board);
        codec_state = saved;
        machine_bind_devices();

        run_with(rig, output, 0.5);
        EXPECT_EQ(rig.results(256 + 4, 2), (Bytes{1, 0}));
        const auto log = logged_interrupts(rig);
        ASSERT_GE(log.size(), 5U);
        for (const LoggedInterrupt& interrupt : log) {
            EXPECT_EQ(interrupt.irq, 10);
            EXPECT_NEAR(interrupt.seconds, 0.1, 0.002);
        }
    }
}

// A looping buffer: the DMA channel starts it again by itself, and the codec interrupts at the end of each
// pass.
TEST(Codec, PlaysAnAutoInitialisedBufferOverAndOver) {
    constexpr std::size_t kFrames = 800;  // 30 whole periods of the wave at 8 kHz
    constexpr double kPass = kFrames / 8000.0;
    SoundRig rig;
    rig.install(Board::Board118, 22050);
    const Bytes data = encode({1, false, 0x80}, 8000, kFrames);
    mem_write_linear_block(kDmaBuffer, data);
    PortScript script;
    codec_count(codec_reg(start_dma(script, data.size(), 1, kAutoInitialisedRead), 10, 0x02), kFrames);
    const Recording heard =
        rig.hear(codec_reg(script, 9, 0x05), 3.5 * kPass, PortScript().out(kCodec + 6, 0));
    expect_sine(heard.left, kLeftHz, kAmplitude, 3.5 * kPass);
    const auto log = logged_interrupts(rig);
    ASSERT_GE(log.size(), 3U);
    for (const LoggedInterrupt& interrupt : std::span(log).subspan(1)) {
        EXPECT_EQ(interrupt.irq, 12);
        EXPECT_NEAR(interrupt.seconds, kPass, 0.002);
    }
}

// A driver that stops its sound with a master clear of the DMA controller, lets the ring play out and then
// programs and unmasks the channel alone, with the codec still enabled, hears its buffer again.
TEST(Codec, PlaysAgainOnItsChannelAfterAMasterClearStoppedIt) {
    constexpr std::size_t kFrames = 800;
    SoundRig rig;
    rig.install(Board::Board118, 22050);
    const Bytes data = encode({1, false, 0x80}, 8000, kFrames);
    mem_write_linear_block(kDmaBuffer, data);
    PortScript play;
    codec_reg(start_dma(play, data.size(), 1, kAutoInitialisedRead), 9, 0x05);
    expect_sine(rig.hear_after(play, 0.2).left, kLeftHz, kAmplitude, 0.2);

    EXPECT_EQ(rig.hear_after(PortScript().out(0x1B, 0), 0.2).left.part(0.1, 0.2).peak(), 0)
        << "the channel gives no more";
    PortScript again;
    again.out(0x19, 0).out(0x05, {0, 0}).out(0x07, {low_byte(kFrames - 1), high_byte(kFrames - 1)});
    const Recording heard = rig.hear_after(again.out(0x15, 0x01), 0.2);
    expect_sine(heard.left, kLeftHz, kAmplitude, 0.2);
}

// Double buffering as drivers do it: the DMA channel holds several blocks, and the codec's own count, of
// frames less one, ends each of them. Without auto-initialisation the buffer plays once.
TEST(Codec, CountsItsOwnBlocksOfFramesAndInterruptsAtEach) {
    constexpr u16 kBlock = 800;  // 0.1 s at 8 kHz
    const Bytes data = encode({1, false, 0x80}, 8000, 4 * kBlock);
    for (const u8 mode : {kSingleRead, kAutoInitialisedRead}) {
        SCOPED_TRACE(mode);
        SoundRig rig;
        rig.install(Board::Board118, 22050);
        mem_write_linear_block(kDmaBuffer, data);
        PortScript script;
        codec_reg(codec_count(start_dma(script, data.size(), 1, mode), kBlock), 10, 0x02);
        const Recording heard = rig.hear(codec_reg(script, 9, 0x05), 0.45, PortScript().out(kCodec + 6, 0));
        expect_sine(heard.left, kLeftHz, kAmplitude, mode == kSingleRead ? 0.4 : 0.45);
        const auto log = logged_interrupts(rig);
        if (mode == kSingleRead) {
            EXPECT_EQ(log.size(), 4U);
        }
        ASSERT_GE(log.size(), 4U);
        for (const LoggedInterrupt& interrupt : std::span(log).first(4)) {
            EXPECT_EQ(interrupt.irq, 12);
            EXPECT_NEAR(interrupt.seconds, 0.1, 0.002);
        }
    }
}

// The status port takes the request back from the interrupt controller too, so that a driver that polls
// the codec with its interrupt masked meets no stale request when it unmasks it.
TEST(Codec, AcknowledgingItsStatusWithdrawsTheRequest) {
    constexpr u8 kSlaveRequest12 = 1U << (12 - 8);
    SoundRig rig;
    rig.install(Board::Board118, 22050);
    mem_write_linear_block(kDmaBuffer, Bytes(800, 0x80));
    PortScript script;
    codec_count(start_dma(script, 800), 100);
    codec_reg(codec_reg(script.out(0x0A, 0xDB), 10, 0x02), 9, 0x05);  // request 12 masked
    script.run(rig);
    rig.run_seconds(0.05);
    EXPECT_EQ(ioport_read8(kCodec + 6) & 1, 1);
    EXPECT_NE(pic.slave.irr & kSlaveRequest12, 0);
    ioport_write8(kCodec + 6, 0);
    EXPECT_EQ(ioport_read8(kCodec + 6) & 1, 0);
    EXPECT_EQ(pic.slave.irr & kSlaveRequest12, 0);
}

// The format that drivers use most: signed 16-bit, low byte first. Its block must end as any other does.
TEST(Codec, LittleEndianSixteenBitPlaysAndEndsItsBlock) {
    constexpr double kRate = 22050;
    for (const bool stereo : {false, true}) {
        SCOPED_TRACE(stereo);
        SoundRig rig;
        rig.install(Board::Board118, 22050);
        Bytes data = encode({2, stereo}, kRate, kRate * 0.2);
        for (std::size_t i = 0; i < data.size(); i += 2) {
            std::swap(data[i], data[i + 1]);
        }
        mem_write_linear_block(kDmaBuffer, data);
        PortScript script;
        codec_reg(codec_reg(start_dma(script, data.size()), 8, stereo ? 0x57 : 0x47), 10, 0x02);
        codec_count(script, static_cast<u16>(kRate * 0.2));
        const Recording heard = rig.hear(codec_reg(script, 9, 0x05), 0.3, PortScript().out(kCodec + 6, 0));
        expect_sine(heard.left, kLeftHz, kAmplitude, 0.2);
        expect_sine(heard.right, stereo ? kRightHz : kLeftHz, kAmplitude, 0.2);
        EXPECT_EQ(logged_interrupts(rig).size(), 1U);
    }
}

// Bit 2 of I9 only makes capture share the playback channel; playback uses its own request line either way.
TEST(Codec, PlaybackByDmaNeedsNoSingleChannelMode) {
    SoundRig rig;
    rig.install(Board::Board118, 22050);
    const Bytes data = encode({1, false, 0x80}, 8000, 8000 * 0.2);
    mem_write_linear_block(kDmaBuffer, data);
    PortScript script;
    codec_reg(start_dma(script, data.size()), 8, 0x00);
    expect_sine(rig.hear(codec_reg(script, 9, 0x01), 0.3).left, kLeftHz, kAmplitude, 0.2);
}

// Drivers tell the codec by the identity in I12, which no write changes.
TEST(Codec, ModeAndIdentityRegisterShowsTheChip) {
    SoundRig rig;
    rig.install(Board::Board118);
    PortScript script;
    script.out(kCodec + 4, 12)
        .in(kCodec + 5)
        .out(kCodec + 5, 0x4F)
        .in(kCodec + 5)
        .out(kCodec + 5, 0)
        .in(kCodec + 5);
    const Bytes read = script.run(rig);
    ASSERT_EQ(read.size(), 3U);
    for (const auto& [value, mode_two] : {std::pair{read[0], false}, {read[1], true}, {read[2], false}}) {
        EXPECT_EQ(value & 0x0F, 0x0A);
        EXPECT_EQ((value & 0x40) != 0, mode_two);
    }
}

// Drivers tell a CS4231 from the older codecs as the chips differ: the first sixteen registers repeat in the
// upper sixteen until the second mode is set, and the version in I25, like the calibration status in I11,
// is the chip's own and no write changes it.
TEST(Codec, ShowsTheModesAndTheReadOnlyRegistersOfTheChip) {
    SoundRig rig;
    rig.install(Board::Board118);
    PortScript script;
    codec_reg(script, 0, 0x45).out(kCodec + 4, 16).in(kCodec + 5);  // the first mode: I16 is I0
    codec_reg(codec_reg(codec_reg(script, 12, 0x40), 16, 0x00), 0, 0xAA).out(kCodec + 4, 16).in(kCodec + 5);
    script.out(kCodec + 4, 0).in(kCodec + 5);
    for (const u8 index : {25, 11}) {
        script.out(kCodec + 4, index).in(kCodec + 5).out(kCodec + 5, 0xFF).in(kCodec + 5);
    }
    EXPECT_EQ(script.run(rig), (Bytes{0x45, 0x00, 0xAA, 0xA0, 0xA0, 0x00, 0x00}));
}

// Leaving the mode change with autocalibration on, the codec shows ACI in I11 for 384 sample periods: 70 ms
// at 5512 Hz. Drivers wait for it to rise and then to fall.
TEST(Codec, CalibratesAfterTheModeChangeWhenAskedTo) {
    for (const u8 interface : {0x08, 0x00}) {
        SCOPED_TRACE(interface);
        SoundRig rig;
        rig.install(Board::Board118);
        PortScript script;
        script.out(kCodec + 4, 0x49).out(kCodec + 5, interface).out(kCodec + 4, 0x48).out(kCodec + 5, 0x01);
        const Bytes read = script.out(kCodec + 4, 0x0B).in(kCodec + 5).in(kCodec + 4).run(rig);
        EXPECT_EQ(read, (Bytes{interface == 0x08 ? u8{0x20} : u8{0x00}, 0x0B}));
        rig.run_seconds(0.03);
        EXPECT_EQ(ioport_read8(kCodec + 5), interface == 0x08 ? 0x20 : 0x00);
        rig.run_seconds(0.04);
        EXPECT_EQ(ioport_read8(kCodec + 5), 0x00);
    }
}

// In the second mode drivers find the source of an interrupt in I24, and acknowledge it there by writing
// a 0 to its bit, or anything to the status port.
TEST(Codec, ShowsAndClearsThePlaybackInterruptInTheAlternateStatus) {
    constexpr u8 kSlaveRequest12 = 1U << (12 - 8);
    constexpr Port kIndex = kCodec + 4;
    constexpr Port kData = kCodec + 5;
    constexpr Port kStatus = kCodec + 6;
    constexpr double kBlock = 800 / 8000.0;
    SoundRig rig;
    rig.install(Board::Board118, 22050);
    mem_write_linear_block(kDmaBuffer, Bytes(4000, 0x80));
    PortScript script;
    codec_reg(codec_count(start_dma(script.out(0x0A, 0xDB), 4000), 800), 12, 0x40);  // request 12 masked
    codec_reg(codec_reg(script, 10, 0x02), 9, 0x05).run(rig);
    const auto alternate_status = [&] {
        ioport_write8(kIndex, 24);
        return ioport_read8(kData);
    };
    EXPECT_EQ(alternate_status() & 0x70, 0);
    rig.run_seconds(kBlock);
    EXPECT_EQ(alternate_status() & 0x70, 0x10);
    EXPECT_EQ(ioport_read8(kStatus) & 1, 1);
    ioport_write8(kStatus, 0);
    EXPECT_EQ(alternate_status() & 0x70, 0);

    rig.run_seconds(kBlock);
    ASSERT_EQ(alternate_status() & 0x70, 0x10);
    EXPECT_NE(pic.slave.irr & kSlaveRequest12, 0);
    ioport_write8(kData, 0x70 & ~0x10);  // I24 is still selected
    EXPECT_EQ(alternate_status() & 0x70, 0);
    EXPECT_EQ(ioport_read8(kStatus) & 1, 0);
    EXPECT_EQ(pic.slave.irr & kSlaveRequest12, 0);
}

// Drivers that feed the codec by programmed output wait for its status to say that it takes another byte.
TEST(Codec, ProgrammedOutputIsAskedForWhileTheRingHasRoom) {
    constexpr Port kStatus = kCodec + 6;
    SoundRig rig;
    rig.install(Board::Board118);
    EXPECT_EQ(ioport_read8(kStatus) & 0x02, 0) << "not in programmed output";
    PortScript programmed_output;
    codec_reg(programmed_output, 9, 0x40).run(rig);
    EXPECT_EQ(ioport_read8(kStatus) & 0x02, 0x02);
    for (std::size_t i = 0; i < kCodecRingSize; ++i) {
        ioport_write8(kCodec + 7, 0x80);
    }
    EXPECT_EQ(ioport_read8(kStatus) & 0x02, 0) << "full, and not playing";
    PortScript playing;
    codec_reg(playing, 9, 0x41).run(rig);
    rig.run_seconds(0.01);
    EXPECT_EQ(ioport_read8(kStatus) & 0x02, 0x02);
}

// The mute bits of the two DAC outputs silence their side, whatever the samples.
TEST(Codec, TheOutputMuteBitsSilenceTheirSide) {
    const Bytes data = encode({1, true, 0x80}, 22050, 22050 * 0.2);
    for (const Side muted : {Side::Left, Side::Right}) {
        SCOPED_TRACE(muted == Side::Left ? "left" : "right");
        SoundRig rig;
        rig.install(Board::Board118, 22050);
        mem_write_linear_block(kDmaBuffer, data);
        PortScript script;
        codec_reg(codec_reg(start_dma(script, data.size()), 8, 0x17), muted == Side::Left ? 6 : 7, 0x80);
        const Recording heard = rig.hear(codec_reg(script, 9, 0x05), 0.3);
        expect_sine(heard.left, muted == Side::Left ? 0 : kLeftHz, kAmplitude, 0.2);
        expect_sine(heard.right, muted == Side::Right ? 0 : kRightHz, kAmplitude, 0.2);
    }
}

// A driver that stops a sound in the middle of a block and starts another, in another format, hears the new
// one from its first frame: nothing of what the codec had fetched of the old one. Some leave playback on and
// only stop the DMA channel while they change the format. The old sound is negative, the new one silent,
// and the old bytes read as 16-bit samples positive.
TEST(Codec, StoppingMidBlockLeavesNothingOfTheOldSound) {
    constexpr u16 kFrames = 8820;  // 0.2 s at 44.1 kHz
    for (const bool turned_off : {true, false}) {
        SCOPED_TRACE(turned_off ? "playback turned off" : "playback left on");
        SoundRig rig;
        rig.install(Board::Board118, 44100);
        mem_write_linear_block(kDmaBuffer, Bytes(8000, 0x40));
        PortScript play;
        codec_reg(codec_reg(start_dma(play.out(0x0A, 0xDB), 8000), 8, 0x00), 9, 0x05);  // 8 kHz, 8-bit mono
        EXPECT_EQ(rig.hear_after(play, 0.05).left.peak(), 0x4000);

        mem_write_linear_block(kDmaBuffer, Bytes(4 * kFrames, 0));
        PortScript again;
        codec_reg(again, 9, turned_off ? 0x00 : 0x05).out(0x15, 4 | 1);
        again.out(kCodec + 4, 0x48).out(kCodec + 5, 0xDB).out(kCodec + 4, 0x08);  // 44.1 kHz, 16-bit stereo
        codec_reg(codec_count(again, kFrames), 10, 0x02).in(kCodec + 6).out(kCodec + 6, 0);
        codec_reg(start_dma(again, 4 * kFrames), 9, 0x05);
        const Recording heard = rig.hear(again, 0.05);
        EXPECT_LE(std::ranges::max(heard.left.samples), 0);
        EXPECT_LE(std::ranges::max(heard.right.samples), 0);
        EXPECT_EQ(heard.left.part(0.01, 0.05).peak(), 0);
        EXPECT_EQ(ioport_read8(kCodec + 6) & 1, 0) << "the new block has only begun";
    }
}

TEST(Codec, ProgrammedOutputFillsTheRingAndNoMore) {
    SoundRig rig;
    rig.install(Board::Board118);
    PortScript script;
    // Three stray bytes would put 16-bit samples out of step; the change of format drops them.
    codec_reg(codec_reg(script, 9, 0x40).out(kCodec + 7, {1, 2, 3}), 8, 0xC0);
    script.out(kCodec + 7, encode({2, false}, 8000, 400));
    expect_sine(rig.hear(codec_reg(script, 9, 0x41), 0.2).left, kLeftHz, kAmplitude, 256 / 8000.0);
    EXPECT_EQ(PortScript().in(0xF4B).out(0xF4A, 1).in(0xF4A).in(0xF4B).in(0xFFFF).run(rig),
              (Bytes{0xFF, 1, 0, 0xFF}));
}

// Played slower than the output, the last frame that the ring holds is held until the next comes: the bytes
// after it are an old lap's, and must not be heard.
TEST(Codec, TheLastFrameHeldLeansOnNoOldBytes) {
    CodecState state{};
    state.ring_size = kCodecRingSize;
    state.regs[8] = 0x00;  // 8-bit unsigned mono
    state.regs[9] = 0x01;  // playing
    state.step = 1024;     // a quarter of an input frame an output frame
    state.ring.fill(0);    // the old lap: the most negative sample
    state.ring[0] = state.ring[1] = 128 + 64;
    state.count = 2;
    std::array<MixFrame, 8> frames{};
    codec_mix(state, frames);
    for (const MixFrame& frame : frames) {
        EXPECT_EQ(frame.left, 64 * 256);
        EXPECT_EQ(frame.right, 64 * 256);
    }
}

// --- ADPCM

// Writes the bytes from unit 5 on and sets the stop address to their end.
PortScript load_adpcm(const Bytes& data, u8 control2) {
    const int stop = 5 + static_cast<int>(data.size()) / ((control2 & 2) != 0 ? 32 : 4) - 1;
    PortScript script;
    script.extend().regs(
        kOpnBank1, {{0x10, 0}, {0, 0x60}, {1, control2}, {2, 5}, {3, 0}, {4, stop & 0xFF}, {5, stop >> 8}});
    return script.out(kOpnBank1, 8).out(kOpnBank1 + 2, data);
}

PortScript& play_adpcm(PortScript& script, double rate, u8 control1) {
    const int delta_n = std::lround(rate / 55466 * 65536);
    return script.regs(kOpnBank1,
                       {{0x10, 0x80}, {9, delta_n & 0xFF}, {10, delta_n >> 8}, {11, 255}, {0, control1}});
}

TEST(Adpcm, WhatWasRecordedPlaysFromEitherMemoryLayout) {
    const struct {
        Board board;
        u8 control2;
        u32 rate;
        u16 output_rate;
        u8 volume;
    } cases[] = {{Board::Board86Adpcm, 0xC0, 8000, 44100, 64},
                 {Board::Speak, 0x82, 16000, 22050, 64},
                 {Board::Spark, 0x42, 32000, 11025, 64},
                 {Board::Speak, 0xC0, 8000, 44100, 32}};
    SoundRig rig;
    for (const auto& [board, control2, rate, output_rate, volume] : cases) {
        SCOPED_TRACE(rate);
        machine_config.adpcm_volume = volume;
        rig.install(board, output_rate);
        PortScript script =
            load_adpcm(encode_adpcm(sine_wave(kLeftHz, kAmplitude, rate, rate / 5)), control2);
        const Recording heard = rig.hear(play_adpcm(script, rate, 0xA0), 0.5);
        // Half for the level at the default volume of 64, and half of that again from the sample before.
        const double amplitude = kAmplitude * 0.75 * volume / 64;
        expect_sine(heard.left, (control2 & 0x80) != 0 ? kLeftHz : 0, amplitude, 0.2);
        expect_sine(heard.right, (control2 & 0x40) != 0 ? kLeftHz : 0, amplitude, 0.2);

        PortScript again;
        const Signal repeated =
            rig.hear(play_adpcm(again.regs(kOpnBank1, {{1, control2 | 0x80}}), rate, 0xB0), 0.5).left;
        EXPECT_NEAR(repeated.duration(), 0.5, 0.002);
        EXPECT_EQ(rig.hear_after(PortScript().regs(kOpnBank1, {{0, 0x01}}), 0.1).left.peak(), 0);
    }
}

TEST(Adpcm, MemoryReadsBackTwoReadsLateAndTheLayoutsShareIt) {
    SoundRig rig;
    rig.install(Board::Speak);
    const auto read_back = [&](u8 control2, u8 start, int count) {
        PortScript script;
        script.regs(kOpnBank1, {{0, 0x20}, {1, control2}, {2, start}}).out(kOpnBank1, 8);
        for (int i = 0; i < count + 2; ++i) {
            script.in(kOpnBank1 + 2);
        }
        const Bytes read = script.run(rig);
        return Bytes(read.begin() + 2, read.end());
    };
    const Bytes data{0x01, 0xFE, 0x03, 0x81, 0x00, 0x7E, 0x55, 0xAA};
    load_adpcm(data, 0).run(rig);
    EXPECT_EQ(read_back(0, 5, 8), data);
    load_adpcm(data, 2).run(rig);
    EXPECT_EQ(read_back(2, 5, 8), data);
    // Bit 0 of each of them went into the first byte of plane 0.
    EXPECT_EQ(read_back(0, 5, 2), (Bytes{0b01001101, 0xFE}));
}

// Past the limit address the memory starts again at 0, for the guest's access as for play.
TEST(Adpcm, TheMemoryWrapsToZeroAtTheLimit) {
    SoundRig rig;
    rig.install(Board::Speak);
    // A limit of unit 1 leaves 8 bytes, and the stop address lies far beyond.
    PortScript script;
    script.extend().regs(
        kOpnBank1,
        {{0x10, 0}, {0, 0x60}, {1, 0}, {2, 0}, {3, 0}, {4, 0xFF}, {5, 0xFF}, {0x0C, 1}, {0x0D, 0}});
    script.out(kOpnBank1, 8).out(kOpnBank1 + 2, Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    script.regs(kOpnBank1, {{0, 0x20}}).out(kOpnBank1, 8);
    for (int i = 0; i < 10 + 2; ++i) {
        script.in(kOpnBank1 + 2);
    }
    const Bytes read = script.run(rig);
    EXPECT_EQ(Bytes(read.end() - 10, read.end()), (Bytes{9, 10, 3, 4, 5, 6, 7, 8, 9, 10}));
}

// Only the start bit written while the unit is idle starts play: written again during play it changes
// nothing, and with the reset bit beside it nothing starts.
TEST(Adpcm, TheStartBitStartsOnlyAnIdleUnitOutOfReset) {
    SoundRig rig;
    rig.install(Board::Speak);
    PortScript script = load_adpcm(encode_adpcm(sine_wave(kLeftHz, kAmplitude, 8000, 800)), 0xC0);
    EXPECT_GT(rig.hear(play_adpcm(script, 8000, 0xA0), 0.05).left.peak(), 0);
    EXPECT_NEAR(rig.hear(PortScript().regs(kOpnBank1, {{0, 0xA0}}), 0.2).left.duration(), 0.05, 0.003);

    PortScript reset = load_adpcm(encode_adpcm(sine_wave(kLeftHz, kAmplitude, 8000, 800)), 0xC0);
    EXPECT_EQ(play_adpcm(reset, 8000, 0x81).in(kOpn).run(rig).back() & 0x20, 0);
    EXPECT_EQ(record_audio(rig, 0.1).left.peak(), 0);
}

TEST(Adpcm, TheStatusShowsPlayAndItsEndWithOrWithoutADevice) {
    SoundRig rig;
    for (const Output output : {Output::Playing, Output::NoDevice, Output::NoRate}) {
        SCOPED_TRACE(static_cast<int>(output));
        install(rig, Board::Speak, output);
        PortScript script = load_adpcm(Bytes(400), 0);
        EXPECT_EQ(play_adpcm(script.in(kOpn), 8000, 0xA0).in(kOpn).run(rig), (Bytes{0x0C, 0x28}));
        run_with(rig, output, 0.15);
        EXPECT_EQ(PortScript().in(kOpn).regs(kOpnBank1, {{0x10, 0x04}}).in(kOpn).run(rig),
                  (Bytes{0x0C, 0x08}));
        // Clearing the flags, as each play does first, leaves the mask as it was.
        PortScript again;
        play_adpcm(again, 8000, 0xA0).run(rig);
        run_with(rig, output, 0.15);
        EXPECT_EQ(PortScript().in(kOpn).run(rig), (Bytes{0x08}));
    }
}

// A music driver plays its instrument an octave or two down by delta-N alone: the pitch follows it at every
// output rate, however slow the samples come.
TEST(Adpcm, LowDeltaNPlaysAtItsOwnRate) {
    constexpr double kHz = 50;
    SoundRig rig;
    for (const u16 output_rate : kAllRates) {
        for (const u32 rate : {1000, 2000, 4000}) {
            SCOPED_TRACE(testing::Message() << rate << " Hz at " << output_rate);
            rig.install(Board::Speak, output_rate);
            PortScript script = load_adpcm(encode_adpcm(sine_wave(kHz, kAmplitude, rate, rate)), 0xC0);
            const Recording heard = rig.hear(play_adpcm(script, rate, 0xA0), 0.8);
            EXPECT_NEAR(heard.left.part(0.1, 0.7).pitch(), kHz, 0.5);
        }
    }
}

// A driver resets the unit and waits for BRDY between the bytes it writes, leaving the flag control as the
// chip's reset left it. The 86 board without the unit's memory shows its chip ready as well.
TEST(Adpcm, BrdyShowsFromTheChipsResetOn) {
    PortScript script;
    script.extend().regs(kOpnBank1,
                         {{0, 0x01}, {0, 0x00}, {0, 0x60}, {1, 0xC0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}});
    script.in(kOpnBank1).out(kOpnBank1, 8).out(kOpnBank1 + 2, Bytes{1, 2, 3}).in(kOpnBank1);
    script.out(kOpnBank1 + 2, 4).in(kOpnBank1).regs(kOpnBank1, {{0x10, 0x80}}).in(kOpnBank1);
    const Bytes with_unit{0x08, 0x08, 0x0C, 0x08};  // the fourth byte reaches the stop address
    const std::pair<Board, Bytes> cases[] = {{Board::Board86Adpcm, with_unit},
                                             {Board::Speak, with_unit},
                                             {Board::Spark, with_unit},
                                             {Board::Board86, Bytes(4, 0x08)}};
    SoundRig rig;
    for (const auto& [board, status] : cases) {
        SCOPED_TRACE(static_cast<int>(board));
        rig.install(board);
        EXPECT_EQ(script.run(rig), status);
    }
}

// The chip flags each pass over the stop address, so that a driver can count the turns of a loop.
TEST(Adpcm, RepeatedPlayFlagsTheEndOfEveryPass) {
    SoundRig rig;
    for (const Output output : {Output::Playing, Output::NoDevice}) {
        SCOPED_TRACE(static_cast<int>(output));
        install(rig, Board::Speak, output);
        PortScript script = load_adpcm(Bytes(400), 0);  // 0.1 s at 8 kHz
        EXPECT_EQ(play_adpcm(script, 8000, 0xB0).in(kOpn).run(rig), (Bytes{0x28}));
        run_with(rig, output, 0.15);
        EXPECT_EQ(PortScript().in(kOpn).regs(kOpnBank1, {{0x10, 0x80}}).in(kOpn).run(rig),
                  (Bytes{0x2C, 0x28}));
        run_with(rig, output, 0.1);
        EXPECT_EQ(PortScript().in(kOpn).run(rig), (Bytes{0x2C}));
    }
}

// Seven large steps upward take the step size to its ceiling, where one step down lands; the rest lets the
// step size shrink to its floor about a level that the ceiling decided.
TEST(Adpcm, TheStepSizeStopsAtItsCeilingOf24576) {
    std::vector<u8> nibbles(8, 0x7);
    nibbles.insert(nibbles.end(), {0xC, 0x8});
    while (nibbles.size() < 224) {
        nibbles.insert(nibbles.end(), {0x0, 0x8});
    }
    Bytes data;
    for (std::size_t i = 0; i < nibbles.size(); i += 2) {
        data.push_back(static_cast<u8>(nibbles[i] << 4 | nibbles[i + 1]));
    }
    // Worked out by hand from the chip's rule: 32767 - 24576 x 9 / 8 = 5119 after the step down, then the
    // smaller steps that follow settle between 3488 and 3503 (with a ceiling of 24000 they would settle near
    // 4180).
    constexpr double kLevel = 3496;
    SoundRig rig;
    rig.install(Board::Speak, 44100);
    PortScript script = load_adpcm(data, 0xC0);
    const Signal heard = rig.hear(play_adpcm(script, 8000, 0xA0), 0.2).left;
    const auto last =
        std::find_if(heard.samples.rbegin(), heard.samples.rend(), [](s16 s) { return s != 0; });
    ASSERT_NE(last, heard.samples.rend());
    // Five ADPCM samples before the end, heard at three quarters as the other tests of it show.
    EXPECT_NEAR(*(last + 30), kLevel * 0.75, 40);
}

// Playback lasts while the start bit stays set: a driver ends a looping sample by writing control 1 without
// it.
TEST(Adpcm, ClearingTheStartBitStopsPlay) {
    SoundRig rig;
    for (const u8 control1 : {0x00, 0x20, 0x60}) {
        SCOPED_TRACE(static_cast<int>(control1));
        rig.install(Board::Speak);
        PortScript script = load_adpcm(encode_adpcm(sine_wave(kLeftHz, kAmplitude, 8000, 800)), 0xC0);
        EXPECT_GT(rig.hear(play_adpcm(script, 8000, 0xB0), 0.2).left.peak(), 0);
        PortScript stop;
        stop.regs(kOpnBank1, {{0, control1}}).in(kOpn);
        EXPECT_EQ(stop.run(rig).at(0) & 0x20, 0);  // the end of the loop was flagged, but play is over
        EXPECT_EQ(record_audio(rig, 0.3).left.part(0.05, 0.3).peak(), 0);
    }
}

// Choosing memory access takes the address back to the start, so that what was just written reads back
// without the start being written again.
TEST(Adpcm, ChoosingMemoryAccessGoesBackToTheStart) {
    SoundRig rig;
    rig.install(Board::Speak);
    const Bytes data{0x01, 0xFE, 0x03, 0x81, 0x00, 0x7E, 0x55, 0xAA};
    PortScript script = load_adpcm(data, 0);
    script.regs(kOpnBank1, {{0, 0x20}}).out(kOpnBank1, 8);
    for (std::size_t i = 0; i < data.size() + 2; ++i) {
        script.in(kOpnBank1 + 2);
    }
    const Bytes read = script.run(rig);
    EXPECT_EQ(Bytes(read.end() - 8, read.end()), data);
}

}  // namespace
}  // namespace mge::test
