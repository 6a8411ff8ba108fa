// Port decoding, option ROMs and the MIDI interface's place in the reset.

#include "sound/boards/sound_bus.h"

#include <algorithm>
#include <string>

#include "base/host_file.h"
#include "core/memory/memory.h"
#include "core/settings/config.h"
#include "sound/boards/mpu98.h"

namespace mge {

namespace {

constexpr std::array<DeviceHook, 1> kResetList{mpu_reset};
constexpr std::array<DeviceHook, 1> kBindList{mpu_bind};

constexpr u32 kRomSize = 0x4000;
constexpr u32 kFirstRomSlot = 0xC8000;
constexpr unsigned kRomSlots = 4;

// The sound BIOS's entry table: one entry, for INT D2h, at offset 8, where a RETF stands.
constexpr u32 kEntryTableOffset = 0x2E00;
constexpr std::array<u8, 9> kStubEntryTable{0x01, 0x00, 0x00, 0x00, 0xD2, 0x00, 0x08, 0x00, 0xCB};

// The EPSON model's word of free pages has a bit for every 4 KB of the option ROM area.
constexpr u32 kEpsonPageSize = 0x1000;
constexpr u32 kRomPageBits = (1U << (kRomSize / kEpsonPageSize)) - 1;

// What a short file held stays in memory.
bool srom_try_file(u32 address, std::string_view name) {
    const HostFile file = hf_open_read(machine_support_path("sound" + std::string(name) + ".rom"));
    if (!file || hf_read(file, guest_area(address, kRomSize)) != kRomSize) {
        return false;
    }
    if (address >= kOptionRomArea) {
        cpu.epson_free_pages &= ~(kRomPageBits << (address - kOptionRomArea) / kEpsonPageSize);
    }
    return true;
}

}  // namespace

void sbus_attach_ports(Port base, const std::array<IoWriteHandler, 4>& writers,
                       const std::array<IoReadHandler, 4>& readers) {
    for (std::size_t i = 0; i < writers.size(); ++i) {
        ioport_set_writer_12bit(base + 2 * i, writers[i]);
        ioport_set_reader_12bit(base + 2 * i, readers[i]);
    }
}

void sbus_reset_devices() {
    ioport_run_hooks(kResetList);
}

void sbus_bind_devices() {
    ioport_run_hooks(kBindList);
}

void srom_load(u32 address, std::string_view name) {
    mem_mark_option_rom(address);
    if (!srom_try_file(address, name) && !srom_try_file(address, "")) {
        std::ranges::copy(kStubEntryTable, &guest_memory[address + kEntryTableOffset]);
    }
}

void srom_load_slot(unsigned slot, std::string_view name) {
    if (slot < kRomSlots) {
        srom_load(kFirstRomSlot + slot * kRomSize, name);
    }
}

}  // namespace mge
