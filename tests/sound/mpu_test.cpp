// The MIDI interface through its ports, with a back end that only listens.

#include <random>

#include "devices/pic.h"
#include "sound/boards/mpu98.h"
#include "sound/sound_rig.h"

namespace mge::test {
namespace {

// Plays the guest's part against the emulated MIDI interface: commands and data go in through the
// ports, and the results are checked on two sides, the answers queued for the guest and the bytes
// passed to a recording back end. The fixture sets up a machine with a new back end, and its
// helpers tick the sequencer by hand, while some tests let emulated time run instead. Reading
// answers or recorded bytes also removes them, so the order of the checks matters: what one leaves
// unread turns up in a later one.
struct Listener : CommDevice {
    Listener() : CommDevice(CommKind::MidiOut) {}

    // Hands out input, input - 1 and so on down to 1, then nothing, so that a byte's value tells
    // its place in the stream.
    std::optional<u8> read() override { return input != 0 ? std::optional<u8>(input--) : std::nullopt; }
    u32 write(u8 byte) override {
        heard.push_back(byte);
        return byte;
    }
    bool message(CommMessage /*message*/, CommStateBlock* /*block*/) override { return ++resets != 0; }

    Bytes heard;
    int resets = 0;
    int input = 0;  // counts down as it is read
};

class Mpu : public testing::Test, public SoundRig {
protected:
    Mpu() { restart(); }

    void restart() {
        install(Board::None);
        start_code(Bytes{0xF4});
        auto device = std::make_unique<Listener>();
        // Taken before ownership moves to mpu_device. A further restart replaces the device, so a
        // pointer kept from before it must not be used.
        listener = device.get();
        mpu_device = std::move(device);
    }

    static Bytes drain() {
        Bytes bytes;
        // Bit 7 of the status is set when nothing waits for the guest.
        while (!(ioport_read8(kMpuCommand) & 0x80)) {
            bytes.push_back(ioport_read8(kMpuData));
        }
        return bytes;
    }

    static void data(const Bytes& bytes) {
        for (const u8 byte : bytes) {
            ioport_write8(kMpuData, byte);
        }
    }

    // Returns what the board answered.
    static Bytes command(u8 code, const Bytes& parameters = {}) {
        ioport_write8(kMpuCommand, code);
        // Read before the parameters go out, so the result holds only the reply to the code
        // itself. Whatever the parameters bring about stays queued for the next drain.
        Bytes answer = drain();
        data(parameters);
        return answer;
    }

    // Returns what the board then has for the guest.
    static Bytes ticks(int count) {
        // Calls the clock handler directly, so sequencer ticks are counted exactly without running
        // the machine. Answers are collected after the last tick, not tick by tick.
        while (count-- != 0) {
            mpu_on_clock(scheduler.item(EventId::MidiTick));
        }
        return drain();
    }

    static bool interrupting(unsigned irq = 6) {
        return ((irq < 8 ? pic.master : pic.slave).irr & pic_bit(irq)) != 0;
    }
    Bytes sent() { return std::exchange(listener->heard, {}); }

    Listener* listener = nullptr;
};

TEST_F(Mpu, TheJumpersChoosePortsAndInterrupt) {
    // The high digit of the jumpers moves the port in steps of 0x400 from 0xC0D0, so 8 gives
    // 0xE0D0; the low digit picks the interrupt: 0, 1, 2 and 3 give 3, 5, 6 and 12.
    for (const auto& [jumpers, port, irq] :
         {std::tuple{0x82, 0xE0D0, 6}, {0x00, 0xC0D0, 3}, {0x11, 0xC4D0, 5}, {0xF3, 0xFCD0, 12}}) {
        machine_config.mpu_jumpers = jumpers;
        restart();
        ioport_write8(port + 2, 0xAC);
        EXPECT_EQ(ioport_read8(port), 0xFE);
        // The request stays up while a second byte is queued and falls with the last one. Reading
        // the empty queue then repeats that byte.
        EXPECT_TRUE(interrupting(irq));
        EXPECT_EQ(ioport_read8(port), 0x01);
        EXPECT_FALSE(interrupting(irq));
        EXPECT_EQ(ioport_read8(port), 0x01);
    }
}

TEST_F(Mpu, UartModePassesBytesAndIsBusyForAsLongAsTheyTake) {
    const auto busy_microseconds = [] {
        return 1e6 * sched_time_left(EventId::MidiWait) / machine_settings.real_clock;
    };
    EXPECT_EQ(ioport_read8(kMpuCommand), 0x80);
    ioport_write8(kMpuCommand, 0x3F);
    EXPECT_EQ(ioport_read8(kMpuCommand), 0x40);
    EXPECT_NEAR(busy_microseconds(), 100, 3);
    EXPECT_EQ(drain(), Bytes{0xFE});
    EXPECT_EQ(listener->resets, 1);
    run_frames(1);
    data({0});
    EXPECT_EQ(ioport_read8(kMpuCommand), 0x80);
    data({3, 9});
    EXPECT_EQ(ioport_read8(kMpuCommand), 0xC0);
    // Three bytes at 320 microseconds each, ten bits at MIDI's 31250 baud. The first counts too,
    // though the board did not yet show busy after it.
    EXPECT_NEAR(busy_microseconds(), 960, 5);
    EXPECT_EQ(sent(), (Bytes{0, 3, 9}));

    // In UART mode this command gets no answer. 0xFF leaves the mode, acknowledged without an
    // interrupt, and commands are answered again.
    EXPECT_EQ(command(0xAC), Bytes{});
    ioport_write8(kMpuCommand, 0xFF);
    EXPECT_FALSE(interrupting());
    EXPECT_EQ(drain(), Bytes{0xFE});
    EXPECT_EQ(command(0xAD), (Bytes{0xFE, 0}));
}

// A driver that takes the board over in UART mode hears nothing more of the one that played before it.
TEST_F(Mpu, UartModeStopsTheBoardsOwnSequencerAndClock) {
    command(0xEC, {0x01});
    command(0x95);
    command(0x0A);
    EXPECT_EQ(ticks(1), Bytes{0xF0});
    data({5, 0x90, 0x3C, 0x40});
    command(0x3F);
    run_seconds(2);
    EXPECT_EQ(drain(), Bytes{});
    EXPECT_EQ(sent(), Bytes{});
    // The leading 0x05 now passes through as data, where the sequencer would have taken it as a
    // timing.
    data({0x05, 0x3E, 0x40});
    EXPECT_EQ(sent(), (Bytes{0x05, 0x3E, 0x40}));
}

TEST_F(Mpu, InputIsQueuedAsFarAsThereIsRoom) {
    listener->input = 200;
    run_frames(1);
    EXPECT_TRUE(interrupting());
    ioport_write8(kMpuCommand, 0xAC);
    // The queue holds 128 bytes and is already full, so the command's answer finds no room. The
    // other 72 input bytes wait in the device until there is space.
    const Bytes first = drain();
    EXPECT_EQ(first.size(), 128U);
    EXPECT_EQ(first.back(), 73);
    run_frames(1);
    EXPECT_EQ(drain().size(), 72U);
}

TEST_F(Mpu, TheClockToTheHostFollowsTempoTimebaseAndRate) {
    const struct {
        std::vector<Bytes> commands;
        u8 tempo;
        int clocks_in_3_seconds;
    } cases[] = {
        {{}, 100, 10},
        {{{0xE7, 0}}, 100, 9},
        {{{0xE7, 23}}, 100, 104},
        {{{0xE1, 128}, {0xC2}}, 200, 8},
        {{{0xE1, 128}, {0xE0, 50}, {0xC8}}, 50, 8},
        {{{0xE0, 200}, {0xE1, 128}}, 250, 40},
        {{{0xE1, 1}, {0xE7, 4}}, 5, 30},
        {{{0xE1, 1}, {0x93}, {0xB1}}, 100, 2},
    };
    // By default 100 beats of 120 ticks a minute make 600 ticks in 3 seconds, and a clock every 60
    // ticks makes 10. The 0xE7 value counts quarter ticks, with 0 as 256: 600 / 64 gives 9. The
    // 0xE1 value scales the tempo by 64ths; 200 doubled reads back as 250 but still clocks at 400,
    // hence 40.
    for (const auto& [commands, tempo, clocks] : cases) {
        command(0xFF);
        for (const Bytes& bytes : commands) {
            command(bytes[0], {bytes.begin() + 1, bytes.end()});
        }
        EXPECT_EQ(command(0xAF), (Bytes{0xFE, tempo}));
        command(0x95);
        // The extra millisecond lets in a clock that falls exactly on the third second.
        run_seconds(3.001);
        EXPECT_EQ(drain(), Bytes(clocks, 0xFD));
        command(0x94);
        EXPECT_FALSE(sched_is_armed(EventId::MidiTick));
    }
}

TEST_F(Mpu, TracksArePlayedInTimeAndLateAnswersAreMadeUpFor) {
    command(0xEC, {0x82});
    command(0x0A);
    EXPECT_EQ(ticks(1), Bytes{0xF1});
    data({0, 0x90, 0x3C, 0x40});
    EXPECT_EQ(sent(), (Bytes{0x90, 0x3C, 0x40}));
    EXPECT_TRUE(interrupting());
    EXPECT_EQ(drain(), Bytes{0xF1});
    data({10, 0x3E, 0x40});
    EXPECT_EQ(drain(), Bytes{0xF7});
    data({0xF8});
    EXPECT_EQ(ticks(9), Bytes{});
    // 0xF8 is a rest of 240 ticks, of which 9 have passed.
    EXPECT_EQ(command(0xA7), (Bytes{0xFE, 231}));
    EXPECT_EQ(sent(), Bytes{});

    // The note falls due on the first of these six ticks, so the next data comes 5 ticks late.
    // Timings 2 and 3 use up just those 5, and both messages go out at once; the data end is left
    // one tick ahead.
    EXPECT_EQ(ticks(6), Bytes{0xF1});
    data({2, 0xC0, 5, 3, 6, 1, 0xFC});
    EXPECT_EQ(sent(), (Bytes{0x90, 0x3E, 0x40, 0xC0, 5, 0xC0, 6}));
    drain();
    EXPECT_EQ(ticks(1), Bytes{}) << "track 7 has not ended";
    // 9 + 6 + 1 + 224 makes the 240 ticks of track 7's rest.
    EXPECT_EQ(ticks(224), Bytes{0xF7});
    data({0, 0xFC});
    EXPECT_EQ(drain(), Bytes{0xFC});

    command(0xB8);
    EXPECT_EQ(command(0xA7), (Bytes{0xFE, 0}));
    command(0x05);
    EXPECT_FALSE(sched_is_armed(EventId::MidiTick));
}

// A conductor's command, as a track's message, takes effect when its timing has run out.
TEST_F(Mpu, TheConductorRunsItsCommandsAtTheirTicksBeforeTheTracks) {
    const auto tempo = [] { return command(0xAF).at(1); };
    command(0xEC, {0x01});
    command(0x8F);
    command(0x0A);
    EXPECT_EQ(ticks(1), Bytes{0xF9});
    data({0, 0xE0, 60});
    EXPECT_EQ(drain(), Bytes{0xF9});
    EXPECT_EQ(tempo(), 60);
    data({1, 0xAF});
    EXPECT_EQ(drain(), Bytes{0xF0});
    data({0xF8});
    // Run from the conductor, 0xAF answers with the bare tempo, without the 0xFE that a command
    // from the port gets.
    EXPECT_EQ(ticks(1), (Bytes{60, 0xF9}));
    data({10, 0xE0, 90});
    EXPECT_EQ(ticks(9), Bytes{});
    EXPECT_EQ(tempo(), 60) << "not before its tick";
    EXPECT_EQ(ticks(1), Bytes{0xF9});
    EXPECT_EQ(tempo(), 90);
    data({0xF8});
    // The track's rest began 11 ticks earlier, so it ends on tick 240 after these 228 and one
    // more. The conductor's own rest began later and ends 2 ticks after the track's data end.
    EXPECT_EQ(ticks(228), Bytes{});
    EXPECT_EQ(ticks(1), Bytes{0xF0}) << "the conductor's rest holds up no track";
    data({9, 0xFC});
    EXPECT_EQ(ticks(9), Bytes{0xFC});
    EXPECT_EQ(sent(), Bytes{0xFC});

    EXPECT_EQ(ticks(2), Bytes{0xF9});
    data({5, 0xFC});
    EXPECT_EQ(ticks(300), Bytes{}) << "its data end is no end of play, and it is asked no more";
    EXPECT_EQ(sent(), Bytes{});
    command(0x0A);
    EXPECT_EQ(ticks(1), Bytes{0xF9}) << "until play starts again";
}

TEST_F(Mpu, ADataEndStopsOnlyItsOwnTrack) {
    command(0xEC, {0x03});
    command(0x0A);
    EXPECT_EQ(ticks(1), Bytes{0xF0});
    data({0, 0xFC});
    EXPECT_NE(std::ranges::count(drain(), 0xF1), 0) << "the other track is still asked";
    sent();
    data({3, 0x90, 0x3C, 0x40});
    EXPECT_EQ(ticks(3), Bytes{0xF1}) << "and played on time, and the ended one is asked no more";
    EXPECT_EQ(sent(), (Bytes{0x90, 0x3C, 0x40}));
    data({2, 0x3C, 0x00});
    EXPECT_EQ(ticks(2), Bytes{0xF1});
    EXPECT_EQ(sent(), (Bytes{0x90, 0x3C, 0x00}));
}

// The board tells the guest of the end once, when the last of the active tracks has reached it.
TEST_F(Mpu, AllEndComesWhenEveryActiveTrackHasEnded) {
    command(0xEC, {0x03});
    command(0x0A);
    EXPECT_EQ(ticks(1), Bytes{0xF0});
    data({0, 0xFC});
    EXPECT_EQ(drain(), Bytes{0xF1});
    data({4, 0xFC});
    EXPECT_EQ(ticks(3), Bytes{});
    EXPECT_EQ(ticks(1), Bytes{0xFC});
    EXPECT_EQ(ticks(20), Bytes{});
    command(0xB8);
    command(0x0A);
    EXPECT_EQ(ticks(1), Bytes{0xF0}) << "a song started again is asked for anew";
}

TEST_F(Mpu, StartingAnewWhileARequestWaitsLosesNoTimeAndNoTrack) {
    command(0xEC, {0x01});
    command(0x0A);
    EXPECT_EQ(ticks(1), Bytes{0xF0});
    command(0x0A);
    // Still taken for the request made before the second start, and timed in full: 20 ticks to the
    // next request.
    data({20, 0xC0, 1});
    EXPECT_EQ(ticks(19), Bytes{});
    EXPECT_EQ(ticks(1), Bytes{0xF0});

    command(0xEC, {0x00});
    command(0x0A);
    ticks(1);
    const MpuMessage before = mpu.command;
    // With no track active these bytes belong to nobody: they are neither stored in the message
    // record nor sent.
    data({0x11, 0x90, 0x22, 0x33});
    EXPECT_TRUE(std::ranges::equal(bytes_of(mpu.command), bytes_of(before)));
    EXPECT_EQ(sent(), (Bytes{0xC0, 1}));
}

TEST_F(Mpu, MessagesAreSentAtOnceOnRequest) {
    Bytes too_long(600, 1);
    too_long.front() = 0xF0;
    too_long.back() = 0xF7;
    Bytes cut = too_long;
    // Leaves the first 512 bytes and the closing 0xF7, 513 in all.
    cut.erase(cut.begin() + 512, cut.end() - 1);
    const struct {
        u8 code;
        Bytes bytes, expected;
    } cases[] = {
        {0xD0, Bytes(600, 1), {}},
        {0xD0, {0x90, 0x3C, 0x40, 0x3D}, {0x90, 0x3C, 0x40}},
        {0xD7, {0xF6}, {0xF6}},
        {0xD0, {0x3E, 0x40}, {0x90, 0x3E, 0x40}},
        {0xDF, {0xF0, 0x41, 0xF7, 0x01}, {0xF0, 0x41, 0xF7}},
        {0xDF, {0xF2, 1, 2, 0xF7}, {}},
        {0xDF, too_long, cut},
    };
    // The cases depend on their order: 0x3E, 0x40 goes out with the 0x90 left by an earlier case
    // as running status.
    for (const auto& [code, bytes, expected] : cases) {
        command(code, bytes);
        EXPECT_EQ(sent(), expected);
        EXPECT_EQ(mpu.command.flags, 0);
    }
}

// Says most under the sanitizers.
TEST_F(Mpu, AnyTrafficLeavesALoadableRecordAndADamagedOneIsRefusedOrHarmless) {
    constexpr u8 kLively[] = {0x0A, 0x0A, 0x8F, 0x95, 0xEC, 0xD0, 0xDF, 0xFF};
    std::mt19937 random(1);
    int refused = 0;
    for (int i = 0; i < 400000; ++i) {
        const u32 choice = random() % 64;
        if (choice < 4) {
            // The reset, 0xFF, is last in the list and within reach only on every eighth pass, so
            // that state can build up between resets.
            command(choice == 0 ? random() : kLively[random() % (i % 8 == 0 ? 8 : 7)]);
        } else if (choice < 16) {
            ticks(1 + random() % 8);
        } else if (choice < 60) {
            // The random shift favours small values, while bytes with the top bit set still occur.
            data({low_byte(random() >> random() % 32)});
        } else {
            MpuState damaged = mpu;
            // Half of the damage goes to the first 48 bytes, the rest anywhere in the record.
            bytes_of(damaged)[random() % 2 == 0 ? random() % 48 : random() % sizeof damaged] = random();
            // A record with another port base is turned away as well, since the helpers go on
            // using the usual ports.
            if (is_loadable(damaged) && damaged.port_base == kMpuData) {
                mpu = damaged;
                mpu.status &= 0x7F;
                mpu_bind();
            } else {
                ++refused;
            }
        }
        ASSERT_TRUE(is_loadable(mpu));
    }
    EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace mge::test
