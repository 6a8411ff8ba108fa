// What a program under the real DOS finds where nothing is fitted: the gate of address line 20 closed and
// opened through ports F2h and F6h, the option-ROM area, plane E and the ROM against writes, and the ports
// of sound boards that are not there, on machines set up in turn.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/settings/config.h"
#include "support/dos_console.h"
#include "support/rig.h"

namespace mge::test {
namespace {

using testing::HasSubstr;

class DosHoles : public DosTest {};

// The blank-separated words of the answer's line that begins with the label, the label taken off.
std::vector<std::string> words_of(std::string_view answer, std::string_view label) {
    std::istringstream line(line_of(answer, label).substr(label.size()));
    std::vector<std::string> words;
    for (std::string word; line >> word;) {
        words.push_back(word);
    }
    return words;
}

constexpr const char* kNothing = "FF/FFFF";

TEST_F(DosHoles, WhatAProgramFindsWhereNothingIsFitted) {
    const struct {
        const char* what;
        u8 board;
        bool color16;
        u8 ext_mb;
    } cases[] = {
        {"no sound board, 8 colours, no extended memory", 0x00, false, 0},
        {"the 26K, 16 colours, 1 MB", 0x02, true, 1},
        {"the 86, 16 colours, 4 MB", 0x04, true, 4},
    };
    Rig rig;
    bool powered = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        machine_config.sound_board = c.board;
        machine_config.color16 = c.color16;
        machine_config.ext_mb = c.ext_mb;
        ASSERT_TRUE(boot_or_reset_dos(rig, powered, {{"dos_holes", "HOLES"}})) << screen_text();
        const std::string answer = run_command(rig, "HOLES", 10);

        // DOS leaves the line off; F2h opens it, F6h 03h closes it and 02h opens it again.
        EXPECT_EQ(line_of(answer, "GATE="), "GATE=WFF OFE WFF OFE WFF") << answer;

        // C0000h-CFFFFh are the memory windows, which show memory of their own; not asked here.
        const std::vector<std::string> memory = words_of(answer, "MEM=");
        ASSERT_EQ(memory.size(), 6U) << answer;
        for (const int i : {4, 5}) {
            EXPECT_EQ(memory[i].back(), '-') << "D0000h-DFFFFh took a write: " << memory[i];
        }
        // E0000h in the 8-colour mode, the ROM at E8000h, F0000h and F8000h, and E0000h in the 16-colour
        // mode, where only the 16-colour board has plane E.
        const std::vector<std::string> rom = words_of(answer, "ROM=");
        ASSERT_EQ(rom.size(), 5U) << answer;
        EXPECT_EQ(rom[0], std::string(kNothing) + "-") << "plane E in the 8-colour mode";
        for (const int i : {1, 2, 3}) {
            EXPECT_EQ(rom[i].back(), '-') << "the ROM took a write: " << rom[i];
        }
        if (c.color16) {
            EXPECT_EQ(rom[4].back(), 'W') << answer;
        } else {
            EXPECT_EQ(rom[4], std::string(kNothing) + "-") << answer;
        }

        // 088h 188h 18Ch 288h 388h 08Eh A460h: what no board of the case answers.
        const std::vector<std::string> boards = words_of(answer, "BOARDS=");
        ASSERT_EQ(boards.size(), 7U) << answer;
        const std::vector<int> absent = c.board == 0x00   ? std::vector<int>{0, 1, 2, 3, 4, 5, 6}
                                        : c.board == 0x02 ? std::vector<int>{0, 2, 3, 4, 5, 6}
                                                          : std::vector<int>{0, 3, 4, 5};
        for (const int i : absent) {
            EXPECT_EQ(boards[i], kNothing) << "port " << i << " of " << answer;
        }
        const std::vector<std::string> free = words_of(answer, "FREE=");
        ASSERT_EQ(free.size(), 4U) << answer;
        EXPECT_EQ(free[0], kNothing) << answer;
        EXPECT_EQ(free[1], kNothing) << answer;
    }
}

}  // namespace
}  // namespace mge::test
