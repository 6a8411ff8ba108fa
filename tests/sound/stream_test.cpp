// The stream and the host's output, without a machine: the tests move the processor's clock by hand.

#include <gmock/gmock.h>

#include <numeric>

#include "core/cpu/cpu.h"
#include "core/host.h"
#include "core/settings/settings.h"
#include "platform/memory/audio.h"
#include "sound/stream/sound_stream.h"

namespace mge::test {
namespace {

namespace host = platform::memory;
using testing::Each;

// Numbers its frames from 1, upwards on the left and far out of range on the right.
struct Counter {
    s32 frames = 0;
};

void count_frames(Counter& counter, std::span<MixFrame> frames) {
    for (MixFrame& frame : frames) {
        frame.left += ++counter.frames;
        frame.right -= 100000;
    }
}

// Numbers its frames on the left only, from 0 to kNumbers - 1 and round again.
constexpr s32 kNumbers = 30000;

void number_frames(Counter& counter, std::span<MixFrame> frames) {
    for (MixFrame& frame : frames) {
        frame.left += counter.frames;
        counter.frames = (counter.frames + 1) % kNumbers;
    }
}

void pass_frames_of(u32 frames) {
    cpu.total_clocks += static_cast<u32>((u64{frames} * machine_settings.real_clock + 44099) / 44100);
    snd_sync();
}

class Stream : public testing::Test {
protected:
    static constexpr u32 kBlock = 2205;
    static constexpr u32 kSlack = 4410;

    ~Stream() override {
        snd_destroy();
        host::set_audio_device_present(true);
    }

    bool open(u32 multiple = 4) {
        machine_settings.real_clock = 2457600 * multiple;
        cpu.slice_clocks = cpu.remaining_clocks = 0;
        cpu.total_clocks = 0xFFFF0000;  // about to wrap
        const bool opened = snd_create(44100, 100);
        snd_set_clock_ratio();
        snd_reset();
        snd_add_stream<count_frames>(counter);
        hostsnd_unmute(MuteReason::Busy);
        return opened;
    }

    static void pass_clocks(u32 clocks) {
        cpu.total_clocks += clocks;
        snd_sync();
    }

    static void pass_frames(u32 frames) { pass_frames_of(frames); }

    static std::vector<s16> pull_left() {
        std::vector<s16> both;
        host::pull_audio_block(both);
        std::vector<s16> left;
        for (std::size_t i = 0; i < both.size(); i += 2) {
            left.push_back(both[i]);
            EXPECT_EQ(both[i + 1], both[i] == 0 ? 0 : -32768);
        }
        return left;
    }

    static std::vector<s16> block_from(s16 first) {
        std::vector<s16> block(kBlock);
        std::iota(block.begin(), block.end(), first);
        return block;
    }

    Counter counter;
};

TEST_F(Stream, ClocksBecomeFramesWithoutAnyBeingLost) {
    open();
    pass_clocks(444);
    EXPECT_EQ(counter.frames, 0);
    pass_clocks(1);
    EXPECT_EQ(counter.frames, 1);
    pass_clocks(-300);
    EXPECT_EQ(counter.frames, 1);

    for (const u32 multiple : {1, 32}) {
        counter = {};
        open(multiple);
        for (int i = 0; i < 100; ++i) {
            pass_clocks(machine_settings.real_clock / 2000);
        }
        // More than the 32-bit product of clocks and rate can span.
        pass_clocks(machine_settings.real_clock * 2 / 25);
        EXPECT_NEAR(counter.frames, 44100 * 0.13, 3) << multiple;
    }
}

// A guest that plays samples through the ports syncs the stream at every write. However often it syncs,
// ten seconds of emulated time are ten seconds of frames.
TEST_F(Stream, FrequentSyncsMakeNoMoreFramesThanTheTimeHolds) {
    host::set_audio_device_present(false);
    for (const u32 writes_per_second : {8000U, 22050U}) {
        for (const u32 multiple : {1U, 4U}) {
            open(multiple);
            Counter awaited;
            snd_add_awaited_stream<count_frames>(awaited);
            const u32 step = machine_settings.real_clock / writes_per_second;
            const u32 steps = 10 * writes_per_second;
            for (u32 i = 0; i < steps; ++i) {
                pass_clocks(step);
            }
            const s32 expected = static_cast<s32>(u64{step} * steps * 44100 / machine_settings.real_clock);
            EXPECT_NEAR(awaited.frames, expected, 2) << writes_per_second << " writes/s, x" << multiple;
        }
    }
}

TEST_F(Stream, TheOutputIsSeamlessWhetherTheEmulationIsAheadOrBehind) {
    open();
    pass_frames(kBlock + 10);
    EXPECT_EQ(pull_left(), block_from(1));
    EXPECT_EQ(snd_frames_ready(), 10U);

    // The output renders the rest, and the clocks that were pending with it.
    pass_clocks(400);
    EXPECT_EQ(pull_left(), block_from(1 + kBlock));
    pass_clocks(400);
    EXPECT_EQ(snd_frames_ready(), 0U);

    // What does not fit is skipped, and is not made up for later.
    pass_frames(3 * kSlack);
    EXPECT_EQ(counter.frames, static_cast<s32>(3 * kBlock + kSlack));
    EXPECT_EQ(pull_left(), block_from(1 + 2 * kBlock));
    EXPECT_EQ(pull_left(), block_from(1 + 3 * kBlock));
    snd_sync();
    EXPECT_EQ(snd_frames_ready(), kSlack - kBlock);
}

// The emulation runs a frame of the display as soon as its time has come, and so leads the output by up
// to a frame; the output takes a block whenever one has been played. Returns the most that was left
// queued after a block was taken. The blocks are added to `heard`.
u32 play_in_real_time(u64 from, u64 to, bool stalled, u64& emulated, std::vector<s16>& heard) {
    constexpr u32 kDisplayFrame = 784;  // 17.8 ms
    u32 most_queued = 0;
    for (u64 now = from; now < to; ++now) {
        if (!stalled && emulated <= now) {
            pass_frames_of(kDisplayFrame);
            emulated += kDisplayFrame;
        }
        if (now % 2205 == 0) {
            host::pull_audio_block(heard);
            most_queued = std::max(most_queued, snd_frames_ready());
        }
    }
    return most_queued;
}

// What is dropped is the oldest of the backlog: the frames that stay follow on from one another up to the
// newest, so that the one jump lies where a block begins.
TEST_F(Stream, AfterAStallOfTheHostTheBacklogIsDropped) {
    open();
    snd_reset();
    snd_add_stream<number_frames>(counter);
    u64 emulated = 0;
    constexpr u64 kSecond = 44100;
    std::vector<s16> heard;
    const u32 before = play_in_real_time(1, kSecond, false, emulated, heard);
    EXPECT_LE(before, 784U);
    play_in_real_time(kSecond, kSecond * 23 / 20, true, emulated, heard);  // 150 ms
    play_in_real_time(kSecond * 23 / 20, kSecond * 2, false, emulated, heard);
    EXPECT_LE(play_in_real_time(kSecond * 2, kSecond * 3, false, emulated, heard), before);

    std::vector<std::size_t> jumps;
    for (std::size_t frame = 1; 2 * frame < heard.size(); ++frame) {
        if ((heard[2 * frame] - heard[2 * frame - 2] + kNumbers) % kNumbers != 1) {
            jumps.push_back(frame);
        }
    }
    ASSERT_EQ(jumps.size(), 1U);
    EXPECT_EQ(jumps.front() % kBlock, 0U) << jumps.front();
}

// With a fixed number of frames for each drawn one, the front end runs up to four frames of the display at
// once and then waits for real time, so the emulation leads by up to a batch. That lead is no backlog: every
// frame is heard once, whatever the length of the blocks.
TEST_F(Stream, BatchesOfDisplayFramesAreHeardWhole) {
    constexpr u32 kDisplayFrame = 784;  // 17.8 ms
    constexpr u32 kBatch = 4;
    for (const u32 latency : {130U, 150U, 290U, 420U}) {
        open();
        snd_create(44100, latency);
        snd_set_clock_ratio();
        snd_reset();
        snd_add_stream<number_frames>(counter);
        hostsnd_unmute(MuteReason::Busy);
        const u32 block = host::audio_block_frames();
        std::vector<s16> heard;
        u64 emulated = 0;
        for (u64 now = 0; now < 44100 * 8; ++now) {
            if (emulated <= now) {
                for (u32 i = 0; i < kBatch; ++i) {
                    pass_frames(kDisplayFrame);
                }
                emulated += kBatch * kDisplayFrame;
            }
            if (now % block == 0) {
                host::pull_audio_block(heard);
            }
        }
        u32 jumps = 0;
        for (std::size_t i = 2 * 44100 * 2; i + 2 < heard.size(); i += 2) {
            jumps += (heard[i + 2] - heard[i] + kNumbers) % kNumbers != 1 ? 1 : 0;
        }
        EXPECT_EQ(jumps, 0U) << "latency " << latency;
    }
}

TEST_F(Stream, EitherReasonMutesAndLeavesTheFramesWaiting) {
    open();
    hostsnd_mute(MuteReason::Busy);
    hostsnd_mute(MuteReason::Inactive);
    hostsnd_unmute(MuteReason::Busy);
    EXPECT_THAT(pull_left(), Each(0));
    hostsnd_unmute(MuteReason::Inactive);
    EXPECT_EQ(pull_left(), block_from(1));

    const auto block = snd_lock_output();
    EXPECT_TRUE(snd_lock_output().empty());
    snd_unlock_output(block);

    // A new output starts out muted.
    snd_create(44100, 100);
    snd_add_stream<count_frames>(counter);
    EXPECT_THAT(pull_left(), Each(0));
}

TEST_F(Stream, SixteenSourcesAreKeptUntilTheNextReset) {
    open();
    std::array<Counter, 16> more;
    for (Counter& source : more) {
        snd_add_stream<count_frames>(source);
    }
    pass_frames(10);
    snd_reset();
    pass_frames(10);
    EXPECT_EQ(more[14].frames, 10);
    EXPECT_EQ(more[15].frames, 0);
}

TEST_F(Stream, TheBlockLengthFollowsTheLatencyWithinLimits) {
    const std::array<u32, 3> cases[] = {
        {11025, 60, 551}, {22050, 500, 5512}, {44100, 2000, 22050}, {48000, 500, 0}};
    for (const auto& [rate, latency, frames] : cases) {
        EXPECT_EQ(snd_create(rate, latency), frames != 0);
        EXPECT_EQ(host::audio_block_frames(), frames);
    }
    open();
    EXPECT_EQ(hostsnd_open(22050, 500), 0U);
    EXPECT_EQ(pull_left(), block_from(1));
}

TEST_F(Stream, WithoutADeviceOnlyAwaitedSourcesRun) {
    host::set_audio_device_present(false);
    EXPECT_FALSE(open());
    Counter awaited;
    snd_add_awaited_stream<count_frames>(awaited);
    pass_frames(1000);
    EXPECT_EQ(counter.frames, 0);
    EXPECT_EQ(awaited.frames, 1000);
    EXPECT_TRUE(snd_lock_output().empty());
}

// A source whose end the guest waits for plays the frames that the processor's clock holds, however the host
// takes the output: when the host has stopped taking it (the emulation runs ahead under "s_NOWAIT", or the
// device stalls) as when the host asks for blocks sooner than the emulation made them.
TEST_F(Stream, AwaitedSourcesFollowTheClockWhateverTheOutputDoes) {
    open();
    Counter awaited;
    snd_add_awaited_stream<count_frames>(awaited);
    pass_frames(3 * kSlack);
    EXPECT_EQ(counter.frames, static_cast<s32>(kBlock + kSlack));  // the heard one skips what has no room
    EXPECT_NEAR(awaited.frames, 3 * kSlack, 1);

    for (int block = 0; block < 4; ++block) {
        pull_left();
    }
    const s32 before = awaited.frames;
    for (int block = 0; block < 20; ++block) {
        pass_frames(kBlock - 100);
        pull_left();  // 100 frames short each time
    }
    EXPECT_NEAR(awaited.frames - before, 20 * (kBlock - 100), 20);
}

}  // namespace
}  // namespace mge::test
