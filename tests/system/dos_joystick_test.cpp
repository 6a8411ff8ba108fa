// The joystick as a game under the real DOS reads it through the sound board's PSG, moved by the keys that
// stand in for it: each reading must be what the keys held, at the stick chosen, on the boards that have
// the port, and the keys must not reach the guest as keys meanwhile.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/memory/memory.h"
#include "core/settings/config.h"
#include "devices/key_state.h"
#include "sound/boards/sound_board.h"
#include "support/dos_console.h"
#include "support/rig.h"

namespace mge::test {
namespace {

using testing::HasSubstr;

// The signal 1: the program keeps what it reads; 2: it stops.

// A host key, and whether it comes with the extended flag (the cursor keys do; the keypad's do not).
struct HostKey {
    u8 virtual_key;
    bool extended;
    u8 lines;  // the stick's lines that it stands for: up 1, down 2, left 4, right 8, buttons 10h and 20h
    friend bool operator<(HostKey a, HostKey b) {
        return std::pair{a.virtual_key, a.extended} < std::pair{b.virtual_key, b.extended};
    }
};

constexpr HostKey kUp{0x26, true, 0x01};
constexpr HostKey kDown{0x28, true, 0x02};
constexpr HostKey kLeft{0x25, true, 0x04};
constexpr HostKey kRight{0x27, true, 0x08};
constexpr HostKey kReturn{0x0D, false, 0x10};
constexpr HostKey kZ{'Z', false, 0x10};
constexpr HostKey kSpace{0x20, false, 0x20};
constexpr HostKey kX{'X', false, 0x20};
constexpr HostKey kTenKey8{0x68, false, 0x01};  // with Num Lock on
constexpr HostKey kTenKey6{0x66, false, 0x08};
constexpr HostKey kKeypadLeft{0x25, false, 0x04};  // the keypad's 4 with Num Lock off: SHIFT comes with it

// Keys going down, then keys coming up, then frames run.
struct Step {
    std::vector<HostKey> down;
    std::vector<HostKey> up;
    int frames = 4;
};

// Directions, both diagonals, each button and both, a direction with a button, releases one at a time.
const std::vector<Step> kWholeStick{
    {{kUp}, {}},     {{kLeft}, {}},  // up and left
    {{}, {kUp}},     {{}, {kLeft}},  {{kDown, kRight}, {}}, {{}, {kDown, kRight}}, {{kReturn}, {}},
    {{kSpace}, {}},  // both buttons
    {{}, {kReturn}}, {{}, {kSpace}}, {{kZ, kX}, {}},        {{}, {kZ, kX}},        {{kRight, kZ}, {}},
    {{}, {kRight}},  {{}, {kZ}},     {{kTenKey8}, {}},      {{kTenKey6}, {}},      {{}, {kTenKey8, kTenKey6}},
};

const std::vector<Step> kFewKeys{
    {{kDown, kLeft}, {}}, {{kX}, {}}, {{}, {kDown, kLeft, kX}}, {{kUp, kReturn}, {}}, {{}, {kUp, kReturn}},
};

// The mode as the menu chooses it.
void choose_input_mode(InputMode mode) {
    machine_config.input_mode = mode;
    keys_release_stick_keys();
}

// What a game reads at each step while the keys stand in for the stick it reads, with the board's
// interrupt jumper in the top bits: the readings that differ from the one before, from rest to rest. The
// buttons may be swapped.
std::string expected_readings(const std::vector<Step>& steps, u8 jumper, bool stick_follows_keys,
                              bool swapped = false) {
    std::set<HostKey> held;
    std::vector<int> readings{0x3F | jumper};
    for (const Step& step : steps) {
        for (const HostKey key : step.down) {
            held.insert(key);
        }
        for (const HostKey key : step.up) {
            held.erase(key);
        }
        u8 lines = 0;
        for (const HostKey key : held) {
            const u8 buttons_swapped = (key.lines & 0x10) << 1 | (key.lines & 0x20) >> 1 | (key.lines & 0x0F);
            lines |= !stick_follows_keys ? 0 : swapped ? buttons_swapped : key.lines;
        }
        const int reading = (0x3F & ~lines) | jumper;
        if (reading != readings.back()) {
            readings.push_back(reading);
        }
    }
    std::string text = "SEEN=";
    for (const int reading : readings) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02X ", reading);
        text += hex;
    }
    text.back() = '\n';
    return text + "CHANGES=" + std::to_string(readings.size());
}

class DosJoystick : public DosTest {};

// The jumpers, where given, are those of the 26K or the 86 board, whichever it is.
void boot(Rig& rig, SoundBoardType board, std::optional<u8> jumpers = {}) {
    machine_config.sound_board = static_cast<u8>(board);
    if (jumpers) {
        (board == SoundBoardType::Board26 ? machine_config.board26_jumpers : machine_config.board86_jumpers) =
            *jumpers;
    }
    ASSERT_TRUE(boot_dos(rig, dos_floppy_with({{"dos_joystick", "JOY"}}))) << screen_text();
}

// Runs the program on the chip at `port` reading the stick `stick`, with the keys in `mode` for the steps,
// and gives what it printed.
std::string read_stick(Rig& rig, const std::string& port, int stick, InputMode mode,
                       const std::vector<Step>& steps) {
    const std::string command = "JOY " + port + " " + std::to_string(stick);
    type_line(rig, command);
    EXPECT_TRUE(rig.run_until([] { return screen_text().find("READY") != std::string::npos; }, 5))
        << screen_text();
    rig.run_frames(3);
    choose_input_mode(mode);
    mem_write8(kSignal, 1);
    rig.run_frames(3);
    for (const Step& step : steps) {
        for (const HostKey key : step.down) {
            rig.key_down(key.virtual_key, key.extended);
        }
        for (const HostKey key : step.up) {
            rig.key_up(key.virtual_key, key.extended);
        }
        rig.run_frames(step.frames);
    }
    rig.run_frames(3);
    choose_input_mode(InputMode::Keyboard);
    mem_write8(kSignal, 2);
    EXPECT_TRUE(rig.run_until(at_prompt, 10)) << screen_text();
    return answer_to(command);
}

// On the 86 board the keys move the stick that they are chosen for, and the other one rests; the keys
// reach the guest as keys only when they do not stand in for the stick.
TEST_F(DosJoystick, TheKeysMoveTheStickChosenAndOnlyThat) {
    Rig rig;
    boot(rig, SoundBoardType::Board86);
    constexpr u8 kJumper = 0xC0;  // the interrupt of the board's default jumpers
    const struct {
        int stick;
        InputMode mode;
        const std::vector<Step>* steps;
        bool moves;
        const char* keys;
        bool swapped = false;
    } cases[] = {
        {1, InputMode::JoyKey1, &kWholeStick, true, " KEYINTS=0 BUFFER=END"},
        {2, InputMode::JoyKey2, &kFewKeys, true, " KEYINTS=0 BUFFER=END"},
        {1, InputMode::JoyKey1, &kFewKeys, true, " KEYINTS=0 BUFFER=END", true},
        {2, InputMode::JoyKey1, &kFewKeys, false, " KEYINTS=0 BUFFER=END"},
        {1, InputMode::JoyKey2, &kFewKeys, false, " KEYINTS=0 BUFFER=END"},
        // Stood in for by no key: the keys are keys, with their codes in the BIOS's buffer.
        {1, InputMode::Keyboard, &kFewKeys, false, " KEYINTS=10 BUFFER=3D 3B 2A 3A 1C END"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("stick " + std::to_string(c.stick) + " mode " +
                     std::to_string(static_cast<int>(c.mode)));
        machine_config.joystick_button_mode = c.swapped;
        const std::string answer = read_stick(rig, "188", c.stick, c.mode, *c.steps);
        EXPECT_THAT(answer, HasSubstr(expected_readings(*c.steps, kJumper, c.moves, c.swapped) + c.keys))
            << answer;
    }

    machine_config.joystick_button_mode = false;

    // The keypad's 4 without Num Lock moves the stick too, and brings its SHIFT, which is a key.
    const std::vector<Step> keypad{{{kKeypadLeft}, {}}, {{}, {kKeypadLeft}}};
    const std::string answer = read_stick(rig, "188", 1, InputMode::JoyKey1, keypad);
    EXPECT_THAT(answer, HasSubstr(expected_readings(keypad, kJumper, true) + " KEYINTS=2 BUFFER=END"))
        << answer;
}

// The boards with an OPN's PSG show the stick at their chip; a board without one, or the 26K of the pair,
// reads all ones there.
TEST_F(DosJoystick, TheBoardsThatHaveThePortShowTheStick) {
    const struct {
        SoundBoardType board;
        std::optional<u8> jumpers;
        const char* port;
        u8 jumper;  // the top bits, or 0xFF for no port
    } cases[] = {
        {SoundBoardType::Board26, {}, "188", 0xC0},
        {SoundBoardType::Board26, 0x81, "088", 0x80},  // its interrupt 10
        {SoundBoardType::Board26, 0x81, "188", 0xFF},
        {SoundBoardType::Board86, 0x76, "288", 0x80},  // its interrupt 10 too
        {SoundBoardType::Board86, 0x7B, "188", 0x40},  // 13
        {SoundBoardType::Board118, {}, "188", 0xC0},
        {SoundBoardType::Board26And86, {}, "188", 0xC0},
        {SoundBoardType::Board26And86, {}, "088", 0xFF},
        {SoundBoardType::None, {}, "188", 0xFF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("board ") + std::to_string(static_cast<int>(c.board)) + " at " + c.port);
        Rig rig;
        boot(rig, c.board, c.jumpers);
        const std::string answer = read_stick(rig, c.port, 1, InputMode::JoyKey1, kFewKeys);
        const bool moves = c.jumper != 0xFF;
        EXPECT_THAT(answer, HasSubstr(expected_readings(kFewKeys, moves ? c.jumper : 0xC0, moves) +
                                      " KEYINTS=0 BUFFER=END"))
            << answer;
    }
}

}  // namespace
}  // namespace mge::test
