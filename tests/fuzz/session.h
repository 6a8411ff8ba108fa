// One input's life of the whole program. Each begins with no files and the default configuration, and ends
// with the machine destroyed, so that an input does alone what it did among the others. (Only the PSG's
// noise runs on, and no decision hangs on it.)

#pragma once

#include <optional>

#include "fuzz/input.h"
#include "fuzz/operations.h"
#include "support/rig.h"

namespace mge::fuzz {

class Session {
public:
    explicit Session(Input& input);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Model, clock, sound board, video chips and the rest, and valid disks and sounds to go with them.
    void choose_machine();
    // Powers on, and gives the firmware the time to set the machine up.
    void start();
    void insert_floppies();

    // Guest programs by turns with what a user does, until the input or the budget of frames is used up.
    void play(std::optional<Topic> topic = std::nullopt, unsigned most_programs = 8);
    // Some frames, one of them drawn, and a block of sound.
    void watch_and_listen();

    test::Rig& rig;
    bool opens_devices = true;  // a program that does so undoes much of a restored state

private:
    void run_program(std::optional<Topic> topic);
    void act_as_user();
    void run_frame(bool draw);

    Input& input_;
    int frames_left_ = 40;
};

}  // namespace mge::fuzz
