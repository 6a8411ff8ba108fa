// The reset and re-initialisation services.

#include "firmware/power_on.h"

#include <algorithm>
#include <array>
#include <span>

#include "core/cpu/cpu.h"
#include "core/iobus/iobus.h"
#include "core/memory/memory.h"
#include "core/settings/settings.h"
#include "devices/pit.h"
#include "devices/small_ports.h"
#include "firmware/bootstrap.h"
#include "firmware/floppy_bios.h"
#include "firmware/hard_disk_bios.h"
#include "firmware/keyboard_bios.h"
#include "firmware/ports.h"
#include "firmware/rom_layout.h"
#include "firmware/service.h"
#include "firmware/text_bios.h"
#include "firmware/work_area.h"
#include "storage/fdc.h"
#include "video/crtc.h"
#include "video/gdc/gdc.h"

namespace mge {

namespace {

constexpr std::array<u8, 8> kDefaultMemorySwitches{0x48, 0x05, 0x04, 0x00, 0x01, 0x00, 0x00, 0x6E};

constexpr u32 kBiosVectors = 0x20;
constexpr u32 kBasicVector = 0x1E;

constexpr u8 kRomBankTestFirmware = 0x10;
constexpr std::array<u8, 6> kEnterTestFirmware{0xEE, 0xEA, 0x00, 0x00, 0xFF, 0xFF};  // OUT DX,AL; JMP FFFF:0

constexpr u32 kBoardsWithFmChip = 0x7E;

constexpr auto kPortSetUp = std::to_array<PortWrite>({
    // clang-format off
    // DMA: no channel carries into its bank, and every bank is 0.
    {port::kDmaBankCarry, 0}, {port::kDmaBankCarry, 1}, {port::kDmaBankCarry, 2}, {port::kDmaBankCarry, 3},
    {port::kDmaBank0, 0}, {port::kDmaBank1, 0}, {port::kDmaBank2, 0}, {port::kDmaBank3, 0},
    {port::kDmaMasterClear, 0}, {port::kDmaCommand, 0x40},
    // The counters: a single, longest period; then the beeper, whose count follows the clock.
    {port::kTimerControl, port::timer_control(kPitSystemTimer, port::kTimerInterruptOnCount)},
    {port::kSystemCounter, 0x00}, {port::kSystemCounter, 0x00},
    {port::kTimerControl, port::timer_control(kPitBeep, port::kTimerSquareWave)},
    // The beeper is silent, whatever the program that restarted the machine left sounding.
    {port::kSystemControl, port::kBeeperOffCommand},
    // clang-format on
});

constexpr auto kBaudClockAndPicSetUp = std::to_array<PortWrite>({
    // clang-format off
    // The baud clock waits for the serial set-up.
    {port::kTimerControl, port::timer_control(kPitRs232c, port::kTimerSquareWave)},
    // The master has the vectors from 08h, and the slave, on its level 7, those from 10h.
    {port::kMasterCommand, 0x11},
    {port::kMasterMask, 0x08}, {port::kMasterMask, 0x80}, {port::kMasterMask, 0x1D},
    {port::kSlaveCommand, 0x11},
    {port::kSlaveMask, 0x10}, {port::kSlaveMask, 0x07}, {port::kSlaveMask, 0x09},
    // Only the keyboard and the disks interrupt.
    {port::kMasterMask, 0x7D}, {port::kSlaveMask, 0x71},
    // clang-format on
});

// Register 27h of the FM chip, which controls its timers.
constexpr auto kFmTimerSetUp = std::to_array<PortWrite>({{port::kFmRegister, 0x27}, {port::kFmData, 0x3F}});

bool dip_set(unsigned number, u8 mask) {
    return (machine_config.dip[number - 1] & mask) != 0;
}

constexpr u8 bit_if(bool condition, u8 bit) {
    return condition ? bit : 0;
}

void clear(std::span<u8> area) {
    std::ranges::fill(area, 0);
}

void describe_processor_and_memory() {
    const bool v30 = dip_set(3, kDip3V30);
    mem_write8(work::kSystemType, bit_if(!v30, work::kSystemType286));
    mem_write8(work::kBiosFlags1, work::kBiosFlags1Always | bit_if(v30, work::kBiosFlags1V30) |
                                      bit_if(machine_settings.is_8mhz_family(), work::kBiosFlags1Clock2MHz) |
                                      (bios_memory_switch(3) & work::kBiosFlags1MemorySize));

    // The sixteenth megabyte belongs to the system, so at most 14 follow the first without a gap.
    const u8 megabytes = machine_settings.ext_mb;
    mem_write8(work::kExtendedMemory, std::min<u8>(megabytes, 14) * 8);
    if (megabytes >= 15) {
        mem_write8(work::kHighMemory, megabytes - 15);
    }
}

void describe_display() {
    mem_write8(work::kGraphicsFlags,
               work::kGraphicsFlagsAlways |
                   bit_if(!dip_set(1, kDip1Lines200), work::kGraphicsFlags400LineDisplay) |
                   bit_if(!dip_set(1, kDip1BasicGraphics), work::kGraphicsFlagsExtended) |
                   bit_if((gdc.capabilities & kGdcCapability16Colours) != 0, work::kGraphicsFlags16Colours) |
                   bit_if(grcg.chip_level != kChipLevelNone, work::kGraphicsFlagsGrcg));
    mem_write8(work::kGraphicsMode,
               work::kGraphicsModeAlways | work::kGraphicsModeFlashDraw |
                   bit_if(grcg.chip_level >= kChipLevelEgc, work::kGraphicsModeEgc) |
                   bit_if(!dip_set(2, kDip2SlowGdc), work::kGraphicsModeFastClockAllowed));
    mem_write8(work::kCursorLines, 0x0F);
}

void describe_floppy_drives() {
    bios_write_pointer(work::kFloppyTablesDouble, {rom::kBiosSegment, rom::kFloppyPointersDouble});
    bios_write_pointer(work::kFloppyTablesHigh, {rom::kBiosSegment, rom::kFloppyPointersHigh});
    mem_write8(work::kFloppyMode1M, 0xFF);
    mem_write8(work::kFloppyMode640K, 0xFF);
    if (fdc.has_144_port != 0) {
        bios_set_bits(work::kFloppy144Drives, fdc.equipped, true);
    }

    // A restart through port F0h resets the processor alone, and the controller stays as the last boot left
    // it. It is switched here to the interface that memory switch 5 starts from, which the work area names
    // below, and no drive stays in 1.44 MB mode.
    const bool interface_1m = bios_boot_choice() != BootChoice::Floppy640K;
    const u8 mode = interface_1m ? kFloppyMode1M : kFloppyMode640K;
    fdc_set_mode(mode);
    for (unsigned drive = 0; drive < kFloppyDriveCount; ++drive) {
        fdc_set_144_mode(drive, false);
    }
    bios_set_disk_equipment(mode, true);
    mem_write8(work::kBiosFlags0, work::kBiosFlags0Always | bit_if(interface_1m, work::kBiosFlags0Floppy1M));
}

void describe_hard_disks() {
    if ((machine_settings.disk_interface & kDiskInterfaceSasi) != 0) {
        bios_set_bits(work::kSystemType, work::kSystemTypeSasi, true);
        cpu.ax() = 0x8300;  // INT 1Bh: initialise
        bios_sasi_service();
    }
}

void start_afresh() {
    bios_clear_memory();
    bios_init_vectors();
    bios_init_keyboard();
    bios_init_work_area();
}

}  // namespace

void bios_init_ports() {
    crtc_soft_reset();
    gdc_soft_reset();
    bios_write_ports(kPortSetUp);
    const u16 beep_count = machine_settings.is_8mhz_family() ? kPitBeepCount8MHz : kPitBeepCount10MHz;
    const std::array<PortWrite, 2> beep{
        {{port::kBeepCounter, low_byte(beep_count)}, {port::kBeepCounter, high_byte(beep_count)}}};
    bios_write_ports(beep);
    bios_write_ports(kBaudClockAndPicSetUp);
}

void bios_clear_memory() {
    clear(guest_area(0, kTextVram));
    clear(guest_area(kMegabyte, kMainMemorySize - kMegabyte));
    clear({cpu.extmem, cpu.extmem_size});
    bios_fill_text_vram(' ', kWhiteText);
    for (const u32 plane : kPlanes) {
        clear(guest_area(plane, kPlaneSize));
        clear(guest_area(plane + kSecondPage, kPlaneSize));
    }
    gdc_redraw_layer(GdcId::Graphic);
}

void bios_init_vectors() {
    for (u32 vector = 0; vector < kBiosVectors; ++vector) {
        const u16 offset = mem_read16(rom::kBiosBase + rom::kVectorOffsets + 2 * vector);
        bios_write_pointer(vector_address(vector), {rom::kBiosSegment, offset});
    }
    bios_write_pointer(vector_address(kBasicVector), {rom::kBasicSegment, 0});
}

void bios_init_work_area() {
    describe_processor_and_memory();
    describe_display();
    describe_floppy_drives();
    describe_hard_disks();
}

void bios_init_crt_mode() {
    bios_set_crt_mode(work::kCrtModeBlockGraphics |
                      bit_if(dip_set(2, kDip2Columns40), work::kCrtMode40Columns) |
                      bit_if(dip_set(2, kDip2Rows20), work::kCrtMode20Rows));
}

void bios_reset_entry() {
    bios_init_ports();
    start_afresh();
    bios_text_display_on();

    if (machine_config.run_test_firmware) {
        cpu.dx() = kPortFirmwareBank;
        cpu.al() = kRomBankTestFirmware;
        mem_write_linear_block(work::kBankSwitchCode, kEnterTestFirmware);
        cpu.flags &= ~kFlagCarry;
        return;
    }
    for (u32 number = 1; number <= kDefaultMemorySwitches.size(); ++number) {
        bios_set_memory_switch(number, kDefaultMemorySwitches[number - 1]);
    }
    cpu.flags |= kFlagCarry;
}

void bios_reinit() {
    start_afresh();
    bios_init_crt_mode();

    const bool vx_or_later = (machine_settings.model & ~kModelEpson) >= kModelVx;
    if (vx_or_later && (machine_settings.sound_board & kBoardsWithFmChip) != 0) {
        bios_write_ports(kFmTimerSetUp);
    }
}

}  // namespace mge
