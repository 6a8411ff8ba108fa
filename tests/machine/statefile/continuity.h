// What proves that a resumed machine runs on as if it had never stopped: a trace of each frame, and children
// that each start from nothing.

#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <utility>
#include <vector>

#include "core/cpu/cpu.h"
#include "core/memory/memory.h"
#include "platform/memory/audio.h"
#include "sound/stream/sound_stream.h"
#include "state_rig.h"

namespace mge::test {

inline std::size_t digest(std::span<const u8> bytes) {
    return std::hash<std::string_view>()({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
}

// Where each interrupt of a frame lands: (clock, CS:IP, vector) at every entry, folded into a count and a
// digest. An interrupt that comes a few clocks early or late leaves the frame's end as it was, but not this.
struct InterruptEntries {
    u32 count = 0;
    std::size_t digest = 0;
};
inline InterruptEntries interrupt_entries;

inline void note_interrupt_entry(u8 vector) {
    const std::array<u32, 3> entry{cpu_now(), u32{cpu.segments[kCs]} << 16 | cpu.ip, vector};
    const std::size_t hash =
        std::hash<std::string_view>()({reinterpret_cast<const char*>(entry.data()), sizeof entry});
    interrupt_entries.digest = interrupt_entries.digest * 31 + hash;
    ++interrupt_entries.count;
}

// Runs some frames, and adds a line for each to a file: all that the guest and the user can see after it,
// the disk `disk_name` in the rig's folder included, and where its interrupts landed.
inline void trace_frames(StateRig& rig, int frames, std::string_view file_name,
                         std::string_view disk_name = "disk.d88") {
    std::ofstream trace(rig.dir / file_name, std::ios::app);
    for (int i = 0; i < frames; ++i) {
        interrupt_entries = {};
        cpu_interrupt_hook = note_interrupt_entry;
        rig.run_frames(1);
        cpu_interrupt_hook = nullptr;
        if (std::vector<s16> played; snd_frames_ready() >= platform::memory::audio_block_frames()) {
            platform::memory::pull_audio_block(played);
        }
        const Picture picture = rig.picture();
        trace << "clock " << cpu_now() << " cs " << cpu.segments[kCs] << " ip " << cpu.ip << " hash "
              << rig.result16(0) << " memory " << digest(guest_area(0, kRomShadow)) << " text "
              << digest(guest_area(kTextVram, kCgWindow - kTextVram)) << " rom "
              << digest(guest_area(kSecondRomBank, kRomAreaSize)) << " page "
              << digest(guest_area(kSecondPage + kPlaneE, kPlaneSize)) << " extended "
              << digest({cpu.extmem, cpu.extmem_size}) << " disk " << digest(read_file(rig.dir / disk_name))
              << " interrupts " << interrupt_entries.count << ' ' << interrupt_entries.digest << " picture "
              << digest({reinterpret_cast<const u8*>(picture.pixels.data()), 2 * picture.pixels.size()})
              << '\n';
    }
}

// A child's failures reach the test only as text.
[[noreturn]] inline void exit_with_failures() {
    const testing::TestResult& result = *testing::UnitTest::GetInstance()->current_test_info()->result();
    for (int i = 0; i < result.total_part_count(); ++i) {
        std::cerr << result.GetTestPartResult(i) << '\n';
    }
    std::_Exit(result.Failed() ? 1 : 0);
}

// The test's own process never has a machine, so each child starts from nothing.
inline void in_fresh_process(const std::function<void()>& work) {
    if (!testing::Test::HasFailure()) {
        ASSERT_EXIT((work(), exit_with_failures()), testing::ExitedWithCode(0), "");
    }
}

// The samples of a recording in the rig's folder, left and right by turns.
inline std::vector<s16> recorded_samples(const StateRig& rig, std::string_view name) {
    const Bytes bytes = read_file(rig.dir / name);
    std::vector<s16> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), 2 * samples.size());
    return samples;
}

// What the stream has not handed over at a save is not played after the load: silence in its place in the
// recording resumed.pcm, so that it keeps one time with the uninterrupted run's, and the gap noted.
inline void note_gap_at_save(const StateRig& rig) {
    snd_sync();
    const std::size_t left_over = snd_frames_ready();
    const auto pcm = rig.dir / "resumed.pcm";
    const std::size_t at = std::filesystem::exists(pcm) ? std::filesystem::file_size(pcm) / 4 : 0;
    std::ofstream(rig.dir / "gaps", std::ios::app) << at << ' ' << at + left_over << '\n';
    const std::vector<char> silence(4 * left_over);
    std::ofstream(pcm, std::ios::app | std::ios::binary)
        .write(silence.data(), static_cast<std::streamsize>(silence.size()));
}

// The gaps that note_gap_at_save noted, each from its first frame to the one behind its last.
inline std::vector<std::pair<std::size_t, std::size_t>> recorded_gaps(const StateRig& rig) {
    std::vector<std::pair<std::size_t, std::size_t>> gaps;
    std::ifstream gap_file(rig.dir / "gaps");
    for (std::size_t from = 0, to = 0; gap_file >> from >> to;) {
        gaps.emplace_back(from, to);
    }
    return gaps;
}

// The resumed run of a session: from its start again, in pieces that each run in a fresh process and end
// before the frames of `ends`, the last the session's end. The first piece begins with `start`; each later
// one powers a machine on (after `before_power`), checks and loads what the piece before it saved. `run` runs
// a piece's frames, from `first` to `end`; then the gap in the sound is noted and the machine saved.
inline void run_in_pieces(StateRig& rig, const std::vector<int>& ends, const std::function<void()>& start,
                          const std::function<void(int first, int end)>& run,
                          const std::function<void()>& before_power = {}) {
    int first = 0;
    for (const int end : ends) {
        in_fresh_process([&] {
            if (first == 0) {
                start();
            } else {
                if (before_power) {
                    before_power();
                }
                rig.power_on();
                ASSERT_EQ(rig.check(), kSnapOk) << "at frame " << first << ": " << rig.report.view();
                ASSERT_EQ(rig.load(), kSnapOk) << "at frame " << first;
            }
            run(first, end);
            note_gap_at_save(rig);
            rig.save();
        });
        if (testing::Test::HasFailure()) {
            return;
        }
        first = end;
    }
}

// The traces of the two runs agree line by line, for `frames` frames.
inline void expect_same_traces(const StateRig& rig, int frames) {
    std::ifstream uninterrupted(rig.dir / "uninterrupted");
    std::ifstream resumed(rig.dir / "resumed");
    for (int frame = 0; frame < frames; ++frame) {
        std::string expected;
        std::string actual;
        ASSERT_TRUE(std::getline(uninterrupted, expected) && std::getline(resumed, actual))
            << "frame " << frame;
        ASSERT_EQ(actual, expected) << "frame " << frame;
    }
}

}  // namespace mge::test
