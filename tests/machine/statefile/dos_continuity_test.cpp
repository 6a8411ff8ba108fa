// A real DOS that this project did not write, saved and resumed in a fresh process every few frames while it
// boots, reads its disk, takes keys and writes a file, runs exactly as one that never stopped.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "continuity.h"
#include "storage/disk_binding.h"
#include "support/dos_console.h"
#include "support/fat12.h"

namespace mge::test {
namespace {

constexpr std::string_view kDisk = "freedos98.hdm";

// Commands, each typed from a fixed frame on, well after the prompt of the one before is back.
struct Command {
    int first_frame;
    std::string_view line;
};
constexpr Command kCommands[] = {
    {200, "ECHO hello > A:\\T.TXT"},
    {330, "TYPE A:\\T.TXT"},
    {420, "DIR"},
};
constexpr int kFrames = 480;

// What the keyboard does at the start of a frame: the keys that go down or come up.
using KeyScript = std::multimap<int, std::pair<bool, KeyStroke>>;

KeyScript key_script() {
    KeyScript script;
    for (const Command& command : kCommands) {
        int frame = command.first_frame;
        for (const KeyStroke stroke : strokes_for(command.line)) {
            script.insert({frame, {true, stroke}});
            script.insert({frame + kFramesDown, {false, stroke}});
            frame += kFramesPerStroke;
        }
    }
    return script;
}

// The frames at which a run ends and the machine is saved, and the next resumes in a fresh process. Seven
// frames apart, against a key stroke of four, the saves fall at every point of a stroke and of the disk's
// transfers; for a stretch of the first command, from its last keys to the file written, after every frame.
// The last run ends at the last frame.
std::vector<int> run_ends() {
    constexpr int kSpacing = 7;
    constexpr int kEveryFrameFrom = 270;
    constexpr int kEveryFrameTo = 300;
    std::vector<int> ends;
    for (int frame = kSpacing; frame < kFrames; frame += kSpacing) {
        if (frame >= kEveryFrameFrom && frame < kEveryFrameTo) {
            for (int single = frame - kSpacing + 1; single <= std::min(frame, kEveryFrameTo); ++single) {
                ends.push_back(single);
            }
        } else {
            ends.push_back(frame);
        }
    }
    ends.push_back(kFrames);
    return ends;
}

// Whether a key is down when the run that ends before frame `end` is saved.
bool key_held_at(int end) {
    for (const Command& command : kCommands) {
        const int offset = end - command.first_frame;
        const int strokes = static_cast<int>(strokes_for(command.line).size());
        if (offset > 0 && offset < strokes * kFramesPerStroke && offset % kFramesPerStroke <= kFramesDown &&
            offset % kFramesPerStroke != 0) {
            return true;
        }
    }
    return false;
}

// Frames from `first` to `end`, with the keys of the script.
void trace_dos_frames(StateRig& rig, const KeyScript& script, int first, int end,
                      std::string_view file_name) {
    for (int frame = first; frame < end; ++frame) {
        const auto [from, to] = script.equal_range(frame);
        for (auto event = from; event != to; ++event) {
            const auto [down, stroke] = event->second;
            (down ? stroke_down : stroke_up)(rig, stroke);
        }
        trace_frames(rig, 1, file_name, kDisk);
    }
}

TEST(DosContinuity, FreeDosResumedInFreshProcessesRunsAsIfItHadNeverStopped) {
    const std::filesystem::path original = freedos_image();
    if (!std::filesystem::is_regular_file(original)) {
        GTEST_SKIP() << "no DOS at " << original;
    }
    StateRig rig;
    const KeyScript script = key_script();
    const auto boot = [&] {
        rig.power_on();
        diskbind_insert_fdd(0, rig.dir.put(kDisk, read_file(original)));
    };

    in_fresh_process([&] {
        boot();
        trace_dos_frames(rig, script, 0, kFrames, "uninterrupted");
        // Without these the comparison would prove little.
        EXPECT_TRUE(at_prompt()) << screen_text();
        EXPECT_NE(answer_to("TYPE A:\\T.TXT").find("\nhello\n"), std::string::npos) << screen_text();
        EXPECT_NE(answer_to("DIR").find("\nT        TXT "), std::string::npos) << screen_text();
        const auto written = fat12_root_file(read_file(rig.dir / kDisk), "T.TXT");
        ASSERT_TRUE(written.has_value());
        EXPECT_EQ(std::string(written->begin(), written->end()), "hello \r\n");
    });

    // A key that is down at a save comes up when the machine is resumed, since the host holds none then.
    std::vector<int> ends = run_ends();
    std::erase_if(ends, key_held_at);
    int first = 0;
    for (const int end : ends) {
        in_fresh_process([&] {
            if (first == 0) {
                boot();
            } else {
                rig.power_on();
                ASSERT_EQ(rig.check(), kSnapOk);
                ASSERT_EQ(rig.load(), kSnapOk);
            }
            trace_dos_frames(rig, script, first, end, "resumed");
            rig.save();
        });
        first = end;
    }
    expect_same_traces(rig, kFrames);
}

}  // namespace
}  // namespace mge::test
