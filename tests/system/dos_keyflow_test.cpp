// Keys pressed as a person and a fast player press them, under the real DOS, as a program sees them flow:
// the bytes at the keyboard's 8251, read by a handler of the program's own that goes on to the BIOS's, or
// polled with the request masked; and what the BIOS then has: its buffer, the shift state and the key groups.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "core/memory/memory.h"
#include "core/settings/config.h"
#include "devices/key_state.h"
#include "support/dos_console.h"
#include "support/rig.h"
#include "support/virtual_keys.h"

namespace mge::test {
namespace {

constexpr u8 kShift = 0x70;
constexpr u8 kCaps = 0x71;
constexpr u8 kF1 = 0x62;
constexpr u8 kBreak = 0x80;

// The PC-98 key codes of the letters A-Z.
constexpr std::array<u8, 26> kLetterCodes{0x1D, 0x2D, 0x2B, 0x1F, 0x12, 0x20, 0x21, 0x22, 0x17,
                                          0x23, 0x24, 0x25, 0x2F, 0x2E, 0x18, 0x19, 0x10, 0x13,
                                          0x1E, 0x14, 0x16, 0x2C, 0x11, 0x2A, 0x15, 0x29};

u8 code_of(char letter) {
    return kLetterCodes[letter - 'A'];
}

// The BIOS's word for a letter, with SHIFT or without.
u16 word_of(char letter, bool shift = false) {
    return static_cast<u16>(code_of(letter) << 8 | (shift ? letter : letter - 'A' + 'a'));
}

// What a key does, and what the program must have seen of it by the next report.
struct Step {
    const char* name;
    std::function<void(Rig&)> play;
    std::vector<u8> bytes = {};   // at the 8251
    std::vector<u16> words = {};  // in the BIOS's buffer
    u8 shift = 0;
    std::vector<u8> held = {};  // the BIOS's key groups
};

// The report of the program, as it prints it.
std::string report(const Step& step) {
    std::string text = "K:";
    char cell[8];
    for (std::size_t i = 0; i < step.bytes.size(); ++i) {
        std::snprintf(cell, sizeof cell, "%s%02X", i > 0 && i % 16 == 0 ? "\n" : " ", step.bytes[i]);
        text += cell;
    }
    text += "\nB:";
    for (std::size_t i = 0; i < step.words.size(); ++i) {
        std::snprintf(cell, sizeof cell, "%s%04X", i > 0 && i % 8 == 0 ? "\n" : " ", step.words[i]);
        text += cell;
    }
    std::array<u8, 16> groups{};
    for (const u8 key : step.held) {
        groups[key >> 3] |= 1U << (key & 7);
    }
    std::snprintf(cell, sizeof cell, "\nS: %02X ", step.shift);
    text += cell;
    for (const u8 group : groups) {
        std::snprintf(cell, sizeof cell, "%02X", group);
        text += cell;
    }
    return text;
}

// The last `count` lines that the program printed, above the function keys' row.
std::string last_lines(std::size_t count) {
    std::vector<std::string> lines = screen_lines();
    lines.pop_back();
    while (!lines.empty() && lines.back().empty()) {
        lines.pop_back();
    }
    std::string text;
    for (std::size_t i = lines.size() >= count ? lines.size() - count : 0; i < lines.size(); ++i) {
        text += (text.empty() ? "" : "\n") + lines[i];
    }
    return text;
}

void down(Rig& rig, u8 key, int frames = 1) {
    rig.key_down(key);
    rig.run_frames(frames);
}

void up(Rig& rig, u8 key, int frames = 1) {
    rig.key_up(key);
    rig.run_frames(frames);
}

// Each letter struck and let go within the same frame.
void taps(Rig& rig, std::string_view letters) {
    for (const char letter : letters) {
        rig.key_down(static_cast<u8>(letter));
        rig.key_up(static_cast<u8>(letter));
        rig.run_frames(1);
    }
}

std::vector<Step> steps() {
    const std::string twenty = "ABCDEFGHIJKLMNOPQRST";
    std::vector<u8> f1_then_twenty_bytes{kF1 | kBreak};
    std::vector<u16> sixteen_words;
    for (const char letter : twenty) {
        f1_then_twenty_bytes.push_back(code_of(letter));
        f1_then_twenty_bytes.push_back(code_of(letter) | kBreak);
        if (sixteen_words.size() < 16) {
            sixteen_words.push_back(word_of(letter));
        }
    }
    const std::string rolled = "ASDFJKL";
    std::vector<u8> rolled_bytes{kShift};
    std::vector<u8> rolled_releases;
    std::vector<u16> rolled_words;
    std::vector<u8> rolled_held{kShift};
    for (const char letter : rolled) {
        rolled_bytes.push_back(code_of(letter));
        rolled_releases.push_back(code_of(letter) | kBreak);
        rolled_words.push_back(word_of(letter, true));
        rolled_held.push_back(code_of(letter));
    }
    rolled_releases.push_back(kShift | kBreak);

    return {
        {"two keys, each struck and let go within a frame",
         [](Rig& rig) {
             rig.key_down('A');
             rig.key_up('A');
             rig.key_down('B');
             rig.key_up('B');
             rig.run_frames(2);
         },
         {0x1D, 0x9D, 0x2D, 0xAD},
         {word_of('A'), word_of('B')}},
        {"SHIFT and seven letters held at once",
         [rolled](Rig& rig) {
             down(rig, kVirtualShift);
             for (const char letter : rolled) {
                 down(rig, static_cast<u8>(letter));
             }
         },
         rolled_bytes, rolled_words, 0x01, rolled_held},
        {"and let go, all in one frame",
         [rolled](Rig& rig) {
             for (const char letter : rolled) {
                 rig.key_up(static_cast<u8>(letter));
             }
             up(rig, kVirtualShift);
         },
         rolled_releases},
        {"A held while S is struck",
         [](Rig& rig) {
             down(rig, 'A', 3);
             down(rig, 'S', 2);
             up(rig, 'S', 2);
         },
         {0x1D, 0x1E, 0x9E},
         {word_of('A'), word_of('S')},
         0,
         {0x1D}},
        {"SHIFT pressed, and A, still held, repeated by the host, and let go",
         [](Rig& rig) {
             down(rig, kVirtualShift);
             down(rig, 'A', 3);  // the host's repeats, with SHIFT's own among them
             down(rig, 'A', 2);
             down(rig, kVirtualShift);
             down(rig, 'A', 2);
             up(rig, 'A');
         },
         {kShift, 0x9D, 0x1D, 0x9D, 0x1D, 0x9D, 0x1D, 0x9D},
         {word_of('A', true), word_of('A', true), word_of('A', true)},
         0x01,
         {kShift}},
        {"SHIFT let go, then F1 held and repeated",
         [](Rig& rig) {
             up(rig, kVirtualShift);
             down(rig, kVirtualF1, 2);
             down(rig, kVirtualF1, 2);
             down(rig, kVirtualF1, 2);
         },
         {0xF0, kF1},
         {0x6200},
         0,
         {kF1}},
        {"F1 let go, then twenty letters struck fast",
         [twenty](Rig& rig) {
             up(rig, kVirtualF1);
             taps(rig, twenty);
         },
         f1_then_twenty_bytes, sixteen_words},
    };
}

class DosKeyFlow : public DosTest {
protected:
    void SetUp() override {
        DosTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        ASSERT_TRUE(boot_dos(rig, dos_floppy_with({{"dos_keyflow", "KEYFLOW"}}))) << screen_text();
    }

    void start(std::string_view mode) {
        type_line(rig, "KEYFLOW " + std::string(mode));
        ASSERT_TRUE(rig.run_until([] { return last_lines(1) == "["; }, 5)) << screen_text();
        rig.run_frames(5);
    }

    // Plays each step, and compares the program's report of it with what the step expects; without the
    // BIOS, it has nothing.
    void play_steps(const std::vector<Step>& steps, bool bios_sees = true) {
        for (Step step : steps) {
            SCOPED_TRACE(step.name);
            step.play(rig);
            rig.run_frames(3);
            if (!bios_sees) {
                step.words.clear();
                step.shift = 0;
                step.held.clear();
            }
            const std::string expected = report(step);
            const std::size_t lines =
                static_cast<std::size_t>(std::count(expected.begin(), expected.end(), '\n')) + 1;
            mem_write8(kSignal, 1);
            rig.run_until([&] { return last_lines(lines) == expected; }, 2);
            EXPECT_EQ(last_lines(lines), expected) << screen_text();
        }
        mem_write8(kSignal, 0xFF);
        EXPECT_TRUE(rig.run_until(at_prompt, 5)) << screen_text();
    }

    Rig rig;
};

TEST_F(DosKeyFlow, AHandlerBeforeTheBiosAndTheBiosSeeEveryKeyAlike) {
    start("C");
    play_steps(steps());
}

TEST_F(DosKeyFlow, AProgramThatPollsThe8251WithTheRequestMaskedGetsEveryByte) {
    start("P");
    play_steps(steps(), false);
}

// A key that locks goes down once however long it is held: the host's repeats of it are no new presses.
TEST_F(DosKeyFlow, AKeyThatLocksIsPressedOnceHoweverLongTheHostRepeatsIt) {
    machine_config.mechanical_keys = kMechanicalShift;
    start("C");
    play_steps({
        {"a SHIFT that locks, held while the host repeats it, and A struck",
         [](Rig& rig) {
             for (int i = 0; i < 4; ++i) {
                 down(rig, kVirtualShift, 2);
             }
             down(rig, 'A', 2);
             up(rig, 'A');
             up(rig, kVirtualShift);
         },
         {kShift, 0x1D, 0x9D},
         {word_of('A', true)},
         0x01,
         {kShift}},
        {"CAPS held while the host repeats it",
         [](Rig& rig) {
             for (int i = 0; i < 3; ++i) {
                 down(rig, kVirtualCaps, 2);
             }
             up(rig, kVirtualCaps);
         },
         {kCaps},
         {},
         0x03,
         {kShift, kCaps}},
        {"both struck again, which lets them go",
         [](Rig& rig) {
             down(rig, kVirtualShift, 2);
             up(rig, kVirtualShift, 2);
             down(rig, kVirtualCaps, 2);
             up(rig, kVirtualCaps, 2);
         },
         {kShift | kBreak, kCaps | kBreak}},
    });
    machine_config.mechanical_keys = 0;
}

}  // namespace
}  // namespace mge::test
