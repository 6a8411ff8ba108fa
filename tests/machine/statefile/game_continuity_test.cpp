// Whole-machine scenes of games, saved and resumed in a fresh process every few frames, land every
// interrupt where the run that never stopped lands it, and show and store the same.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "continuity.h"
#include "support/port_script.h"

namespace mge::test {
namespace {

struct Scene {
    const char* name;
    const char* guest;
    PortScript music;  // played before the guest starts
};

// The saves fall three frames apart and then after every frame, so that over the scene they come at every
// point of the guest's loop: in the retrace, in its handler, in the drawing between.
std::vector<int> piece_ends(int frames) {
    std::vector<int> ends;
    for (int frame = 3; frame < frames / 2; frame += 3) {
        ends.push_back(frame);
    }
    for (int frame = frames / 2; frame <= frames; ++frame) {
        ends.push_back(frame);
    }
    return ends;
}

TEST(GameContinuity, ScenesResumedInFreshProcessesLandEveryInterruptAsIfNeverStopped) {
    constexpr int kFrames = 60;
    const Scene scenes[] = {
        {"scroll game", "scroll_game", PortScript()},
        {"game with music", "game_scene", PortScript().extend().fm_tone(kOpn, 4).psg_tone(kOpn, 1)},
    };
    for (const Scene& scene : scenes) {
        SCOPED_TRACE(scene.name);
        StateRig rig;
        const auto start = [&] {
            rig.power_on();
            rig.boot_to_disk_request();
            scene.music.run(rig);
            rig.start_guest(scene.guest);
        };
        in_fresh_process([&] {
            start();
            trace_frames(rig, kFrames, "uninterrupted");
            EXPECT_GT(rig.result16(0), kFrames - 5) << "frames the guest saw";
        });
        std::ifstream uninterrupted(rig.dir / "uninterrupted");
        int frames_with_interrupts = 0;
        for (std::string line; std::getline(uninterrupted, line);) {
            frames_with_interrupts += line.find(" interrupts 0 ") == std::string::npos ? 1 : 0;
        }
        EXPECT_GT(frames_with_interrupts, kFrames / 3);
        run_in_pieces(rig, piece_ends(kFrames), start,
                      [&](int first, int end) { trace_frames(rig, end - first, "resumed"); });
        expect_same_traces(rig, kFrames);
    }
}

}  // namespace
}  // namespace mge::test
