// The machine as a whole: its settings made from the configuration, the pacer that keeps its frames to the
// host's time, resets with their memory switches, and when an interrupt that a port write or STI lets in is
// taken.

#include "machine/machine.h"

#include <gtest/gtest.h>

#include "core/cpu/cpu.h"
#include "core/memory/memory.h"
#include "core/scheduler/pacer.h"
#include "core/settings/settings.h"
#include "devices/pic.h"
#include "support/rig.h"
#include "video/gdc/gdc.h"

namespace mge::test {
namespace {

TEST(Machine, SettingsBringTheConfigurationIntoRange) {
    MachineConfig config;
    config.model.assign("Epson");
    config.base_clock = 2227199;
    config.multiple = 40;
    config.ext_mb = 20;
    MachineSettings settings = settings_from_config(config);
    EXPECT_EQ(settings.model, 0x81);
    EXPECT_EQ(settings.real_clock, 1996800 * 32);
    EXPECT_EQ(settings.cpu_mode, 0x20);
    EXPECT_EQ(settings.ext_mb, 13);

    config.model.assign("vm");
    config.base_clock = 2227200;
    config.multiple = 0;
    config.dip[2] |= 0x80;
    settings = settings_from_config(config);
    EXPECT_EQ(settings.model, 1);
    EXPECT_EQ(settings.real_clock, 2457600);
    EXPECT_EQ(settings.ext_mb, 0);
}

TEST(Machine, ThePacerCountsFramePeriodsOfAtMostASecondAtATime) {
    pace_set_rate(440, 24830);
    pace_reset();
    for (int i = 0; i < 2000; ++i) {
        platform::memory::advance_clock(1);
        pace_get_count();
    }
    EXPECT_EQ(pace_get_count(), 112);
    pace_reset();
    platform::memory::advance_clock(5000);
    EXPECT_EQ(pace_get_count(), 56);
}

// Paced to the host, the machine runs an hour of its frames in an hour of the host's: its clocks, the
// calendar's with them, keep the host's time to the frame over a long session at every monitor and clock.
TEST(Machine, ThePacerRunsTheMachinesFramesInRealTime) {
    for (const bool lines_200 : {false, true}) {
        for (const u32 base_clock : {kBaseClock2_5MHz, kBaseClock2MHz}) {
            SCOPED_TRACE(testing::Message() << lines_200 << ' ' << base_clock);
            Rig rig;
            machine_config.base_clock = base_clock;
            if (lines_200) {
                machine_config.dip[0] |= kDip1Lines200;
            }
            rig.power_on();
            rig.boot_to_disk_request();
            const double frames_in_an_hour =
                3600.0 * machine_settings.real_clock / (gdc.display_clocks + gdc.blanking_clocks);
            pace_reset();
            for (int ms = 0; ms < 3600 * 1000; ms += 7) {
                platform::memory::advance_clock(7);
                pace_get_count();
            }
            EXPECT_NEAR(pace_get_count(), frames_in_an_hour, 1);
        }
    }
}

TEST(Machine, AVerticalSyncInterruptThatIsNotTakenIsWithdrawnAndComesAgain) {
    Rig rig;
    rig.power_on();
    rig.boot_to_disk_request();
    rig.start_guest("vsync_withdrawn");
    ASSERT_TRUE(rig.run_until_done());
    rig.run_frames(5);
    EXPECT_EQ(rig.result8(0), 1);     // interrupts taken
    EXPECT_EQ(rig.result8(1), 0x20);  // during a retrace, not when interrupts came on
}

TEST(Machine, AResetAskedForByTheGuestKeepsItsMemorySwitches) {
    Rig rig;
    rig.power_on();
    rig.boot_to_disk_request();
    guest_memory[kMemorySwitches + 4 * kMemorySwitchStride] = 0xA1;
    guest_memory[0x50000] = 1;
    machine_reset_pending = true;
    machine_run_frame(true);

    EXPECT_EQ(cpu.ip, 0xFFF0);
    EXPECT_EQ(guest_memory[0x50000], 0);
    EXPECT_EQ(guest_memory[kMemorySwitches + 4 * kMemorySwitchStride], 0xA1);
    EXPECT_EQ(machine_config.memory_switches[4], 0xA1);
    EXPECT_EQ(config_changes, kMachineConfigChanged);
}

TEST(Machine, WithoutTheTestFirmwareTheBiossDefaultSwitchesDoNotReplaceTheUsers) {
    Rig rig;
    machine_config.run_test_firmware = false;
    machine_config.memory_switches[2] = 0x03;  // 512 KB of main memory
    rig.power_on();
    rig.boot_to_disk_request();
    EXPECT_EQ(guest_memory[kMemorySwitches + 2 * kMemorySwitchStride], 0x04) << "the BIOS's own";
    machine_reset_pending = true;
    machine_run_frame(true);
    machine_save_memswitch();
    EXPECT_EQ(machine_config.memory_switches[2], 0x03);
    EXPECT_EQ(config_changes, 0U);
}

constexpr u16 kHandler = 0x0600;

// Points the vector at a HLT, where the test finds the processor once the interrupt has come.
void put_halting_handler(u8 vector) {
    mem_write16(vector * 4, kHandler);
    mem_write16(vector * 4 + 2, 0);
    guest_memory[kHandler] = 0xF4;
}

// STI lets a waiting request in after one more instruction, even when that instruction is a port write that
// sets a device's timer going.
TEST(Machine, AnInterruptComesAfterTheInstructionBehindStiEvenIfThatArmsATimer) {
    Rig rig;
    rig.power_on();
    rig.start_code(Bytes{
        0x31, 0xC9,                                      // XOR CX,CX
        0xB0, 0x34, 0xE6, 0x77,                          // timer 0 in mode 2, low byte then high byte
        0xB0, 0x00, 0xE6, 0x71,                          //
        0xB0, 0x08,                                      // a count of 800h
        0xFB,                                            // STI, with the keyboard's request waiting
        0xE6, 0x71,                                      // which starts the timer
        0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41,  // INC CX
        0xEB, 0xF6,                                      // and round again
    });
    put_halting_handler(0x09);  // the keyboard's
    pic_raise(kIrqKeyboard);
    machine_run_frame(false);

    EXPECT_EQ(cpu.cs_base + cpu.ip, kHandler);
    EXPECT_EQ(cpu.cx(), 0);
}

// A request that a port write raises while interrupts are on is taken after that instruction, not at the end
// of the slice that is running.
TEST(Machine, ARequestThatAPortWriteRaisesIsTakenAtOnce) {
    Rig rig;
    rig.power_on();
    rig.start_code(Bytes{
        0x31, 0xC9,                                      // XOR CX,CX
        0xB0, 0xEF, 0xE6, 0x02,                          // the RS-232C's request unmasked
        0xB0, 0x05, 0xE6, 0x37,                          // its transmitter interrupt enabled
        0xFB,                                            // STI
        0xE6, 0x30,                                      // a byte sent, and the transmitter ready again
        0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41,  // INC CX
        0xEB, 0xF6,                                      // and round again
    });
    put_halting_handler(0x0C);  // the RS-232C's
    machine_run_frame(false);

    EXPECT_EQ(cpu.cs_base + cpu.ip, kHandler);
    EXPECT_EQ(cpu.cx(), 0);
}

}  // namespace
}  // namespace mge::test
