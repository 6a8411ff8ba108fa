// Programs under a real DOS saved at the awkward instants of the machine, each picked by what the machine is
// doing at the end of a frame, and resumed in a fresh process: the resumed machine must run on exactly as one
// that never stopped, frame by frame, to the same answer on the screen.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/cpu/cpu.h"
#include "core/memory/memory.h"
#include "machine/statefile/continuity.h"
#include "storage/disk_binding.h"
#include "support/dos_console.h"
#include "support/fat12.h"

namespace mge::test {
namespace {

using testing::HasSubstr;

constexpr u8 kOpcodeHlt = 0xF4;

// A program, the instant at which it is to be saved, and what it must answer.
struct HardMoment {
    const char* name;
    DosProgram program;
    std::string command;
    int frames;                  // run after the command is typed
    std::function<bool()> hard;  // at the end of a frame: a moment to save at
    const char* answer;          // on the screen at the end
    int max_saves = 6;
};

// Where the frames after the command are traced, and the moments listed.
void run_after_command(StateRig& rig, int first, int end, std::string_view trace_name,
                       const std::function<void(int)>& after_frame = {}) {
    for (int frame = first; frame < end; ++frame) {
        trace_frames(rig, 1, trace_name, kDosFloppy);
        if (after_frame) {
            after_frame(frame);
        }
    }
}

void boot_and_type(StateRig& rig, const HardMoment& moment) {
    ASSERT_TRUE(boot_dos(rig, dos_floppy_with({moment.program}))) << screen_text();
    type_line(rig, moment.command);
}

std::vector<int> read_moments(const StateRig& rig) {
    std::ifstream file(rig.dir / "moments");
    std::vector<int> all;
    for (int frame = 0; file >> frame;) {
        all.push_back(frame);
    }
    return all;
}

// Up to `count` of them, spread over the run.
std::vector<int> spread(const std::vector<int>& all, int count) {
    std::vector<int> picked;
    const std::size_t step = std::max<std::size_t>(1, all.size() / static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < all.size() && picked.size() < static_cast<std::size_t>(count); i += step) {
        picked.push_back(all[i]);
    }
    return picked;
}

void expect_resumed_at_hard_moments(const HardMoment& moment) {
    SCOPED_TRACE(moment.name);
    StateRig rig;
    in_fresh_process([&] {
        boot_and_type(rig, moment);
        std::ofstream moments(rig.dir / "moments");
        run_after_command(rig, 0, moment.frames, "uninterrupted", [&](int frame) {
            if (moment.hard()) {
                moments << frame + 1 << '\n';
            }
        });
        EXPECT_THAT(screen_text(), HasSubstr(moment.answer));
        std::ofstream(rig.dir / "screen") << screen_text();
    });
    const std::vector<int> saves = spread(read_moments(rig), moment.max_saves);
    ASSERT_FALSE(saves.empty()) << "no frame ended at such a moment";
    int first = 0;
    for (std::size_t i = 0; i <= saves.size(); ++i) {
        const int end = i < saves.size() ? saves[i] : moment.frames;
        in_fresh_process([&] {
            if (first == 0) {
                boot_and_type(rig, moment);
            } else {
                rig.power_on();
                ASSERT_EQ(rig.check(), kSnapOk) << rig.report.view();
                ASSERT_EQ(rig.load(), kSnapOk);
            }
            run_after_command(rig, first, end, "resumed");
            if (i < saves.size()) {
                rig.save();
            } else {
                std::ifstream file(rig.dir / "screen");
                const std::string expected((std::istreambuf_iterator<char>(file)), {});
                EXPECT_EQ(screen_text(), expected);
            }
        });
        first = end;
    }
    expect_same_traces(rig, moment.frames);
}

class DosStateHard : public DosTest {};

// A long compare outlasts the frame, so that the frame ends between it and the HLT behind it with the timer's
// request waiting: the handler must return to the HLT, which has not run yet, and the HLT wait for the next.
TEST_F(DosStateHard, SavedBetweenAnInstructionAndTheHltBehindIt) {
    expect_resumed_at_hard_moments({
        .name = "halt",
        .program = {"dos_haltscan", "HALTSCAN"},
        .command = "HALTSCAN",
        .frames = 150,
        .hard =
            [] {
                const u32 at = cpu.cs_base + cpu.ip;
                return mem_read8(at) == kOpcodeHlt && cpu.interpreter.halted_at != at;
            },
        .answer = "ROUNDS=24 TICKS=",
    });
}

}  // namespace
}  // namespace mge::test
