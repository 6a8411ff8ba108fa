// "timidity.cfg" and the patches that it names.

#include <random>

#include "support/wav.h"
#include "synth/synth_rig.h"

namespace mge::test {
namespace {

using testing::ElementsAre;

// An entry without a name gives "-", so a list of names shows the gaps as well.
std::string name_of(const ToneEntry& entry) {
    return std::string(entry.name != nullptr ? entry.name->view() : "-");
}

TEST(ToneBank, OptionsOfAProgramLine) {
    constexpr std::nullopt_t none = std::nullopt;
    // An empty optional means that the line gives no usable value: a bad or empty one is passed
    // over, so "pan=left pan=x" stays at 0. Numbers out of range are cut to the limits for amp and
    // pan but dropped for note. 4294967297 is 2^32 + 1, which would become 1 if it were cut to 32
    // bits before being bounded to 400. In the last case "5", "new" and the thirteen letters make
    // fifteen words, so amp=1 is the sixteenth and still counts, while amp=2 is beyond what is
    // read.
    const struct {
        const char* options;
        std::optional<s32> amp;
        std::optional<u8> pan, note;
        u8 flags;
    } cases[] = {
        {"amp=120 PAN=-50 note=+12th", 120, 32, 12, 0},
        {"amp=-5 pan=150 note=200", 0, 127, none, 0},
        {"amp=4294967297 pan=Center", 400, 64, none, 0},
        {"pan=left pan=x amp= amp tune=3", none, 0, none, 0},
        {"pan=right#amp=3", none, 127, none, 0},
        {"keep=env strip=ENV strip=tail", none, none, none, kToneStripEnvelope | kToneStripTail},
        {"strip=env keep=env strip=loop", none, none, none, kToneKeepEnvelope | kToneStripLoop},
        {"strip=loop keep=loop", none, none, none, 0},
        {"a b c d e f g h i j k l m amp=1 amp=2", 1, none, none, 0},
    };
    SynthRig rig;
    for (const auto& [options, amp, pan, note, flags] : cases) {
        // The first line for program 5 sets every option, so an expected empty value also proves
        // that a later line replaces the whole entry instead of adding to it.
        rig.load_config(std::string("bank 0\n5 old amp=7 pan=9 note=9 strip=tail\n5 new ") + options);
        const ToneEntry& entry = rig.bank->tones.entries[5];
        EXPECT_EQ(std::tie(entry.amp, entry.pan, entry.note, entry.flags), std::tie(amp, pan, note, flags))
            << options;
    }
}

TEST(ToneBank, OnlyBank0AndDrumSet0AreKeptAndEachFileChoosesItsOwn) {
    SynthRig rig;
    // This must come before load_config, while there is no configuration to read.
    EXPECT_EQ(tonebank_create(44100), nullptr);
    // "1 early" is dropped although the sourcing file has already chosen bank 0: a file starts
    // with no bank of its own. Its "drumset 0" does not reach back either, so entry 2 of the outer
    // file still lands in the bank.
    rig.dir.put("inner.cfg", "1 early\ndrumset 0\n35 kick\n");
    // The missing file does not keep inner.cfg from being read. "bank 128" is no valid choice and
    // leaves bank 0 chosen, which is why "3 kept" counts, while bank 1 is valid and what follows
    // it is dropped.
    rig.load_config(
        "0 early\nBANK 0\nsource missing.cfg inner.cfg\n2 \"two # words\"# note\ndefault x\n"
        "bank 128\n3 kept\n128 beyond\nbank 1\n4 other\ndrumset 1\n36 other\n");
    std::vector<std::string> names;
    std::ranges::transform(std::span(rig.bank->tones.entries).first(5), std::back_inserter(names), name_of);
    EXPECT_THAT(names, ElementsAre("-", "-", "two # words", "kept", "-"));
    const ToneEntry& kick = rig.bank->drums.entries[35];
    EXPECT_EQ(name_of(kick), "kick");
    // A drum whose line has no options gets its own key as its note, and loses loop and envelope.
    EXPECT_EQ(kick.note, 35);
    EXPECT_EQ(kick.flags, kToneStripLoop | kToneStripEnvelope);
    EXPECT_EQ(name_of(rig.bank->drums.entries[36]), "-");
}

TEST(ToneBank, TheFolderNamedLastIsSearchedFirstInBothPrograms) {
    SynthRig rig;
    u16 rate = 0;
    for (const char* name : {"a.pat", "b.pat", "c.pat", "one/b.pat", "one/c.pat", "表/c.pat", "far/d.pat"}) {
        // The rate serves as a label: a.pat has 1, one/b.pat 4, 表/c.pat 6 and far/d.pat 7, so the
        // rate of a loaded sample tells which file was found.
        rig.dir.put(name, patch_file({{.data = {0, 0}, .rate = ++rate}}));
    }
    // In Shift-JIS the second byte of 表 is 0x5C, the same as a backslash, so a path split byte by
    // byte would break there. Naming the first folder again in capitals does not move it ahead of
    // 表: c.pat is still found with rate 6, not 5. "b.wav" finds b.pat.
    rig.load_config("dir ${BaseDir}\\one \"" + internal_path(rig.dir / "表") + "\"\ndir ${basedir}\\ONE\n" +
                    "bank 0\n0 a\n1 b.wav\n2 c.pat\n3 " + internal_path(rig.dir / "far/d"));
    for (const auto& [program, found] : {std::pair{0, 1}, {1, 4}, {2, 6}, {3, 7}}) {
        ASSERT_NE(rig.bank->tones.instruments[program], nullptr) << program;
        EXPECT_EQ(rig.bank->tones.instruments[program]->samples[0].sample_rate, found);
    }
}

// Without a "dir" line a patch is named by its path, which is longer than its own name.
TEST(ToneBank, APatchNamedByALongPathIsFound) {
    SynthRig rig;
    const std::string folder = "patches_for_the_synthesizer/freepats_as_installed/Tone_000";
    rig.dir.put(folder + "/000_Acoustic_Grand_Piano.pat", patch_file({{.data = {0, 0}, .rate = 7}}));
    const std::string absolute = internal_path(rig.dir / folder / "000_Acoustic_Grand_Piano");
    // Program 0 has a relative path without the extension, program 1 an absolute one with it.
    rig.load_config("bank 0\n0 " + folder + "/000_Acoustic_Grand_Piano\n1 \"" + absolute + ".pat\"\n");
    for (const int program : {0, 1}) {
        ASSERT_NE(rig.bank->tones.instruments[program], nullptr) << program;
        EXPECT_EQ(rig.bank->tones.instruments[program]->samples[0].sample_rate, 7);
    }
}

TEST(ToneBank, SourcingEndsWhateverTheFilesDo) {
    SynthRig rig;
    const auto source_line = [](const std::string& name, int times) {
        std::string line = "source";
        while (times-- != 0) {
            line += " " + name;
        }
        return line + "\n";
    };
    // File n sources file n + 1 and names tone n. With fifteen names on each line, following them
    // all down to file 15 would take 15^15 reads, so a limit on depth alone would not end the test
    // in any useful time.
    for (const int times : {1, 15}) {
        for (int depth = 1; depth < 20; ++depth) {
            rig.dir.put(std::to_string(depth), source_line(std::to_string(depth + 1), times) + "bank 0\n" +
                                                   std::to_string(depth) + " x");
        }
        // The configuration sources itself first, and what follows must still be obeyed: the chain
        // from file 1 reaches 15 but not 16, and "0 last" is read after it.
        rig.load_config(source_line("timidity.cfg", 15) + "source 1\nbank 0\n0 last");
        EXPECT_EQ(name_of(rig.bank->tones.entries[0]), "last");
        EXPECT_EQ(name_of(rig.bank->tones.entries[15]), "x");
        EXPECT_EQ(name_of(rig.bank->tones.entries[16]), "-");
    }
}

TEST(Patch, EveryFormatBecomesSigned16BitRunningForwards) {
    // An 8-bit value fills both bytes, so 0x7F becomes 0x7F7F and 0x80 becomes 0x8080, which is
    // -0x7F80. Unsigned data then has its top bit flipped: 0x7F7F turns into 0xFF7F, or -0x0081.
    // 16-bit data is little-endian. One zero always follows the last value, also after reversing.
    const struct {
        u8 modes;
        std::vector<s16> values;
    } cases[] = {
        {0, {0, 0x7F7F, -0x7F80, 0x0101, 0}},
        {kModeUnsigned, {-0x8000, -0x0081, 0x0080, -0x7EFF, 0}},
        {kMode16Bit, {0x7F00, 0x0180, 0}},
        {kMode16Bit | kModeUnsigned | kModeReverse, {-0x7E80, -0x0100, 0}},
    };
    SynthRig rig;
    for (const auto& [modes, values] : cases) {
        EXPECT_EQ(
            rig.load_patch(patch_file({{.data = {0x00, 0x7F, 0x80, 0x01}, .modes = modes}}))->samples[0].data,
            values);
    }
}

TEST(Patch, LoopPointsAreBoundedMirroredAndCutTo) {
    // Loop points come in bytes and are expected in samples. The low half of 0x35 adds 5/16 to the
    // start and the high half 3/16 to the end, so bytes 100 and 160 of 16-bit data give 50.3125
    // and 80.1875. Reversing 200 samples swaps and mirrors them: 200 - 160.1875 = 39.8125. In the
    // last case 0x100000 * 4096 is 2^32, which would wrap to 0 if it were scaled before being
    // bounded.
    const struct {
        u8 modes;
        u32 start, end;
        const char* options;
        std::array<double, 3> start_end_length;
    } cases[] = {
        {kMode16Bit, 100, 160, "", {50.3125, 80.1875, 100}},
        {kMode16Bit, 100, 160, "strip=tail", {50.3125, 80.1875, 80.1875}},
        {kModeReverse, 100, 160, "", {39.8125, 99.6875, 200}},
        {0, 0x80000, 0x100000, "", {200, 200, 200}},
    };
    SynthRig rig;
    for (const auto& [modes, start, end, options, expected] : cases) {
        const Bytes patch = patch_file(
            {{.data = Bytes(200), .modes = modes, .loop_start = start, .loop_end = end, .fractions = 0x35}});
        const Gf1Sample& sample = rig.load_patch(patch, options)->samples[0];
        // Positions have 12 fractional bits, which hold sixteenths exactly, so the doubles can be
        // compared for equality.
        EXPECT_EQ((std::array{sample.loop_start / 4096.0, sample.loop_end / 4096.0, sample.length / 4096.0}),
                  expected);
    }
}

TEST(Patch, AnEnvelopeIsKeptOnlyWhereItServes) {
    // Bit 0x40 of the result tells whether the envelope stayed. A last offset of 99 keeps it and
    // 100 loses it, unless keep=env asks for it, as with 200.
    const struct {
        u8 modes, rates, last_offset;
        const char* options;
        u8 result;
    } cases[] = {
        {0x44, 1, 99, "", 0x64},          {0x44, 1, 100, "", 0x24},         {0x44, 0x3F, 0, "", 0x24},
        {0x60, 1, 0, "", 0x00},           {0x60, 1, 200, "keep=env", 0x60}, {0x4C, 1, 0, "strip=env", 0x2C},
        {0x5C, 1, 0, "strip=loop", 0x00}, {0x50, 1, 0, "", 0x04},
    };
    SynthRig rig;
    for (const auto& [modes, rates, last_offset, options, result] : cases) {
        PatchSample sample{
            .data = Bytes(8), .modes = modes, .envelope_offsets = {0, 0, 0, 0, 0, last_offset}};
        sample.envelope_rates.fill(rates);
        EXPECT_EQ(rig.load_patch(patch_file({sample}), options)->samples[0].modes, result)
            << int{modes} << options;
    }
    // Only when every stage is at the fastest rate is it a placeholder: an instant attack is none.
    const PatchSample attack{.data = Bytes(8), .modes = 0x44, .envelope_rates = {0x3F, 0x3F, 1, 1, 1, 1}};
    EXPECT_EQ(rig.load_patch(patch_file({attack}))->samples[0].modes, 0x64);
}

TEST(Patch, TheAmplitudeIsGivenOrNormalises) {
    SynthRig rig;
    // Without "amp" the amplitude is 128 * 32768 / peak, at most 512: a peak of 16384 gives 256,
    // but 4096 would give 1024 and is held back. With "amp" the peak does not matter: 128 * 50 /
    // 100 = 64. The magnitude of -32768 does not fit an s16.
    for (const auto& [peak, options, amplitude] : {std::tuple<s16, const char*, s32>{-32768, "", 128},
                                                   {16384, "", 256},
                                                   {4096, "", 512},
                                                   {4096, "amp=50", 64}}) {
        EXPECT_EQ(
            rig.load_patch(patch_file({{pcm16_bytes(std::array{peak})}}), options)->samples[0].amplitude,
            amplitude);
    }
}

TEST(Patch, AFixedNoteIsTunedAtLoadWhereItCanBeAndSoundsTheSameEitherWay) {
    const struct {
        const char* options;
        bool pretuned;
        double hz;
    } cases[] = {
        {"note=69 strip=loop", true, 440},   {"note=84 strip=loop", true, 1046.5},
        {"note=50 strip=loop", true, 146.8}, {"note=21 strip=loop", false, 27.5},  // would be too long
        {"note=84", false, 1046.5},
    };
    SynthRig rig;
    for (const auto& [options, pretuned, hz] : cases) {
        SCOPED_TRACE(options);
        // A sample rate of 0 marks a sample that was already resampled to its note at load.
        EXPECT_EQ(rig.load_patch(patch_file({sine_sample()}), options)->samples[0].sample_rate == 0,
                  pretuned);
        // Key 10 is far from all the notes given, so the pitch heard can come only from the
        // option.
        rig.send({{0x90, 10, 127}});
        const Signal heard = rig.render(4 * 44100).left;
        // At note 84 the tuned sample lasts just 440 / 1046.5 = 0.42 seconds, so the pitch is
        // taken early in the sound.
        EXPECT_NEAR(heard.part(0.05, 0.4).pitch(), hz, hz / 500);
        EXPECT_NEAR(heard.peak(), 11300, 200);
        if (pretuned) {
            EXPECT_NEAR(heard.duration(), 440 / hz, 0.005);
        }
    }
}

TEST(Patch, AnUnsoundOneIsRefused) {
    const PatchSample good{.data = Bytes(8)};
    // Changes a single byte of a patch that is otherwise good, so a refusal is due to that byte.
    const auto with_byte = [&](std::size_t offset, u8 value) {
        Bytes patch = patch_file({good});
        patch[offset] = value;
        return patch;
    };
    SynthRig rig;
    EXPECT_NE(rig.load_patch(with_byte(9, '0')), nullptr);
    // This is the longest that is accepted. One sample more, as in the list below, is 2^19, and
    // with 12 fractional bits its length would be 2^31, too much for a signed 32-bit number.
    EXPECT_NE(rig.load_patch(patch_file({{.data = Bytes(524287), .modes = 0}})), nullptr);
    int index = 0;
    for (const Bytes& patch :
         {Bytes(100), with_byte(9, '2'), with_byte(21, '!'), with_byte(82, 2), with_byte(151, 2),
          with_byte(198, 0), with_byte(198, 2), with_byte(239 + 8, 10), with_byte(239 + 11, 0xFF),
          patch_file({good, {}}), patch_file({{.data = Bytes(8), .rate = 0}}),
          patch_file({{.data = Bytes(8), .root_frequency = 0}}),
          patch_file({{.data = Bytes(524288), .modes = 0}})}) {
        EXPECT_EQ(rig.load_patch(patch), nullptr) << index;
        ++index;
    }
}

// Says most under the sanitizers.
TEST(Patch, WhateverIsAcceptedPlaysAndCanBeSilenced) {
    constexpr const char* kOptions[] = {"", "keep=env amp=400", "note=0", "note=127 strip=tail",
                                        "strip=tail"};
    // The fixed seed makes each run try the same 500 patches.
    std::mt19937 random(1);
    // The random shift makes small sizes as likely as huge ones; unshifted, nearly all would be
    // huge.
    const auto any_size = [&] { return static_cast<u32>(random()) >> random() % 32; };
    SynthRig rig;
    int accepted = 0;
    for (int i = 0; i < 500; ++i) {
        PatchSample sample{.data = Bytes(1 + random() % 40, 0x70),
                           .modes = low_byte(random()),
                           .loop_start = any_size() % 50,
                           .loop_end = any_size(),
                           .fractions = low_byte(random()),
                           .rate = static_cast<u16>(any_size()),
                           .root_frequency = any_size()};
        // std::generate takes its generator by value. Without std::ref a copy would advance, and
        // the offsets would repeat the numbers of the rates.
        std::ranges::generate(sample.envelope_rates, std::ref(random));
        std::ranges::generate(sample.envelope_offsets, std::ref(random));
        accepted += rig.load_patch(patch_file({sample}), kOptions[i % 5]) != nullptr ? 1 : 0;
        rig.send({{0xB0, 6, 24}, {0x90, 0, 127}, {0x90, 60, 127}, {0x90, 127, 127}});
        // The notes are first bent to the top, then released by "all notes off", and at last cut
        // by "all sound off", after which nothing may be left to render.
        for (const std::array<u8, 3> message :
             {std::array<u8, 3>{0xE0, 127, 127}, {0xB0, 123, 0}, {0xB0, 120, 0}}) {
            rig.render(300);
            rig.send({message});
        }
        rig.render(20);
        EXPECT_TRUE(midisynth_render(*rig.synth, 1).empty());
    }
    // Keeps the test from passing with hardly any patch loaded.
    EXPECT_GT(accepted, 300);
}

}  // namespace
}  // namespace mge::test
