// What each board has, where its ports are, and how it interrupts.

#include "core/cpu/cpu.h"
#include "core/memory/memory.h"
#include "devices/key_state.h"
#include "machine/machine.h"
#include "sound/sound_rig.h"
#include "sound/stream/sound_stream.h"
#include "support/rhythm_tones.h"

namespace mge::test {
namespace {

constexpr Port kPair26 = 0x088;
constexpr Port kSparkSecond = 0x588;
constexpr Port kAmdPsgA = 0xD8;
constexpr Port kAmdPsgB = 0xD9;

// Stands in the table of cases for a frequency, and marks a case in which both sides must be
// exactly zero.
constexpr double kSilent = 0;
constexpr double kBassDrumHz = 250;

// The levels are set before the key, so the drum starts at full level. The top bits of register
// 18h are the sides: 80h is left, 40h right, C0h both. The script is taken by value, so a shared
// one such as `extended` stays as it was.
PortScript bass_drum(PortScript script, int pan = 0xC0) {
    return script.regs(kOpn, {{0x11, 0x3F}, {0x18, pan | 0x1F}, {0x10, 0x01}});
}

// Through the output ports of the AMD-98's first two PSGs.
PortScript amd_third_psg(PortScript::Registers registers) {
    // The first PSG's port carries the byte and the second's port the strobes, whose bit 0 falls
    // once for each byte. Bit 1 is set while the byte is a register number and clear while it is a
    // value: {9, 15} puts out 9 with 43h and 42h, then 15 with 41h and 40h.
    PortScript script;
    for (const auto& [reg, value] : registers) {
        script.regs(kAmdPsgA, {{15, reg}}).regs(kAmdPsgB, {{15, 0x43}, {15, 0x42}});
        script.regs(kAmdPsgA, {{15, value}}).regs(kAmdPsgB, {{15, 0x41}, {15, 0x40}});
    }
    return script;
}

// Gives one channel of the PC-9801-14 a key and the channels before it none.
PortScript board14_key(int channel, u8 key) {
    // Each pulse of bit 6 with no key in the low bits passes one channel by. For channel 1 and key
    // 0Ch, port 8Ch gets 00h, 80h, then 80h, C0h, 80h for channel 0, and at last 8Ch.
    PortScript script;
    script.out(0x8C, {0x00, 0x80});
    for (int i = 0; i < channel; ++i) {
        script.out(0x8C, {0x80, 0xC0, 0x80});
    }
    return script.out(0x8C, 0x80 | key).out(0x188, 0xFF);
}

// The same, with the fall of the strobe's second bit made by the 8255's bit commands at 8Eh.
PortScript board14_key_by_bits(int channel, u8 key) {
    // With bit 7 clear, a byte to the 8255's control port holds a bit number in bits 1 to 3 and
    // its new state in bit 0. So 0Dh sets bit 6 of port C and 0Ch clears it, the same pulse as C0h
    // and 80h above.
    PortScript script;
    script.out(0x8C, {0x00, 0x80});
    for (int i = 0; i < channel; ++i) {
        script.out(0x8C, 0x80).out(0x8E, {0x0D, 0x0C});
    }
    return script.out(0x8C, 0x80 | key).out(0x188, 0xFF);
}

TEST(Boards, EachSoundsEachOfItsSources) {
    const PortScript plain;
    const PortScript extended = PortScript().extend();
    // Channels 3 to 5 are in the second bank, four ports up. Channel 5 at 188h is thus panned by
    // register B6h at 18Ch. The pan is written after the tone, so that it is the one that holds.
    const auto fm = [](PortScript script, Port base, int channel, int pan = 0xC0) {
        return script.fm_tone(base, channel).regs(base + channel / 3 * 4, {{0xB4 + channel % 3, pan}});
    };
    const auto psg = [](Port port, int channel) { return PortScript().psg_tone(port, channel); };
    const struct {
        Board board;
        const char* what;
        PortScript script;
        double hz;
        // A case that names no side expects the tone on both; the FM cases with a pan of 80h and
        // Side::Both are of chips that do not pan.
        Side side = Side::Both;
    } cases[] = {
        {Board::None, "no FM", fm(plain, kOpn, 0), kSilent},
        {Board{3}, "no such board", fm(plain, kOpn, 0), kSilent},
        {Board::Board14, "plain G#5", board14_key(1, 0x0C), 830.6},
        {Board::Board14, "plain A8", board14_key(0, 0x3D), 7038.6},
        {Board::Board14, "no such note", board14_key(0, 0x0D), kSilent},
        {Board::Board14, "plain G#5 by bit commands", board14_key_by_bits(1, 0x0C), 830.6},
        {Board::Board26, "FM, never panned", fm(plain, kOpn, 2, 0x80), kFmToneHz},
        {Board::Board26, "FM at a mirror", fm(plain, 0x7188, 1), kFmToneHz},
        {Board::Board26, "no rhythm", bass_drum(plain), kSilent},
        {Board::Board86, "FM as an OPN", fm(plain, kOpn, 0, 0x80), kFmToneHz},
        {Board::Board86, "no bank 1 as an OPN", fm(plain, kOpn, 3), kSilent},
        {Board::Board86, "no rhythm as an OPN", bass_drum(plain), kSilent},
        {Board::Board86, "FM, bank 0", fm(extended, kOpn, 0, 0x80), kFmToneHz, Side::Left},
        {Board::Board86, "FM, bank 1", fm(extended, kOpn, 5, 0x40), kFmToneHz, Side::Right},
        {Board::Board86, "PSG", psg(kOpn, 2), kPsgToneHz},
        {Board::Board86, "rhythm", bass_drum(extended, 0x40), kBassDrumHz, Side::Right},
        {Board::Board86, "rhythm dumped", bass_drum(extended).regs(kOpn, {{0x10, 0x81}}), kSilent},
        {Board::Board86, "an OPN again", fm(bass_drum(extended), kOpn, 4).out(0xA460, 0), kSilent},
        {Board::Board86Adpcm, "FM", fm(extended, kOpn, 4), kFmToneHz},
        {Board::Board86Adpcm, "PSG", psg(kOpn, 1), kPsgToneHz},
        {Board::Board86Adpcm, "rhythm", bass_drum(extended), kBassDrumHz},
        {Board::Board26And86, "26K's FM", fm(extended, kPair26, 0, 0x80), kFmToneHz},
        {Board::Board26And86, "86's FM, bank 0", fm(extended, kOpn, 0, 0x80), kFmToneHz, Side::Left},
        {Board::Board26And86, "86's FM, bank 1", fm(extended, kOpn, 5, 0x40), kFmToneHz, Side::Right},
        {Board::Board26And86, "FM apart", fm(plain, kOpn, 0).regs(kPair26, {{0x40, 0x7F}}), kFmToneHz},
        {Board::Board26And86, "26K's PSG", psg(kPair26, 0).regs(kOpn, {{7, 0xBF}}), kPsgToneHz},
        {Board::Board26And86, "86's PSG", psg(kOpn, 0).regs(kPair26, {{7, 0xBF}}), kPsgToneHz},
        {Board::Board26And86, "rhythm", bass_drum(extended), kBassDrumHz},
        {Board::Board118, "FM", fm(extended, kOpn, 3, 0x80), kFmToneHz, Side::Left},
        {Board::Board118, "PSG", psg(kOpn, 0), kPsgToneHz},
        {Board::Board118, "rhythm as an OPN", bass_drum(plain), kBassDrumHz},
        {Board::Speak, "FM", fm(plain, kOpn, 5, 0x80), kFmToneHz, Side::Left},
        {Board::Speak, "PSG", psg(kOpn, 0), kPsgToneHz},
        {Board::Speak, "rhythm", bass_drum(plain, 0x80), kBassDrumHz, Side::Left},
        {Board::Speak, "no second chip", fm(plain, kSparkSecond, 0), kSilent},
        {Board::Spark, "first chip", fm(plain, kOpn, 0).regs(kSparkSecond, {{0x40, 0x7F}}), kFmToneHz},
        {Board::Spark, "second chip, bank 0", fm(plain, kSparkSecond, 0), kFmToneHz},
        {Board::Spark, "second chip, bank 1", fm(plain, kSparkSecond, 5), kFmToneHz},
        {Board::Spark, "second chip, bank 0, left", fm(plain, kSparkSecond, 1, 0x80), kFmToneHz, Side::Left},
        {Board::Spark, "second chip, bank 1, right", fm(plain, kSparkSecond, 4, 0x40), kFmToneHz,
         Side::Right},
        {Board::Spark, "no second PSG", psg(kSparkSecond, 0), kSilent},
        {Board::Amd98, "first PSG", psg(kAmdPsgA, 0), kPsgToneHz, Side::Right},
        {Board::Amd98, "second PSG", psg(kAmdPsgB, 2), kPsgToneHz, Side::Left},
        {Board::Amd98, "third PSG", amd_third_psg({{2, 28}, {3, 1}, {9, 15}, {7, 0xBD}}), kPsgToneHz},
    };
    SoundRig rig;
    rig.put_bass_drum(kBassDrumHz, 8000);
    std::size_t turn = 0;
    for (const auto& [board, what, script, hz, side] : cases) {
        // The note of 7038.6 Hz needs a rate of more than twice that, so high tones are heard at
        // 44100. The turn moves on only for the other cases, which therefore go through the three
        // rates evenly.
        const u16 rate = hz > 1000 ? 44100 : kAllRates[turn++ % 3];
        SCOPED_TRACE(testing::Message()
                     << "board " << static_cast<int>(board) << " at " << rate << ": " << what);
        rig.install(board, rate);
        const Recording heard = rig.hear_after(script, 0.3);
        if (hz == kSilent) {
            EXPECT_EQ(heard.left.peak() + heard.right.peak(), 0);
        } else {
            // The tolerance follows the pitch: about 0.3 Hz for the drum at 250 Hz and 8.8 Hz for
            // the A8.
            expect_tone(heard, side, hz, hz / 800);
        }
    }
}

TEST(Boards, RhythmLevelsAddUpInDecibels) {
    SoundRig rig;
    rig.put_bass_drum(kBassDrumHz, 8000);
    machine_config.rhythm_volume = 128;
    rig.install(Board::Speak);
    const Signal full = rig.hear(bass_drum({}), 0.7).left;
    // With the rhythm volume at 128 and both levels at their top, the drum comes out at the 8000
    // of its file. This is the reference for the softer stroke below.
    EXPECT_NEAR(full.peak(), 8000, 20);
    EXPECT_NEAR(full.duration(), 0.5, 0.001);
    // 30 and 10 steps, of which 40 make a thirty-second. The other instruments have no files.
    const PortScript soft = PortScript().regs(kOpn, {{0x11, 0x3F - 30}, {0x18, 0xDF - 10}, {0x10, 0x3F}});
    // 40 steps are five halvings: 8000 / 32 = 250.
    EXPECT_NEAR(rig.hear(soft, 0.2).left.peak(), 250, 5);
}

// The chip counts both the total and the instrument's level in 0.75 dB steps: eight of them halve the level.
TEST(Boards, RhythmLevelsStepByThreeQuartersOfADecibel) {
    SoundRig rig;
    rig.put_bass_drum(kBassDrumHz, 8000);
    machine_config.rhythm_volume = 128;
    rig.install(Board::Speak);
    const struct {
        int total_level, instrument_level;
        // What is left of 8000 after one halving for every eight steps, whichever register they
        // are taken from: 16 of the total and 8 of the instrument make 24, three halvings, and so
        // 1000.
        double peak;
    } cases[] = {{0x3F - 8, 0x1F, 4000},
                 {0x3F, 0x1F - 8, 4000},
                 {0x3F, 0x1F - 16, 2000},
                 {0x3F - 16, 0x1F - 8, 1000},
                 {0x3F - 40, 0x1F, 250}};
    for (const auto& [total_level, instrument_level, peak] : cases) {
        SCOPED_TRACE(testing::Message() << total_level << ", " << instrument_level);
        const PortScript script =
            PortScript().regs(kOpn, {{0x11, total_level}, {0x18, 0xC0 | instrument_level}, {0x10, 0x01}});
        // The tolerance is a hundredth of each peak, because a fixed one wide enough for 4000
        // would say little about 250.
        EXPECT_NEAR(rig.hear(script, 0.2).left.peak(), peak, peak / 100);
    }
}

// What a driver writes while drums sound: several keyed at once, one dumped while another plays on, one
// struck again from its beginning, a level or pan changed halfway. Each write lands between two frames of the
// display, and each instrument is heard by its own pitch in stretches clear of those moments.
TEST(Boards, RhythmWritesActOnDrumsThatSound) {
    constexpr double kFull = kToneAmplitude;
    // Each number is at once an index into kTones, the instrument's bit in register 10h and its
    // offset from level register 18h. So 09h strikes the bass drum and the hi-hat, and 81h, with
    // bit 7, dumps the bass drum.
    constexpr int kBd = 0, kHh = 3, kTom = 4;
    // The writes of a case must stand in the order of their frames, since write_due() stops at the
    // first that is not yet due.
    struct Write {
        int frame, reg, value;
    };
    // The stretch is in seconds from the start of the recording. A level of 0 says that the
    // instrument must not be heard there, whatever else sounds.
    struct Heard {
        double from, to;
        int instrument;
        double level;
    };
    const struct {
        const char* what;
        std::vector<Write> writes;
        // The stretches keep clear of the writes at about 56 frames a second: frame 6 falls near
        // 0.106 s, between the stretches that end at 0.1 and begin at 0.12. A drum struck at the
        // start is over by 0.41 s, so the one struck again near 0.195 s could not sound up to 0.58
        // s had it not begun anew.
        std::vector<Heard> heard;
    } cases[] = {
        {"bass drum and hi-hat at once",
         {{0, 0x10, 0x09}},
         {{0.005, 0.05, kBd, kFull},
          {0.005, 0.05, kHh, kFull},
          {0.1, 0.38, kBd, kFull},
          {0.1, 0.38, kHh, 0}}},
        {"bass drum dumped under the tom",
         {{0, 0x10, 0x11}, {3, 0x10, 0x81}},
         {{0.005, 0.045, kBd, kFull}, {0.065, 0.11, kBd, 0}, {0.065, 0.11, kTom, kFull}}},
        {"bass drum struck again",
         {{0, 0x10, 0x01}, {11, 0x10, 0x01}},
         {{0.21, 0.58, kBd, kFull}, {0.6, 0.7, kBd, 0}}},
        {"bass drum softened by 8 steps",
         {{0, 0x10, 0x01}, {6, 0x18, 0xD7}},
         {{0.005, 0.1, kBd, kFull}, {0.12, 0.38, kBd, kFull / 2}}},
        {"bass drum on no side, then back",
         {{0, 0x10, 0x01}, {6, 0x18, 0x1F}, {12, 0x18, 0xDF}},
         {{0.12, 0.2, kBd, 0}, {0.22, 0.38, kBd, kFull}, {0.41, 0.5, kBd, 0}}},
    };
    SoundRig rig;
    for (const Tone& tone : kTones) {
        rig.dir.put(tone.file, tone_file(tone));
    }
    machine_config.rhythm_volume = 128;
    for (const auto& [what, writes, heard] : cases) {
        SCOPED_TRACE(what);
        rig.install(Board::Speak);
        // Both sides and the full level for the three instruments, at 18h plus 0, 3 and 4. The
        // keys are left to the writes of the case.
        PortScript().regs(kOpn, {{0x11, 0x3F}, {0x18, 0xDF}, {0x1B, 0xDF}, {0x1C, 0xDF}}).run(rig);
        int frame = 0;
        std::size_t next = 0;
        // Makes every write that has fallen due and remembers where it stopped, so each is made
        // once. The register number goes to the base port and the value two ports above.
        const auto write_due = [&] {
            for (; next < writes.size() && writes[next].frame <= frame; ++next) {
                ioport_write8(kOpn, writes[next].reg);
                ioport_write8(kOpn + 2, writes[next].value);
            }
        };
        snd_sync();
        // The writes of frame 0 go out before the recording runs its first frame; otherwise the
        // drums would start a frame late against the stretches.
        write_due();
        const Recording recording = record_audio(
            [&] {
                rig.run_frames(1);
                ++frame;
                write_due();
            },
            0.7);
        // Every level written in these cases has both side bits set or both clear, so the two
        // sides must agree to the sample, and the left one can speak for both below.
        EXPECT_TRUE(recording.left.samples == recording.right.samples);
        for (const auto& [from, to, instrument, level] : heard) {
            SCOPED_TRACE(testing::Message() << kTones[instrument].file << " from " << from << " s");
            // The tolerance is a fiftieth of the full level even where silence is expected,
            // because the other drum may still be sounding at its own pitch.
            EXPECT_NEAR(recording.left.part(from, to).level_at(kTones[instrument].hz), level, kFull / 50);
        }
    }
}

// One key sounds four square waves an octave apart. Channel 4 is heard on the left alone and
// channel 5 on the right alone.
TEST(Boards, TheOrganMixesFourOctavesOnEitherSide) {
    SoundRig rig;
    constexpr double kA7 = 3519.5;
    for (const int channel : {4, 5}) {
        rig.install(Board::Board14);
        const Recording heard = rig.hear_after(board14_key(channel, 0x31));
        const Signal& sounding = channel == 4 ? heard.left : heard.right;
        EXPECT_EQ((channel == 4 ? heard.right : heard.left).peak(), 0);
        for (int octave = 0; octave < 4; ++octave) {
            // The fundamental of a square wave is 4/pi of its height.
            const double level = machine_config.board14_volumes[2 + octave] * 128 * 1.273;
            // The pitches are 3519.5 Hz and its half, quarter and eighth. A square wave has only
            // odd harmonics, so none of the lower octaves adds to the level measured at a higher
            // one, and each can be held to its own volume setting.
            EXPECT_NEAR(sounding.level_at(kA7 / (1 << octave)), level, level / 20) << octave;
        }
    }
}

TEST(Boards, TheAmdDrumsAreDampedSineWaves) {
    // The time is that which each takes to decay to 128.
    const struct {
        // The first and last pitch differ for the two middle drums, which fall as they die away:
        // from 171 to 160 Hz and from 210 to 197 Hz.
        double peak, first_hz, last_hz, seconds;
    } drums[] = {{22860, 49.6, 49.6, 0.54},
                 {6170, 171, 160, 0.16},
                 {9330, 210, 197, 0.175},
                 {11540, 172.6, 172.6, 0.17}};
    SoundRig rig;
    rig.install(Board::Amd98, 22050);
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        // Each bit of the third PSG's register 15 strikes one drum.
        const Signal heard = rig.hear(amd_third_psg({{15, 1 << k}}), 0.7).left;
        EXPECT_NEAR(heard.peak(), drums[k].peak, 100);
        // The first drum gets longer stretches for its pitch, as a period at 49.6 Hz takes 20 ms:
        // 0.04 s would hold only two, where 0.1 s holds about five. The later stretch ends by
        // 0.135 s for the others, before the shortest of them has died away at 0.16 s.
        EXPECT_NEAR(heard.part(0, k == 0 ? 0.1 : 0.04).pitch(), drums[k].first_hz, 2);
        EXPECT_NEAR(heard.part(0.095, k == 0 ? 0.2 : 0.135).pitch(), drums[k].last_hz, 2);
        EXPECT_NEAR(heard.duration(), drums[k].seconds, 0.012);
    }
}

TEST(Boards, GuestsCanTellThemApart) {
    // The script reads eleven bytes, in the order of the answers below. The first four come before
    // extend() and the rest after it, so a board that has the switch shows both of its states: the
    // 86 answers 40h and then 41h at A460h, and FFh and then 08h at bank 1.
    PortScript probe;
    probe.in(0xA460).in(kOpnBank1).read_reg(kOpn, 0xFF).regs(kOpn, {{0, 0x5A}, {14, 0}}).read_reg(kOpn, 0);
    probe.extend().in(0xA460).in(kOpnBank1).regs(kOpnBank1, {{0x0F, 0x77}, {0x10, 0x08}}).in(kOpnBank1);
    probe.read_reg(kOpnBank1, 0x0F).read_reg(kPair26, 14);
    probe.regs(kSparkSecond, {{0x40, 0x33}}).in(kSparkSecond + 2).read_reg(kSparkSecond, 0xFF);
    // Where nothing answers, the bus gives FFh. The boards with no switch at A460h but with a
    // second bank, Speak and Spark, show that bank from the start.
    const std::pair<Board, Bytes> cases[] = {
        {Board::None, Bytes(11, 0xFF)},
        {Board::Board26, {0xFF, 0xFF, 0xFF, 0x5A, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {Board::Board86, {0x40, 0xFF, 0x01, 0x5A, 0x41, 0x08, 0x00, 0x77, 0xFF, 0xFF, 0xFF}},
        {Board::Board26And86, {0x40, 0xFF, 0x01, 0x5A, 0x41, 0x08, 0x00, 0x77, 0xFF, 0xFF, 0xFF}},
        {Board::Board118, {0x80, 0xFF, 0x01, 0x5A, 0x81, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}},
        {Board::Speak, {0xFF, 0x08, 0x01, 0x5A, 0xFF, 0x08, 0x00, 0x77, 0xFF, 0xFF, 0xFF}},
        {Board::Spark, {0xFF, 0x08, 0x01, 0x5A, 0xFF, 0x08, 0x00, 0x77, 0xFF, 0x33, 0x00}},
    };
    SoundRig rig;
    for (const auto& [board, answers] : cases) {
        rig.install(board);
        EXPECT_EQ(probe.run(rig), answers) << static_cast<int>(board);
    }
    rig.install(Board::Board86);
    // The 08h in the status of bank 1 goes away in the probe because 08h is written to register
    // 10h there. With 0 written instead, it stays.
    EXPECT_EQ(PortScript().extend().regs(kOpnBank1, {{0x10, 0}}).in(kOpnBank1).run(rig), Bytes{0x08});
    rig.install(Board::Board14);
    EXPECT_EQ(PortScript().out(0x88, 1).out(0x8A, 2).in(0x88).in(0x8A).in(0x8E).in(0x18E).in(0xF0).run(rig),
              (Bytes{1, 2, 0x08, 0x80, 0x00}));
    // Choosing the 8255's modes clears its latches, and a bit command changes one bit of port C.
    EXPECT_EQ(PortScript()
                  .out(0x8C, 0x85)
                  .out(0x8E, 0x80)
                  .in(0x88)
                  .in(0x8A)
                  .in(0x8C)
                  .out(0x8E, 0x0B)
                  .in(0x8C)
                  .run(rig),
              (Bytes{0, 0, 0, 0x20}));
    // The 9 written to register 3 of the second PSG is read back at its own data port, while the
    // first PSG's register 3 still holds 0: the two chips share no registers.
    rig.install(Board::Amd98);
    EXPECT_EQ(PortScript()
                  .regs(kAmdPsgB, {{3, 9}})
                  .in(0xDB)
                  .read_reg(kAmdPsgA, 3)
                  .read_reg(kAmdPsgA, 14)
                  .in(0xF0)
                  .run(rig),
              (Bytes{9, 0, 0xFF, 0x18}));
}

// Every interrupt must come on the given line and one period after the last. The least number is
// checked too, since an empty log would pass the loop without a single comparison.
void expect_interrupts(const Rig& rig, int irq, double period, std::size_t at_least, double tolerance) {
    const auto log = logged_interrupts(rig);
    EXPECT_GE(log.size(), at_least);
    for (const LoggedInterrupt& interrupt : log) {
        EXPECT_EQ(interrupt.irq, irq);
        EXPECT_NEAR(interrupt.seconds, period, tolerance);
    }
}

TEST(Boards, JumpersChooseThePortsAndTheInterruptOfTheTimers) {
    const struct {
        Board board;
        u8 jumpers;
        Port base;
        int irq;
    } cases[] = {
        {Board::Board26, 0x00, 0x088, 3},   {Board::Board26, 0x50, 0x188, 13},
        {Board::Board86, 0x0D, 0x188, 12},  {Board::Board86, 0x08, 0x288, 13},
        {Board::Board86, 0x04, 0x288, 10},  {Board::Speak, 0x80, 0x088, 10},
        {Board::Board118, 0x00, 0x188, 12}, {Board::Board26And86, 0x00, 0x088, 12},
    };
    SoundRig rig;
    machine_config.multiple = 16;
    // Turned over before each case, so that the cases take timer B and timer A by turns, beginning
    // with B.
    bool timer_b = false;
    for (const auto& [board, jumpers, base, irq] : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(board) << " with " << int{jumpers});
        // The value goes into the jumpers of all three boards, so the table needs only one column
        // for them.
        machine_config.board26_jumpers = machine_config.board86_jumpers = machine_config.speak_jumpers =
            jumpers;
        // The cases on interrupt 13 run on the other base clock. The expected periods are in real
        // time and do not change with it.
        machine_config.base_clock = irq == 13 ? kBaseClock2MHz : kBaseClock2_5MHz;
        rig.install(board);
        timer_b = !timer_b;
        // Each value runs one timer, lets it raise its flag and clears that flag: bits 1, 3 and 5
        // for B, bits 0, 2 and 4 for A. The handler writes it again at each interrupt, as a flag
        // left standing would bring no further one.
        const int start = timer_b ? 0x2A : 0x15;
        const PortScript again = PortScript().regs(base, {{0x27, start}});
        PortScript().regs(base, {{0x24, 0x40}, {0x25, 3}, {0x26, 200}, {0x27, start}}).run(rig, again);
        rig.run_seconds(0.2);
        // Timer A counts from 40h x 4 + 3 = 259, which makes 765 steps of 18 us or 13.8 ms; timer
        // B makes 56 steps of 288 us or 16.1 ms. The 0.2 s hold at least 12 of either.
        expect_interrupts(rig, irq, timer_b ? 288e-6 * (256 - 200) : 18e-6 * (1024 - 259), 12, 15e-6);
    }
}

TEST(Boards, AnOpnTimerInterruptsOncePerFlag) {
    SoundRig rig;
    rig.install(Board::Board86);
    // Timer A runs without its flag; B's 74 ms outlast the next script, which cannot restart it. B's
    // flag, never cleared, stands through its later periods and asks for nothing more.
    PortScript().regs(kOpn, {{0x27, 0x0B}}).run(rig);
    const double started = rig.seconds();
    EXPECT_EQ(PortScript().regs(kOpn, {{0x27, 0x0B}}).in(kOpn).run(rig), Bytes{0});
    ASSERT_TRUE(rig.run_until([&] { return !logged_interrupts(rig).empty(); }));
    // Register 26h is left at 0, so B counts all 256 steps of 288 us, 73.7 ms. The time that the
    // first script used up is taken off.
    EXPECT_NEAR(logged_interrupts(rig)[0].seconds, 0.0737 - started, 0.001);
    rig.run_seconds(0.3);
    EXPECT_EQ(logged_interrupts(rig).size(), 1U);

    // The status first shows B's flag alone. 2Fh clears it with bit 5 and lets both timers raise
    // flags; 0Ch then drops the two run bits, so that although both flags stay allowed no timer is
    // left to raise one.
    EXPECT_EQ(PortScript().in(kOpn).regs(kOpn, {{0x27, 0x2F}, {0x27, 0x0C}}).in(kOpn).run(rig),
              (Bytes{2, 0}));
    rig.run_seconds(0.2);
    EXPECT_TRUE(logged_interrupts(rig).empty());
}

// The OPNA's flag control, register 10h of bank 1, resets every flag of the chip with bit 7, the timers'
// too: a handler may answer the chip with that one write, and timer A then interrupts at each period.
TEST(Boards, TheOpnasFlagResetAnswersTheTimers) {
    const struct {
        Board board;
        bool extend;
        bool answered;
    } cases[] = {
        {Board::Board86, true, true},
        {Board::Board86Adpcm, true, true},
        {Board::Board26And86, true, true},
        {Board::Board118, true, true},
        {Board::Speak, false, true},
        {Board::Board86, false, false},  // an OPN, whose bank 1 is not there to answer it
    };
    constexpr double kPeriod = 18e-6 * (1024 - 512);
    SoundRig rig;
    for (const auto& [board, extend, answered] : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(board) << (extend ? " extended" : ""));
        rig.install(board);
        PortScript start = extend ? PortScript().extend() : PortScript();
        // 80h in the high register of timer A stands for 80h x 4 = 512, which leaves 512 steps of
        // 18 us or 9.2 ms, and so at least 20 periods in 0.2 s. The 05h runs A and allows its flag
        // but does not clear it, which is left to the handler's write to bank 1.
        start.regs(kOpn, {{0x24, 0x80}, {0x25, 0}, {0x27, 0x05}});
        start.run(rig, PortScript().regs(kOpnBank1, {{0x10, 0x80}}));
        rig.run_seconds(0.2);
        if (answered) {
            expect_interrupts(rig, 12, kPeriod, 20, 20e-6);
        } else {
            // The write to bank 1 reaches nothing here, so the flag of the first interrupt stands
            // and no second one follows.
            EXPECT_EQ(logged_interrupts(rig).size(), 1U);
        }
        // The timer flags: the Speak board's status shows its ADPCM unit's flags beside them.
        EXPECT_EQ(PortScript().in(kOpn).run(rig).at(0) & 0x03, answered ? 0 : 1);
    }
}

TEST(Boards, TimerBKeepsItsPeriodUnderASlowHandler) {
    const struct {
        u32 base_clock;
        u32 multiple;
        u32 period;  // 288 us x 6 in base clocks, as the chip divides it
    } cases[] = {{kBaseClock2_5MHz, 1, 4246}, {kBaseClock2_5MHz, 2, 4246}, {kBaseClock2MHz, 2, 3449}};
    constexpr double kTicks = 200;
    // In base clocks: 200 of these ticks make 4915200.
    constexpr double kTick = 0x6000;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.base_clock << " Hz x " << c.multiple);
        SoundRig rig;
        machine_config.base_clock = c.base_clock;
        machine_config.multiple = c.multiple;
        rig.install(Board::Board86);
        rig.start_guest("fm_timer_rate");
        ASSERT_TRUE(rig.run_until_done(5));
        EXPECT_EQ(rig.result16(2), kTicks);
        // Counts the timer's interrupts over the 200 ticks: 4915200 / 4246 is about 1157.6, and
        // with 3449 about 1425.1. A thousandth of that is little more than one interrupt, so time
        // lost in the handler at each period would soon show.
        EXPECT_NEAR(rig.result16(0), kTicks * kTick / c.period, kTicks * kTick / c.period * 0.001);
    }
}

TEST(Boards, TheMusicBoardsTimersKeepTheirOwnClock) {
    SoundRig rig;
    machine_config.multiple = 16;
    for (const u32 base_clock : {kBaseClock2MHz, kBaseClock2_5MHz}) {
        machine_config.base_clock = base_clock;
        rig.install(Board::Board14);
        const Bytes count =
            PortScript().out(0x18E, 0x36).out(0x18C, {0x00, 0x08}).in(0x18C).in(0x18C).run(rig);
        // Read straight after it was loaded, the counter has hardly moved from 800h. The low byte
        // comes first, as it was written.
        EXPECT_NEAR(make_word(count[0], count[1]), 0x800, 2);
        rig.run_seconds(0.1);
        // The organ's counter runs at an eighth of 1996800 Hz, so 800h makes 8.2 ms under either
        // base clock, and 0.1 s holds 12 periods.
        expect_interrupts(rig, 12, 0x800 * 8 / 1996800.0, 12, 15e-6);

        rig.install(Board::Amd98);
        // A count of 8 is not heard as a period of 8 clocks: the interrupts are expected every
        // 65536 clocks, 32.8 ms, three of them in the 0.1 s.
        PortScript().out(0xDE, 0x34).out(0xDC, {8, 0}).run(rig);
        rig.run_seconds(0.1);
        expect_interrupts(rig, 13, 65536 / 1996800.0, 3, 15e-6);

        PortScript().out(0xDE, 0x30).out(0xDC, {0, 0x40}).run(rig);
        rig.run_seconds(0.1);
        // Control word 30h chooses mode 0, which counts down once. The 4000h clocks are over after
        // 8.2 ms, and the rest of the 0.1 s must stay quiet.
        EXPECT_EQ(logged_interrupts(rig).size(), 1U);
    }
}

// A square wave loads its count twice in a period and steps it down by two, where a rate generator steps it
// down by one. A driver that reads the count to time a short wait sees it so.
TEST(Boards, TheOrgansTimerCountsAsItsModeDoes) {
    SoundRig rig;
    // Gives how far the count falls in 0.03 s under a control word. A count of 0 stands for 65536,
    // and the control word 00h latches the counter so that its two bytes belong to one moment.
    // Taking the difference of two such readings leaves out the time the scripts need.
    const auto fall_in = [&rig](u8 control) {
        rig.install(Board::Board14);
        const PortScript latch_and_read = PortScript().out(0x18E, 0x00).in(0x18C).in(0x18C);
        PortScript().out(0x18E, control).out(0x18C, {0x00, 0x00}).run(rig);
        const Bytes first = latch_and_read.run(rig);
        rig.run_seconds(0.03);  // within the first half of the period of 65536 ticks
        const Bytes then = latch_and_read.run(rig);
        return make_word(first[0], first[1]) - make_word(then[0], then[1]);
    };
    const int rate_generator = fall_in(0x34);
    // Had the counter stood still, both falls would be 0 and the comparison below would hold for
    // nothing.
    ASSERT_GT(rate_generator, 1000);
    EXPECT_NEAR(fall_in(0x36), 2 * rate_generator, 50);
}

// A control word resets the counter, which then waits for its count: its output stays where the mode puts it.
TEST(Boards, AMusicTimerStopsAtAControlWordUntilItHasACount) {
    const struct {
        Board board;
        Port count_port, control_port;
        int irq;
        double period;
    } cases[] = {
        {Board::Board14, 0x18C, 0x18E, 12, 0x800 * 8 / 1996800.0},
        {Board::Amd98, 0xDC, 0xDE, 13, 0x4000 / 1996800.0},
    };
    SoundRig rig;
    for (const auto& [board, count_port, control_port, irq, period] : cases) {
        SCOPED_TRACE(static_cast<int>(board));
        // Low byte first: 800h for the organ, whose counter runs at an eighth of the clock, and
        // 4000h for the AMD-98. Both come to 8.2 ms.
        const Bytes count = board == Board::Board14 ? Bytes{0x00, 0x08} : Bytes{0x00, 0x40};
        // Mode 0 has to stay last, because the lines after the loop go on with the board as this
        // leaves it.
        for (const u8 mode : {0x34, 0x36, 0x30}) {
            SCOPED_TRACE(int{mode});
            rig.install(board);
            // The timer is set going in mode 2 with a full count, and the second control word
            // arrives before that has run out. Were the old count kept, 0.1 s would show about 12
            // interrupts.
            PortScript().out(control_port, 0x34).out(count_port, count).out(control_port, mode).run(rig);
            rig.run_seconds(0.1);
            EXPECT_TRUE(logged_interrupts(rig).empty());
        }
        // The count that mode 0 was waiting for: it starts the counter, which runs out once and
        // interrupts once.
        PortScript().out(count_port, count).run(rig);
        rig.run_seconds(0.1);
        EXPECT_EQ(logged_interrupts(rig).size(), 1U);
        PortScript().out(control_port, 0x34).out(count_port, count).run(rig);
        rig.run_seconds(0.1);
        expect_interrupts(rig, irq, period, 10, 15e-6);
    }
}

TEST(Boards, TheJoystickShowsInThePsgsPort) {
    SoundRig rig;
    rig.install(Board::Board86);
    // Bit 6 of the PSG's port B picks the stick that port A shows: 80h reads the first and C0h the
    // second. It is read twice because rapid fire changes the answer from one read to the next.
    const auto read_twice = [&](u8 port_b) {
        return PortScript().regs(kOpn, {{15, port_b}}).read_reg(kOpn, 14).read_reg(kOpn, 14).run(rig);
    };
    constexpr u8 kKeyPad8 = 0x43;
    constexpr u8 kKeyZ = 0x29;
    machine_config.input_mode = InputMode::JoyKey1;
    keys_host_key(kKeyPad8);
    keys_host_key(kKeyZ);
    const u8 lines = 0xC0 | keys_read_joystick();
    // A pressed line reads 0. Pad 8 pulls down bit 0 and Z one of the buttons, bit 4 or bit 5,
    // which gives EEh or DEh; either will do, as the rest is worked out from `lines`.
    ASSERT_THAT(lines, testing::AnyOf(0xEE, 0xDE));
    EXPECT_EQ(read_twice(0x80), Bytes(2, lines));
    EXPECT_EQ(read_twice(0xC0), Bytes(2, 0xFF));

    machine_config.input_mode = InputMode::JoyKey2;
    machine_config.joystick_button_mode = true;
    machine_config.joystick_rapid = true;
    // The button mode exchanges the two buttons, so the other of bits 4 and 5 is down, and the
    // rapid fire lets go of it at every other read, leaving FEh. Which of the two comes first is
    // left open.
    EXPECT_THAT(read_twice(0xC0), testing::UnorderedElementsAre(lines ^ 0x30, 0xFE));
    EXPECT_EQ(read_twice(0x80), Bytes(2, 0xFF));
    keys_release_stick_keys();

    // The pair's 26K has no joystick behind its PSG.
    rig.install(Board::Board26And86);
    machine_config.input_mode = InputMode::JoyKey1;
    machine_config.joystick_button_mode = false;
    machine_config.joystick_rapid = false;
    keys_host_key(kKeyPad8);
    // Pad 8 is held down, so a stick behind this chip would show bit 0 as 0.
    EXPECT_EQ(PortScript().regs(kPair26, {{15, 0x80}}).read_reg(kPair26, 14).run(rig), Bytes{0xFF});
    keys_release_stick_keys();
}

// The rapid fire alternates at each read; a machine started afresh begins it as the first machine did,
// however many reads came before.
TEST(Boards, AFreshMachineKeepsNothingOfTheRapidFireBefore) {
    SoundRig rig;
    constexpr u8 kKeyZ = 0x29;
    machine_config.input_mode = InputMode::JoyKey1;
    machine_config.joystick_rapid = true;
    const auto reads_after_start = [&rig](int reads) {
        rig.install(Board::Board26);
        keys_host_key(kKeyZ);
        PortScript script;
        script.regs(kOpn, {{15, 0x80}});
        for (int i = 0; i < reads; ++i) {
            script.read_reg(kOpn, 14);
        }
        return script.run(rig);
    };
    const Bytes first = reads_after_start(2);
    // Without this, a rapid fire that did not alternate would satisfy the comparisons below.
    ASSERT_NE(first[0], first[1]);
    // Both odd and even numbers of reads are tried: after an odd number a leftover phase would
    // turn the next pair round, while after two it would look right by chance.
    for (const int reads : {1, 2, 3}) {
        static_cast<void>(reads_after_start(reads));
        EXPECT_EQ(reads_after_start(2), first) << reads;
    }
    keys_release_stick_keys();
}

TEST(Boards, TheRomComesFromAFileOrIsAStub) {
    SoundRig rig;
    const auto bytes_at = [](u32 address, u32 size) {
        const auto area = guest_area(address, size);
        return Bytes(area.begin(), area.end());
    };
    rig.install(Board::Board86);
    // No ROM file is in the directory yet, so these bytes are the stub's.
    EXPECT_EQ(bytes_at(0xCEE00, 9), (Bytes{1, 0, 0, 0, 0xD2, 0, 8, 0, 0xCB}));

    // Each file is filled with a byte of its own, so a byte read from memory tells which file it
    // came from.
    rig.dir.put("sound.rom", Bytes(0x4000, 0x11));
    rig.dir.put("sound86.rom", Bytes(0x2800, 0x86));
    rig.dir.put("sound26.rom", Bytes(0x5000, 0x26));
    // A reset is enough to take up the files. The 86 shows sound.rom, although sound86.rom is
    // there as well.
    machine_reset();
    EXPECT_EQ(bytes_at(0xCC000, 0x4000), Bytes(0x4000, 0x11));

    machine_config.model = {{"EPSON"}};
    machine_config.board26_jumpers = 0xD3;
    rig.install(Board::Board26);
    // The file is 5000h bytes long but only 4000h of it show: D7FFFh is the last address of the
    // ROM, and D8000h already lies outside.
    EXPECT_EQ(bytes_at(0xD7FFF, 1), Bytes{0x26});
    EXPECT_NE(bytes_at(0xD8000, 1), Bytes{0x26});
    EXPECT_EQ(cpu.epson_free_pages & 0x00FF, 0x0F);
    // Slots 4-7 have no ROM.
    machine_config.board26_jumpers = 0xD4;
    rig.install(Board::Board26);
    EXPECT_NE(bytes_at(0xC8000, 1), Bytes{0x26});
}

}  // namespace
}  // namespace mge::test
