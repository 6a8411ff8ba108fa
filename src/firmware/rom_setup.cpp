// Builds the ROM area. A "bios.rom" contributes its ROM BASIC and whatever else guest software looks for in
// it; the stub, its tables and the test firmware are always our own, so that every service is native.

#include "firmware/rom_setup.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>
#include <vector>

#include "base/host_file.h"
#include "core/memory/memory.h"
#include "core/settings/settings.h"
#include "firmware/rom_layout.h"

namespace mge {

namespace {

// Assembled from rom/*.asm by the build.
constexpr u8 kBasicPlaceholder[] = {
#include "rom_basic_placeholder.inc"
};
constexpr u8 kBiosStub[] = {
#include "rom_bios_stub.inc"
};
constexpr u8 kDiskTables[] = {
#include "rom_disk_tables.inc"
};
constexpr u8 kKeyTables[] = {
#include "rom_key_tables.inc"
};
constexpr u8 kLioImage[] = {
#include "rom_lio.inc"
};
constexpr u8 kTestFirmware[] = {
#include "rom_test_firmware.inc"
};

// Guest software compares this to tell an NEC machine from a compatible one.
constexpr u32 kNoticeAddress = 0xE8DD8;
constexpr std::string_view kNotice = "Copyright (C) 1983 by NEC Corporation";

// Where rom/test_firmware.asm keeps its title, with the two zeros that end it.
constexpr std::size_t kTestFirmwareTitle = 0x1CE3;
constexpr std::size_t kTestFirmwareTitleSize = 39;

constexpr u32 kFirmwareNameAddress = 0xF538E;
constexpr auto kFirmwareName = std::span(kTestFirmware).subspan<kTestFirmwareTitle, kTestFirmwareTitleSize>();

// The two checksummed areas, the BASIC's and the BIOS bank, and the place of each one's balance bytes.
constexpr u32 kBasicSize = kBiosBank - kRomArea;
constexpr u32 kBasicBalance = 0xB1F0;
constexpr u32 kBiosBalance = 0x7FFE;

constexpr u32 kTestFirmwareBank = kSecondRomBank + kBasicSize;
constexpr u16 kTestFirmwareSegment = kBiosBank >> 4;
constexpr u32 kResetJump = 0x7FF0;  // in either bank

// The test firmware's entries, one for each model's name on the screen.
constexpr u16 kTestEntryVx = 0;
constexpr u16 kTestEntryEpson = 4;
constexpr u16 kTestEntryVm = 8;

constexpr u8 kModelByteWithCartridges = 0xFD;

constexpr u8 kOpcodeJumpFar = 0xEA;
constexpr std::array<u8, 2> kBootstrapCell{0x90, 0xCB};  // NOP, RETF

// In the order of rom/disk_tables.asm.
struct FloppyTablePlace {
    u16 table;
    u16 unit_pointers;
};
constexpr std::array<FloppyTablePlace, 3> kFloppyTablePlaces{{
    {rom::kFloppyTable144, rom::kFloppyPointers144},
    {rom::kFloppyTableHigh, rom::kFloppyPointersHigh},
    {rom::kFloppyTableDouble, rom::kFloppyPointersDouble},
}};

void place(u32 address, std::span<const u8> bytes) {
    std::ranges::copy(bytes, guest_memory.begin() + address);
}

void place_far_jump(u32 address, u16 segment, u16 offset) {
    place(address, std::array{kOpcodeJumpFar, low_byte(offset), high_byte(offset), low_byte(segment),
                              high_byte(segment)});
}

// Nothing reaches the ROM area unless the whole file does.
bool load_bios_file() {
    const HostFile file = hf_open_read(machine_support_path("bios.rom"));
    if (!file || hf_get_size(file) != kRomAreaSize) {
        return false;
    }
    std::vector<u8> image(kRomAreaSize);
    if (!hf_read_at(file, 0, image)) {
        return false;
    }
    place(kRomArea, image);
    return true;
}

// The ROM of a later machine announces a Plug and Play BIOS, whose hardware is not here.
void hide_plug_and_play() {
    for (u32 address = 0xF0000; address < kMegabyte; address += 16) {
        if (load_le<u32>(&guest_memory[address]) == four_cc("$PnP")) {
            std::swap(guest_memory[address], guest_memory[address + 2]);
            return;
        }
    }
}

void install_basic_placeholder() {
    place(rom::kBasicBase, kBasicPlaceholder);
    if (!machine_settings.is_epson()) {
        place(kNoticeAddress, bytes_of_text(kNotice));
        place(kFirmwareNameAddress, kFirmwareName);
    }
    bios_balance_checksum(guest_area(kRomArea, kBasicSize), kBasicBalance);
}

void install_floppy_tables() {
    std::span<const u8> tables = kDiskTables;
    for (const auto& [table, unit_pointers] : kFloppyTablePlaces) {
        const std::array pointers{table, table, table, table};
        place(rom::kBiosBase + unit_pointers, bytes_of(pointers));
        place(rom::kBiosBase + table, tables.first(rom::kFloppyTableSize));
        tables = tables.subspan(rom::kFloppyTableSize);
    }
}

void install_bios() {
    place(rom::kBiosBase, kBiosStub);
    place(rom::kBiosBase + rom::kKeyTables, kKeyTables);
    install_floppy_tables();
    place(rom::kBiosBase + rom::kCellBootstrap, kBootstrapCell);
    place(rom::kBiosBase + rom::kCellBootLoad, kBootstrapCell);
    place_far_jump(kBiosBank + kResetJump, rom::kBiosSegment, 0);
    bios_balance_checksum(guest_area(kBiosBank, kBankSize), kBiosBalance);
    // Programs written for other machines as well read FFFFEh as a model byte, and take FDh there for a
    // machine with cartridge ROMs, which they then search for. The balance byte could be FDh by chance, so
    // then a spare byte of the stub takes one of the sum instead.
    u8& balance = guest_memory[kBiosBank + kBiosBalance];
    if (balance == kModelByteWithCartridges) {
        ++guest_memory[rom::kBiosBase + rom::kChecksumSpare];
        --balance;
    }
}

u16 test_firmware_entry() {
    if (machine_settings.is_epson()) {
        return kTestEntryEpson;
    }
    return machine_settings.model == kModelVm ? kTestEntryVm : kTestEntryVx;
}

// The second bank repeats the BASIC under the test firmware. The EPSON model can overwrite that bank and
// restores the firmware from the copy.
void install_second_bank() {
    place(kSecondRomBank, guest_area(kRomArea, kBasicSize));
    place(kTestFirmwareBank, kTestFirmware);
    place_far_jump(kTestFirmwareBank + kResetJump, kTestFirmwareSegment, test_firmware_entry());
    place(kTestFirmwareCopy, guest_area(kTestFirmwareBank, kBankSize));
}

}  // namespace

void bios_balance_checksum(std::span<u8> area, std::size_t position) {
    std::array<u8, 2> sums{};
    for (std::size_t i = 0; i < area.size(); ++i) {
        sums[i % 2] += area[i];
    }
    area[position] -= sums[0];
    area[position + 1] -= sums[1];
}

void lio_install_image() {
    place(rom::kLioBase, kLioImage);
}

void bios_install_firmware() {
    if (load_bios_file()) {
        machine_settings.rom_flags |= kRomBiosLoaded;
        hide_plug_and_play();
    } else {
        install_basic_placeholder();
        lio_install_image();
    }
    install_bios();
    install_second_bank();
}

}  // namespace mge
