// The console of the real DOS as programs drive it with escape sequences: cursor moves, saving and restoring
// the cursor, clearing, attributes, the function keys' line, the cursor's display and the 20-row mode, with
// Shift-JIS text across the right edge and the last line, tabs, backspace and a carriage return alone; then
// the same output through a file and TYPE. Each stage is checked in text VRAM, in the cursor that the text
// GDC shows, in the CRT mode of the BIOS and on the CRT controller.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "core/memory/memory.h"
#include "firmware/work_area.h"
#include "support/dos_console.h"
#include "support/fat12.h"
#include "support/rig.h"
#include "video/crtc.h"
#include "video/gdc/gdc.h"

namespace mge::test {
namespace {

class DosAnsi : public DosTest {};

u16 code_at(int row, int column) {
    return mem_read16(kTextVram + 2 * (row * 80 + column));
}

u8 attribute_at(int row, int column) {
    return mem_read8(kTextAttributes + 2 * (row * 80 + column));
}

// The cells of a row from a column, as "code/attribute".
std::string cells(int row, int column, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        char part[16];
        std::snprintf(part, sizeof part, "%04X/%02X ", code_at(row, column + i),
                      attribute_at(row, column + i));
        text += part;
    }
    return text;
}

// The cursor that the text GDC shows: where, and whether at all.
struct Cursor {
    int row;
    int column;
    bool shown;
    bool operator==(const Cursor&) const = default;
};

Cursor cursor() {
    const GdcUnit& unit = gdc_unit(GdcId::Text);
    const u16 address = unit.cursor_word;
    return {address / 80, address % 80, (unit.cursor_form[0] & 0x80) != 0};
}

void PrintTo(const Cursor& c, std::ostream* out) {
    *out << "(" << c.row << ", " << c.column << (c.shown ? ", shown)" : ", hidden)");
}

const std::string kKeyLine = "      C1     CU     CA     S1     SU       VOID   NWL    INS    REP     ^Z";

// What each stage leaves: lines of the screen (as screen_lines reads them) and the cursor.
struct Stage {
    std::vector<std::pair<int, std::string>> lines;
    Cursor cursor;
};

const Stage kStages[] = {
    {{{4, "         X"}, {24, kKeyLine}}, {4, 10, true}},
    {{{2, "           b"}, {4, "         Xa"}, {5, "            c   ed"}}, {5, 17, true}},
    {{{5, "            c   eback"}, {19, "far"}}, {5, 21, true}},
    {{{9, std::string(19, 'Z')}}, {9, 19, true}},
    {{{11, "RBUS01234567rbmn"}}, {11, 16, true}},
    {{{24, ""}}, {11, 16, true}},                               // ESC[>1h: the function keys' line goes
    {{{24, kKeyLine}}, {11, 16, false}},                        // ESC[>1l, ESC[>5h
    {{{0, "twenty"}, {19, kKeyLine}, {20, ""}}, {0, 6, true}},  // ESC[>5l, ESC[>3h
    {{{22, "??k" + std::string(75, ' ') + "??"}, {23, "j"}, {24, kKeyLine}}, {23, 1, true}},
    {{{2, "        A"}, {3, "ab      C"}, {4, "XYcdef"}, {5, "MK?"}}, {5, 2, true}},
    {{{21, "??k" + std::string(75, ' ') + "??"}, {22, "j"}, {23, ""}, {24, "??q"}}, {24, 3, true}},
    {{{0, std::string(77, ' ') + "??"}, {1, "??w"}, {24, kKeyLine}}, {2, 0, true}},
};

TEST_F(DosAnsi, EscapeSequencesAndKanjiAtTheEdges) {
    Rig rig;
    ASSERT_TRUE(boot_dos(rig, dos_floppy_with({{"dos_ansi", "ANSI"}}))) << screen_text();
    type_line(rig, "ANSI");
    for (std::size_t stage = 0; stage < std::size(kStages); ++stage) {
        SCOPED_TRACE("stage " + std::to_string(stage));
        if (stage > 0) {
            mem_write8(kSignal, 1);  // the program prints its next stage
        }
        rig.run_frames(20);
        const std::vector<std::string> lines = screen_lines();
        for (const auto& [row, text] : kStages[stage].lines) {
            EXPECT_EQ(lines[row], text) << "row " << row << "\n" << screen_text();
        }
        EXPECT_EQ(cursor(), kStages[stage].cursor) << screen_text();
        const bool twenty = stage == 7;
        EXPECT_EQ(mem_read8(work::kCrtMode), work::kCrtMode400Lines | (twenty ? work::kCrtMode20Rows : 0));
        EXPECT_EQ(crtc.pl, twenty ? 0x1E : 0x00);
        EXPECT_EQ(crtc.bl, twenty ? 0x11 : 0x0F);
        EXPECT_EQ(gdc_unit(GdcId::Text).cursor_form[0] & 0x1F, twenty ? 0x13 : 0x0F);
        switch (stage) {
            case 4:
                EXPECT_EQ(cells(11, 0, 16),
                          "0052/E5 0042/E3 0055/E9 0053/E0 0030/01 0031/41 0032/81 0033/C1 "
                          "0034/21 0035/61 0036/A1 0037/E1 0072/45 0062/25 006D/8F 006E/E1 ");
                break;
            case 8:
                EXPECT_EQ(cells(22, 0, 3) + cells(22, 78, 2) + cells(23, 0, 1),
                          "4114/E1 4194/E1 006B/E1 7A1B/E1 7A9B/E1 006A/E1 ");
                break;
            case 11:
                EXPECT_EQ(cells(0, 77, 3) + cells(1, 0, 3),
                          "4114/E1 4194/E1 0020/E1 7A1B/E1 7A9B/E1 0077/E1 ");
                break;
            default:
                break;
        }
    }
    mem_write8(kSignal, 1);
    ASSERT_TRUE(rig.run_until(at_prompt, 5)) << screen_text();
    const std::string direct = cells(0, 0, 160);
    const Cursor direct_cursor = cursor();

    // The same output into a file holds the sequences as they were printed, and TYPE shows them as the
    // program did.
    run_command(rig, "ANSI F > A:\\OUT.TXT", 20);
    const std::optional<Bytes> file = fat12_root_file(read_file(rig.dir / kDosFloppy), "OUT.TXT");
    ASSERT_TRUE(file.has_value());
    ASSERT_GT(file->size(), 300U);
    EXPECT_EQ(std::string(file->begin(), file->begin() + 4), "\x1B[2J");
    EXPECT_EQ(std::string(file->end() - 3, file->end()), "w\r\n");
    type_line(rig, "TYPE A:\\OUT.TXT");
    ASSERT_TRUE(rig.run_until(at_prompt, 20)) << screen_text();
    EXPECT_EQ(cells(0, 0, 160), direct) << screen_text();
    EXPECT_EQ(cursor(), direct_cursor) << screen_text();
    EXPECT_EQ(mem_read8(work::kCrtMode), work::kCrtMode400Lines);
}

}  // namespace
}  // namespace mge::test
