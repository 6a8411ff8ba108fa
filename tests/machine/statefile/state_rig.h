// The whole machine with a state file, and the kinds of machine that it has to hold.

#pragma once

#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>

#include "core/settings/config.h"
#include "machine/statefile/state_file.h"
#include "sound/boards/sound_board.h"
#include "storage/disk_binding.h"
#include "support/disk_images.h"
#include "support/patches.h"
#include "support/rig.h"
#include "support/state_image.h"
#include "video/crtc.h"

namespace mge::test {

using Board = SoundBoardType;

// An entry that names only its board is a VX on the 2.5 MHz base clock, so that the table below
// spells out a model or a clock just where it differs.
struct MachineKind {
    const char* name;
    Board board;
    const char* model = "VX";
    u32 base_clock = kBaseClock2_5MHz;
};

// GoogleTest finds this by argument-dependent lookup and prints the name of a kind instead of the
// bytes of the struct.
inline void PrintTo(const MachineKind& kind, std::ostream* out) {
    *out << kind.name;
}

constexpr MachineKind kMachineKinds[] = {
    {"NoBoard", Board::None, "VM"},
    {"Board14", Board::Board14},
    {"Board26", Board::Board26, "VX", kBaseClock2MHz},
    {"Board86", Board::Board86},
    {"Board26And86", Board::Board26And86},
    {"Board86Adpcm", Board::Board86Adpcm},
    {"Board118", Board::Board118},
    {"Speak", Board::Speak},
    {"Spark", Board::Spark},
    {"Amd98", Board::Amd98},
    {"Epson", Board::Board86, "EPSON", kBaseClock2MHz},
};

class StateRig : public Rig {
public:
    // This only fills in the configuration. The machine is not yet on, and a test calls power_on()
    // or start_busy_guest() when it is ready.
    explicit StateRig(const MachineKind& kind = {"", Board::Board86}) {
        machine_config.sound_board = static_cast<u8>(kind.board);
        machine_config.model.assign(kind.model);
        machine_config.base_clock = kind.base_clock;
        machine_config.charger_level = kChipLevelEgc;
        machine_config.real_palette = true;
        machine_config.latency_ms = 100;
        put_sine_bank(dir);
    }

    // Switches on, with a new disk in the first drive, and starts tests/guest/busy_machine.asm.
    void start_busy_guest() {
        power_on();
        diskbind_insert_fdd(0, dir.put("disk.d88", make_d88(kFloppy2HD)));
        start_guest("busy_machine");
    }

    // Hands back what was written to the file, so that a test can change the image and give it to
    // load(image), which writes it over the same file. A failed save is reported without ending
    // the test, and the file is read even then.
    StateImage save() {
        EXPECT_TRUE(snap_save(state_path));
        return StateImage(read_file(state_file));
    }
    SnapResult check() { return snap_check(state_path, report.bytes); }
    [[nodiscard]] SnapResult load() const { return snap_load(state_path); }
    [[nodiscard]] SnapResult load(const StateImage& image) const {
        write_file(state_file, image.bytes());
        return load();
    }

    // The order of these two matters: state_path is made from state_file, and members are
    // initialised in the order of their declaration.
    const std::filesystem::path state_file = dir / "machine.sav";
    const std::string state_path = internal_path(state_file);
    FixedText<256> report;
};

}  // namespace mge::test
