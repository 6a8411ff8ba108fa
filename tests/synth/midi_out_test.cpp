// MIDI on the whole machine: from a guest's port writes to what the host plays.

#include "sound/boards/mpu98.h"
#include "sound/sound_rig.h"
#include "synth/synth_rig.h"

namespace mge::test {
namespace {

PortScript uart(const Bytes& bytes) {
    return PortScript().out(kMpuCommand, 0x3F).in(kMpuData).out(kMpuData, bytes);
}

class MidiOut : public testing::Test, public SoundRig {
protected:
    MidiOut() { put_sine_bank(dir); }

    Recording hear_bytes(const Bytes& bytes) { return hear_after(PortScript().out(kMpuData, bytes)); }

    static CommStateBlock state() {
        CommStateBlock block;
        EXPECT_TRUE(mpu_device->message(CommMessage::GetState, &block));
        return block;
    }
    // The channels' slots, ahead of what belongs to the whole stream.
    static Bytes slots(const CommStateBlock& block) {
        return {block.payload.begin(), block.payload.begin() + 512};
    }
};

TEST_F(MidiOut, AGuestPlaysBendsAndEndsANoteAtEveryRate) {
    for (const u16 rate : kAllRates) {
        install(Board::Board86, rate);
        EXPECT_EQ(uart({0x90, 0x45, 0x7F}).run(*this), Bytes{0xFE});
        expect_tone(hear_bytes({}), Side::Both, 440);
        expect_tone(hear_bytes({0xE0, 0x00, 0x00}), Side::Both, 392);
        EXPECT_EQ(hear_bytes({0x80, 0x45, 0x00}).left.part(0.02, 1).peak(), 0);
    }
}

TEST_F(MidiOut, ATimingByteOf200DelaysATracksNoteByASecond) {
    machine_config.mpu_jumpers = 0x80;
    install(Board::None);
    const PortScript start =
        PortScript().out(kMpuCommand, 0xEC).out(kMpuData, 1).out(kMpuCommand, 0x0A).in(kMpuData).in(kMpuData);
    const Signal heard =
        hear(start, 1.5, PortScript().in(kMpuData).out(kMpuData, {200, 0x90, 0x45, 0x7F})).left;
    // The first request comes with the first tick.
    EXPECT_NEAR(1.5 - heard.duration(), 1.005, 0.001);
    EXPECT_NEAR(heard.part(1.1, 1.5).pitch(), 440, 0.2);
}

TEST_F(MidiOut, WithoutAToneBankThereIsNoBoard) {
    std::filesystem::remove(dir / "timidity.cfg");
    install(Board::None);
    EXPECT_EQ(uart({0x90, 0x45, 0x7F}).in(kMpuCommand).run(*this), (Bytes{0xFF, 0xFF}));
}

TEST_F(MidiOut, TheByteStreamIsCutIntoMessages) {
    const struct {
        Bytes bytes;
        std::vector<u32> results;
    } cases[] = {
        // A message in running status counts only the data bytes that came.
        {{0x90, 0x3C, 0xF8, 0x40, 0x3E, 0x40}, {0, 0, 1, 3, 0, 2}},
        {{0x90, 0x3C, 0x40, 0xD0, 0x10, 0x20, 0x30}, {0, 0, 3, 0, 2, 1, 1}},
        {{0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7, 0xF7}, {0, 0, 0, 0, 0, 6, 1}},
        {{0xF2, 1, 2, 0xF3, 1, 0xF6, 0xF1, 1, 0xF1, 0x7F, 1, 0xF7}, {0, 0, 3, 0, 2, 1, 0, 2, 0, 0, 0, 4}},
    };
    install(Board::None);
    mpu_open_device();
    const auto write = [](u8 byte) { return mpu_device->write(byte); };
    for (const auto& [bytes, expected] : cases) {
        std::vector<u32> results;
        std::ranges::transform(bytes, std::back_inserter(results), write);
        EXPECT_EQ(results, expected);
    }
    write(0xF0);
    std::ranges::for_each(Bytes(1022), write);
    EXPECT_EQ(write(0xF7), 1024U) << "the longest message that is kept";
    write(0xF0);
    std::ranges::for_each(Bytes(1023), write);
    EXPECT_EQ(write(0xF7), 1U) << "the message was too long, and is dropped";

    // Dropped to its end: under a running status of note on, its bytes would otherwise be notes.
    std::ranges::for_each(Bytes{0x90, 0x45, 0x00, 0xF0}, write);
    std::vector<u32> results;
    std::ranges::transform(Bytes(1100, 0x45), std::back_inserter(results), write);
    EXPECT_EQ(std::ranges::count(results, 0U), 1100);
    EXPECT_EQ(write(0xF7), 1U);
}

TEST_F(MidiOut, ChannelSettingsAreSavedAndReplayedButPanicSilences) {
    install(Board::None);
    uart({0xB1, 123, 0, 32, 5, 10, 0, 74, 9, 2, 77, 0xE1, 0, 0, 0xC1, 3, 0, 0xD1, 4, 0xC2, 1}).run(*this);
    CommStateBlock saved = state();
    constexpr u8 no = 0xFF;
    EXPECT_EQ(saved.total_size(), 582U);
    // All notes off ends the notes and leaves the controllers as they were.
    EXPECT_EQ(
        Bytes(&saved.payload[32], &saved.payload[56]),
        (Bytes{0, 4, 0, 0, 77, 5, no, no, no, 0, no, no, no, no, no, no, no, no, no, no, no, no, 9, no}));

    install(Board::None, 22050);
    uart({}).run(*this);
    for (CommStateBlock bad : {CommStateBlock{{'M', 'I', 'D', 'X'}, saved.payload},
                               {saved.tag, Bytes(511)},
                               {saved.tag, Bytes(565)},
                               {saved.tag, Bytes(567)}}) {
        EXPECT_FALSE(mpu_device->message(CommMessage::SetState, &bad));
    }
    EXPECT_EQ(slots(state()), Bytes(512, no));
    // A file from before the stream's own state was kept holds the slots alone.
    CommStateBlock slots_alone{saved.tag, slots(saved)};
    EXPECT_TRUE(mpu_device->message(CommMessage::SetState, &slots_alone));
    EXPECT_TRUE(mpu_device->message(CommMessage::SetState, &saved));
    expect_tone(hear_bytes({0x91, 0x45, 0x7F, 0x92, 0x45, 0x7F}), Side::Left, 392);

    mpu_reset_device();
    EXPECT_EQ(hear_bytes({}).left.peak(), 0);
    EXPECT_EQ(slots(state()), slots(saved));
}

// A guest that widens the bend range once, at its start, bends as far after the machine is resumed.
TEST_F(MidiOut, TheBendRangeIsSavedWithTheBend) {
    install(Board::None);
    uart({0xB0, 101, 0, 100, 0, 6, 12, 0xE0, 0, 0, 0xB1, 101, 0, 100, 0, 6, 7}).run(*this);
    CommStateBlock saved = state();
    install(Board::None);
    uart({}).run(*this);
    ASSERT_TRUE(mpu_device->message(CommMessage::SetState, &saved));
    expect_tone(hear_bytes({0x90, 0x45, 0x7F}), Side::Both, 220);
    EXPECT_EQ(slots(state()), slots(saved));
}

// Resetting the controllers is noted as it is heard, so that a resumed machine does not bring back a fade,
// a bend or a held pedal that the guest had already reset.
TEST_F(MidiOut, ResetControllersIsNotedForTheResume) {
    install(Board::None);
    uart({0xB0, 11, 0, 64, 127, 0xE0, 0, 0, 0xB0, 121, 0}).run(*this);
    CommStateBlock saved = state();
    install(Board::None);
    uart({}).run(*this);
    ASSERT_TRUE(mpu_device->message(CommMessage::SetState, &saved));
    expect_tone(hear_bytes({0x90, 0x45, 0x7F}), Side::Both, 440);
    EXPECT_EQ(hear_bytes({0x80, 0x45, 0x00}).left.part(0.02, 1).peak(), 0);
}

// Many songs set a track's volume and then reset its controllers, in that order, at their start: the volume
// stands, and a resumed machine plays the track as loud as it did before.
TEST_F(MidiOut, AVolumeOutlivesResetControllersAndTheResume) {
    install(Board::None);
    uart({0xB0, 7, 30, 121, 0}).run(*this);
    const double before = hear_bytes({0x90, 0x45, 0x7F}).left.peak();
    hear_bytes({0xB0, 120, 0});
    CommStateBlock saved = state();
    install(Board::None);
    uart({0xB0, 7, 90}).run(*this);
    const double full = hear_bytes({0x90, 0x45, 0x7F}).left.peak();
    hear_bytes({0xB0, 120, 0});
    ASSERT_TRUE(mpu_device->message(CommMessage::SetState, &saved));
    const double after = hear_bytes({0x90, 0x45, 0x7F}).left.peak();
    EXPECT_NEAR(before / full, 30.0 / 90, 0.01);
    EXPECT_NEAR(after / before, 1, 0.01);
}

// A status byte ends a message that is not yet complete, as it does on any MIDI receiver: what a player sends
// after it, when it was stopped in the middle of a message, is heard, and the broken message plays nothing.
TEST_F(MidiOut, AStatusByteCutsShortTheMessageBeforeIt) {
    const struct {
        const char* what;
        Bytes broken;
        Bytes then;
        double pitch;  // 0: silence
    } cases[] = {
        {"a note on, then all notes off", {0x90, 0x45, 0x7F, 0x91, 0x3C}, {0xB0, 123, 0}, 0},
        {"a note off, then a note", {0x80, 0x45}, {0x90, 0x45, 0x7F}, 440},
        {"a bend, then a note", {0xE0, 0x00}, {0x90, 0x45, 0x7F}, 440},
        {"an exclusive message, then a note", {0xF0, 0x41, 0x10}, {0x90, 0x45, 0x7F}, 440},
        {"a song position, then a note", {0xF2, 0x01}, {0x90, 0x45, 0x7F}, 440},
    };
    for (const auto& [what, broken, then, pitch] : cases) {
        SCOPED_TRACE(what);
        install(Board::None);
        uart(broken).run(*this);
        const Recording heard = hear_bytes(then);
        if (pitch == 0) {
            EXPECT_EQ(heard.left.part(0.05, 0.4).peak(), 0);
        } else {
            expect_tone(heard, Side::Both, pitch);
        }
        // The running status is that of the message that came last.
        EXPECT_EQ(hear_bytes({0x45, 0x00}).left.part(0.05, 0.4).peak(), 0);
    }
}

// A player resets the synthesizer at the start of every song: what the last song left is not brought back on
// a resume into the next one.
TEST_F(MidiOut, AResetMessageForgetsTheNotedSettings) {
    const Bytes gm_on{0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
    const Bytes gs_reset{0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7};
    for (const Bytes& reset : {gm_on, gs_reset}) {
        install(Board::None);
        uart({0xB0, 11, 0, 0xE0, 0, 0, 0xC0, 1}).run(*this);
        PortScript().out(kMpuData, reset).run(*this);
        CommStateBlock saved = state();
        EXPECT_EQ(slots(saved), Bytes(512, 0xFF));
        install(Board::None);
        uart({}).run(*this);
        ASSERT_TRUE(mpu_device->message(CommMessage::SetState, &saved));
        expect_tone(hear_bytes({0x90, 0x45, 0x7F}), Side::Both, 440);
    }
}

// ---- With a real set of patches, configured as for a first run ----

int instrument_count(const ToneBank& bank) {
    const auto loaded = [](const Gf1InstrumentPtr& instrument) { return instrument != nullptr; };
    return std::ranges::count_if(bank.tones.instruments, loaded) +
           std::ranges::count_if(bank.drums.instruments, loaded);
}

TEST(Freepats, AGuestsPianoA4IsHeardAt440Hz) {
    SoundRig rig;
    ASSERT_TRUE(put_freepats_bank(rig.dir));
    rig.install(Board::Board86);
    const Signal heard = rig.hear_after(uart({0x90, 0x45, 0x7F})).left;
    const double level = heard.level_at(440);
    EXPECT_GT(level, 500);
    for (const double other : {220.0, 415.3, 436.0, 444.0, 466.2, 880.0}) {
        EXPECT_LT(heard.level_at(other), level) << other;
    }
}

TEST(Freepats, EveryProgramPlaysItsExtremeNotesAndEveryDrumKeepsItsPitch) {
    SynthRig rig;
    // Without the script's tuning, some drums are stretched beyond what a position can count.
    rig.load_config(std::string("source ") + kFreepats);
    EXPECT_EQ(instrument_count(*rig.bank), 128);

    ASSERT_TRUE(put_freepats_bank(rig.dir));
    for (const u32 rate : {11025, 22050, 44100}) {
        rig.load(rate);
        EXPECT_EQ(instrument_count(*rig.bank), 128);
        for (u8 number = 0; number < 128; ++number) {
            SCOPED_TRACE(int{number});
            midisynth_reset(*rig.synth);
            rig.send({{0xC0, number, 0}, {0x90, 0, 127}, {0x90, 125, 127}, {0x90, 127, 127}});
            EXPECT_EQ(rig.render(rate).left.peak() > 100, rig.bank->tones.instruments[number] != nullptr);
            rig.send({{0xB0, 123, 0}});
            rig.render(rate / 4);
            if (const Gf1InstrumentPtr& drum = rig.bank->drums.instruments[number]) {
                EXPECT_NEAR(1.0 * drum->fixed_frequency / drum->samples[0].root_frequency, 1, 0.03);
                rig.send({{0xB0, 120, 0}, {0x99, number, 127}});
                EXPECT_GT(rig.render(rate).left.part(0.002, 1).peak(), 100);
            }
        }
    }
}

}  // namespace
}  // namespace mge::test
