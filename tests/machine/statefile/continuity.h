// What proves that a resumed machine runs on as if it had never stopped: a trace of each frame, and children
// that each start from nothing.

#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>

#include "core/cpu/cpu.h"
#include "core/memory/memory.h"
#include "platform/memory/audio.h"
#include "sound/stream/sound_stream.h"
#include "state_rig.h"

namespace mge::test {

inline std::size_t digest(std::span<const u8> bytes) {
    return std::hash<std::string_view>()({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
}

// Runs some frames, and adds a line for each to a file: all that the guest and the user can see after it,
// the disk `disk_name` in the rig's folder included.
inline void trace_frames(StateRig& rig, int frames, std::string_view file_name,
                         std::string_view disk_name = "disk.d88") {
    std::ofstream trace(rig.dir / file_name, std::ios::app);
    for (int i = 0; i < frames; ++i) {
        rig.run_frames(1);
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
              << " picture "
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
