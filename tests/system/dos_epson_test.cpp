// A program of our own under the real DOS on the EPSON model reads the reset status after resets from real
// and protected mode, switches the ROM bank and copies its shadow in, and DOS goes on.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/memory/memory.h"
#include "core/settings/config.h"
#include "support/dos_console.h"
#include "support/rig.h"

namespace mge::test {
namespace {

using testing::HasSubstr;

class DosEpson : public DosTest {};

TEST_F(DosEpson, ResetStatusRomBankAndShadowAsTheProgramSeesThem) {
    Rig rig;
    machine_config.model.assign("EPSON");
    ASSERT_TRUE(boot_dos(rig, dos_floppy_with({{"dos_epson", "EPSON"}}))) << screen_text();
    EXPECT_EQ(run_command(rig, "EPSON", 15), "\nEPSON done\n") << screen_text();
    EXPECT_THAT(run_command(rig, "VER"), HasSubstr("\nFreeCom version 0.87")) << screen_text();
}

// A board's ROM cannot be written, wherever it sits: a program that writes there (a memory manager looking
// for room, say) finds it unchanged. The EPSON model has RAM of its own in D0000h-DFFFFh, which answers only
// in the pages that hold no ROM.
TEST_F(DosEpson, ABoardsRomCannotBeWritten) {
    const struct {
        const char* model;
        u8 board;
        const char* rom_file;
        u32 rom_address;
        std::vector<const char*> lines;
    } cases[] = {
        {"EPSON", 2, "sound26.rom", 0xD4000, {"\nD0000h RAM\n", "\nD4000h ROM\n", "\nD8000h RAM\n"}},
        {"VX", 4, "sound86.rom", 0xCC000, {"\nCC000h ROM\n"}},
    };
    for (const auto& [model, board, rom_file, rom_address, lines] : cases) {
        SCOPED_TRACE(model);
        Rig rig;
        machine_config.model.assign(model);
        machine_config.sound_board = board;
        machine_config.board26_jumpers = 0xD3;  // its ROM at D4000h
        machine_config.board86_jumpers = 0x7F;  // its ROM at CC000h
        rig.dir.put(rom_file, Bytes(0x4000, 0x26));
        ASSERT_TRUE(boot_dos(rig, dos_floppy_with({{"dos_epson_rom", "ROMRAM"}}))) << screen_text();
        const std::string answer = run_command(rig, "ROMRAM");
        for (const char* line : lines) {
            EXPECT_THAT(answer, HasSubstr(line)) << screen_text();
        }
        const auto rom = guest_area(rom_address, 0x4000);
        EXPECT_EQ(Bytes(rom.begin(), rom.end()), Bytes(0x4000, 0x26));
        EXPECT_THAT(run_command(rig, "VER"), HasSubstr("\nFreeCom version 0.87")) << screen_text();
    }
}

}  // namespace
}  // namespace mge::test
