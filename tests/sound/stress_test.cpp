// Every board under arbitrary port traffic: against a real audio thread, and from damaged saved records.
// These tests say most under the sanitizers.

#include <atomic>
#include <random>
#include <thread>

#include "machine/machine.h"
#include "platform/memory/audio.h"
#include "sound/allocations.h"
#include "sound/boards/board14.h"
#include "sound/boards/mpu98.h"
#include "sound/boards/opn_timers.h"
#include "sound/generators/adpcm.h"
#include "sound/generators/beeper.h"
#include "sound/generators/codec.h"
#include "sound/generators/pcm86.h"
#include "sound/sound_rig.h"
#include "storage/seek_sound.h"
#include "support/patches.h"

namespace mge::test {
namespace {

// Ten boards, so the twenty rounds of the first thread test meet each one twice: Board::Board14
// comes in rounds 1 and 11, at the second and then the third of the sample rates.
constexpr Board kAllBoards[] = {Board::None,         Board::Board14,      Board::Board26,  Board::Board86,
                                Board::Board26And86, Board::Board86Adpcm, Board::Board118, Board::Speak,
                                Board::Spark,        Board::Amd98};

// Sets every unit going, then writes and reads at random.
PortScript traffic(std::mt19937& random, int accesses) {
    constexpr Port kChips[] = {kOpn, kOpn, kOpnBank1, 0x088, 0x588, 0x58C, 0xD8, 0xD9};
    constexpr Port kPorts[] = {0x40,   0x73,   0x8C,   0x188, 0xA466, 0xA468, 0xA46A, 0xA46C,
                               0xA46C, 0xA46C, 0xA46C, 0xF40, 0xF45,  0xF46,  0xF47,  0xDC};
    PortScript script;
    // These opening writes come whatever the count, so a call with 0 accesses still sets the units
    // going; damage_each_word relies on that.
    script.extend().fm_tone(kOpn, 0).psg_tone(kOpn, 0).regs(kOpn, {{0x18, 0xDF}, {0x10, 0x01}});
    script.regs(kOpnBank1, {{1, 0xC0}, {0, 0xB0}}).out(0xA468, 0x80);
    script.out(0x07, {0xFF, 0xFF}).out(0x15, 1).out(0xF44, 9).out(0xF45, 0x45);
    for (int i = 0; i < accesses; ++i) {
        const Port chip = kChips[random() % std::size(kChips)];
        const Port port = kPorts[random() % std::size(kPorts)];
        // Even turns keep to registers 0 to 0x11 and odd ones range up to 0xBF, so the low
        // registers are hit far more often.
        script.regs(chip, {{random() % (i % 2 == 0 ? 0x12 : 0xC0), random() % 256}}).out(port, random());
        switch (random() % 16) {
            case 0:
                script.in(port).in(chip).in(chip + 2);
                break;
            case 1:
                script.regs(chip, {{0x28, random() % 256}}).out(0xF44, 8 + random() % 3);
                break;
            case 2:
                script.out(0x37, 6 + random() % 2).out(0x77, 0x70 + random() % 8);
                break;
            case 3:
                script.out(0xA460, random() % 4 != 0 ? 1 : 0);
                break;
            default:
                break;
        }
    }
    return script;
}

// Notes, bends and controllers in either mode, and now and then a reset.
PortScript midi_traffic(std::mt19937& random, int messages) {
    PortScript script;
    for (int i = 0; i < messages; ++i) {
        // Message 0 and each 200th after it get a reset and then 0x3F; messages 100, 300 and so on
        // get two resets. The stream thus changes mode every hundred messages.
        if (i % 100 == 0) {
            script.out(kMpuCommand, 0xFF).out(kMpuCommand, i % 200 == 0 ? 0x3F : 0xFF);
        }
        const u8 status = (i % 2 == 0 ? 0x90 : 0x80 + random() % 7 * 0x10) + random() % 16;
        // Both data bytes stay below 128, where MIDI keeps data apart from status bytes. Two are
        // sent even after 0xC0 and 0xD0, which take one, so the receiver also meets data with no
        // status of its own.
        script.out(kMpuCommand, 0xD0)
            .out(kMpuData, {status, low_byte(random() % 128), low_byte(random() % 128)});
    }
    return script;
}

bool all_loadable() {
    return is_loadable(beep_state) && is_loadable(adpcm_state) && is_loadable(pcm86_state) &&
           is_loadable(codec_state) && is_loadable(opn_timers) && is_loadable(fm_registers) &&
           is_loadable(music_gen_regs);
}

// Takes blocks as fast as it can, so that it does much of the rendering itself.
class AudioThread {
public:
    // Waits until it has heard something new.
    void await_sound(Rig& rig) const {
        // The wait has no limit, so the caller must leave something sounding: the tests write a
        // level to port 0x40 or send a note first. Any change of the count will do, as only the
        // audio thread raises it.
        const int before = loud_blocks_;
        while (loud_blocks_ == before) {
            rig.run_frames(1);
        }
    }

    [[nodiscard]] std::size_t allocations_made() const { return allocations_; }

private:
    void play(const std::stop_token& stop) {
        std::vector<s16> block;
        block.reserve(2 * 22050);
        // The count starts after the buffer is reserved, and clear() keeps its capacity, so what
        // is counted from here on comes from pulling blocks. The 44100 samples hold 22050 frames
        // in stereo.
        const std::size_t before = allocations_of_this_thread();
        while (!stop.stop_requested()) {
            block.clear();
            platform::memory::pull_audio_block(block);
            loud_blocks_ += std::ranges::any_of(block, [](s16 sample) { return sample != 0; }) ? 1 : 0;
            allocations_ = allocations_of_this_thread() - before;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }

    std::atomic<int> loud_blocks_ = 0;
    std::atomic<std::size_t> allocations_ = 0;
    // This member must stay last: the thread starts as it is initialised and uses both counters,
    // and on destruction it is stopped and joined before they go.
    std::jthread thread_{[this](const std::stop_token& stop) { play(stop); }};
};

TEST(SoundThreads, GuestsPlayWhileAnotherThreadRendersThroughResetsAndChangesOfRate) {
    SoundRig rig;
    rig.put_bass_drum(250, 8000);
    host_config.printer_sound = true;
    rig.install(Board::Board86);
    const AudioThread audio;
    std::mt19937 random(1);
    for (int round = 0; round < 20; ++round) {
        machine_config.sound_board = static_cast<u8>(kAllBoards[round % std::size(kAllBoards)]);
        machine_config.sample_rate = kAllRates[round % 3];
        // Every fourth round, from the first, resets without asking for this, although the board
        // and the rate in the configuration have changed.
        machine_sound_reinit_pending = round % 4 != 0;
        machine_reset();
        seeksnd_seek(0, 0, 0);
        traffic(random, 2000).run(rig);
        buzz_set_volume(round);
        // A level written to the printer port is held, so await_sound has something to hear even
        // with Board::None.
        PortScript().out(0x40, 0xFF).run(rig);
        audio.await_sound(rig);
    }
    rig.power_off();
    EXPECT_EQ(audio.allocations_made(), 0U);
}

TEST(SoundThreads, GuestsSendMidiWhileAnotherThreadRendersThroughResetsAndChangesOfRate) {
    SoundRig rig;
    put_sine_bank(rig.dir);
    rig.install(Board::None);
    const AudioThread audio;
    std::mt19937 random(4);
    for (int round = 0; round < 9; ++round) {
        machine_config.sample_rate = kAllRates[round % 3];
        machine_sound_reinit_pending = round % 4 != 0;
        machine_reset();
        midi_traffic(random, 2000).run(rig);
        CommStateBlock settings;
        EXPECT_TRUE(mpu_device->message(CommMessage::GetState, &settings));
        EXPECT_TRUE(mpu_device->message(CommMessage::SetState, &settings));
        mpu_reset_device();
        PortScript().out(kMpuCommand, 0xD0).out(kMpuData, {0x90, 0x45, 0x7F}).run(rig);
        audio.await_sound(rig);
    }
    rig.power_off();
    EXPECT_EQ(audio.allocations_made(), 0U);
}

TEST(SoundRecords, WhateverAGuestDoesCanBeLoadedAgain) {
    SoundRig rig;
    machine_config.adpcm_volume = machine_config.pcm_volume = 255;
    std::mt19937 random(2);
    for (const Board board : kAllBoards) {
        rig.install(board, kAllRates[random() % 3]);
        // No reset falls between the twenty bursts, so each starts from the state the last one
        // left, and the check sees what 6000 accesses build up.
        for (int i = 0; i < 20; ++i) {
            rig.hear(traffic(random, 300), 0.02);
            ASSERT_TRUE(all_loadable()) << static_cast<int>(board);
        }
    }
}

// Damages each word of a record's head in turn. What its check lets through must play on and stay sound.
template <typename Record>
void damage_each_word(Board board, Record& record, std::size_t head_size) {
    SoundRig rig;
    rig.install(board, 11025);
    std::mt19937 random(3);
    rig.hear(traffic(random, 0), 0.02);
    const auto intact = std::make_unique<Record>(record);
    int refused = 0;
    for (std::size_t offset = 0; offset < head_size; offset += 4) {
        // Zero, the largest and the smallest signed value, all ones (which is -1), and 0x20 in
        // each byte, a moderate value for fields of one byte.
        for (const u32 value : {0U, 0x7FFFFFFFU, 0x80000000U, 0xFFFFFFFFU, 0x20202020U}) {
            machine_reset();
            record = *intact;
            store_le<u32>(&bytes_of(record)[offset], value);
            if (!is_loadable(record)) {
                ++refused;
                continue;
            }
            adp_update_step(adpcm_state);
            p86_update_volume();
            machine_reset_sound();
            machine_bind_devices();
            // The damaged record first plays with no new writes, which could overwrite the damage;
            // only then does traffic reach it.
            rig.hear({}, 0.01);
            rig.hear(traffic(random, 100), 0.01);
            EXPECT_TRUE(is_loadable(record)) << offset << ": " << value;
        }
    }
    // Without this, a check that accepts everything could pass.
    EXPECT_GT(refused, 0);
}

// Where a size is an offsetof, the damage stops short of that member: the beeper's events and the
// ADPCM memory, for example, stay intact.
TEST(SoundRecords, ADamagedOneIsRefusedOrHarmless) {
    damage_each_word(Board::None, beep_state, offsetof(BeepState, events));
    damage_each_word(Board::Board14, music_gen_regs, sizeof(MusicGenRegs));
    damage_each_word(Board::Board26, opn_timers, sizeof(OpnTimerState));
    damage_each_word(Board::Spark, fm_registers, offsetof(FmRegisterFile, images));
    damage_each_word(Board::Speak, adpcm_state, offsetof(AdpcmState, memory));
    damage_each_word(Board::Board86, pcm86_state, offsetof(Pcm86State, ring));
    damage_each_word(Board::Board118, codec_state, offsetof(CodecState, regs));
}

}  // namespace
}  // namespace mge::test
