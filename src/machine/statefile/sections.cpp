// The section table, and the kinds of section that are records or stretches of memory.
// Not saved: the printer port, who holds each key that is down (only which are, so that the guest sees them
// come up after the load, as the host holds none then), the built-in glyphs, the second ROM bank of the NEC
// models, and how far the envelopes and drums of a sound board have got.

#include "machine/statefile/sections.h"

#include <algorithm>
#include <type_traits>
#include <utility>

#include "core/cpu/cpu.h"
#include "core/host.h"
#include "core/memory/memory.h"
#include "core/settings/settings.h"
#include "devices/artic.h"
#include "devices/calendar.h"
#include "devices/control_port.h"
#include "devices/epson_rom_control.h"
#include "devices/key_state.h"
#include "devices/keyboard.h"
#include "devices/memory_windows.h"
#include "devices/mouse.h"
#include "devices/pic.h"
#include "devices/pit.h"
#include "devices/rs232c.h"
#include "devices/small_ports.h"
#include "devices/system_port.h"
#include "devices/upd4990.h"
#include "firmware/unstable_sector.h"
#include "sound/boards/amd98.h"
#include "sound/boards/board14.h"
#include "sound/boards/mpu98.h"
#include "sound/generators/beeper.h"
#include "storage/fdc.h"
#include "video/crtc.h"
#include "video/egc/egc.h"
#include "video/font/cg_window.h"
#include "video/font/font_rom.h"
#include "video/gdc/gdc.h"
#include "video/render/palette.h"
#include "video/render/text_layer.h"
#include "video/vram.h"

namespace mge {

namespace {

using Kind = SnapSectionKind;

// --- Records

// `Saved` is the record's type, or the base of it that is saved.
template <auto& kRecord, typename Saved = std::remove_reference_t<decltype(kRecord)>>
constexpr SnapSectionSpec record(std::string_view name, Kind kind = Kind::Raw) {
    return {name, kind, [](SnapFile& file) { return snap_write_record<Saved>(file, kRecord); },
            [](SnapFile& file) { return snap_result(snap_read_record<Saved>(file, kRecord)); },
            sizeof(Saved)};
}

// --- Memory

struct MemoryArea {
    u32 offset;  // in GuestMemory
    u32 size;
};

constexpr MemoryArea kMainAreas[] = {
    {0, kMainMemorySize}, {kSecondPage + kPlaneB, 3 * kPlaneSize}, {kSecondPage + kPlaneE, kPlaneSize}};
constexpr u32 kMainAreasSize = kMainMemorySize + kPlaneCount * kPlaneSize;
constexpr MemoryArea kEpsonAreas[] = {{kTestFirmwareCopy, kBankSize}, {kSecondRomBank, kRomAreaSize}};
// The shadow in which the guest builds the second bank follows them; files written before it was kept end
// without it.
constexpr MemoryArea kEpsonShadow[] = {{kRomShadow, kRomAreaSize}};

bool write_areas(SnapFile& file, std::span<const MemoryArea> areas) {
    return std::ranges::all_of(
        areas, [&file](MemoryArea area) { return snap_write(file, guest_area(area.offset, area.size)); });
}

bool read_areas(SnapFile& file, std::span<const MemoryArea> areas) {
    return std::ranges::all_of(
        areas, [&file](MemoryArea area) { return snap_read(file, guest_area(area.offset, area.size)); });
}

bool write_memory(SnapFile& file) {
    return write_areas(file, kMainAreas);
}

SnapResult read_memory(SnapFile& file) {
    return snap_result(read_areas(file, kMainAreas));
}

bool write_extended_memory(SnapFile& file) {
    return cpu.extmem == nullptr || snap_write(file, {cpu.extmem, cpu.extmem_size});
}

SnapResult read_extended_memory(SnapFile& file) {
    return snap_result(cpu.extmem == nullptr || snap_read(file, {cpu.extmem, cpu.extmem_size}));
}

bool write_epson(SnapFile& file) {
    return !machine_settings.is_epson() ||
           (snap_write_record(file, epson_rom_ctl) && write_areas(file, kEpsonAreas) &&
            write_areas(file, kEpsonShadow));
}

SnapResult read_epson(SnapFile& file) {
    const bool loaded = snap_read_record(file, epson_rom_ctl) && read_areas(file, kEpsonAreas);
    if (loaded && file.bytes_left() >= kRomAreaSize) {
        return snap_result(read_areas(file, kEpsonShadow));
    }
    // A file without the shadow has it start as the bank. Were it left empty, the guest's next commit would
    // wipe the bank.
    std::ranges::copy(guest_area(kSecondRomBank, kRomAreaSize), &guest_memory[kRomShadow]);
    return snap_result(loaded);
}

bool write_user_characters(SnapFile& file) {
    return snap_write(file, fontrom_get_user_glyphs());
}

SnapResult read_user_characters(SnapFile& file) {
    UserGlyphs glyphs{};
    if (!snap_read(file, glyphs)) {
        return kSnapFailed;
    }
    fontrom_put_user_glyphs(glyphs);
    return kSnapOk;
}

// --- The keys that are down, in a file only when one is

HeldKeys held_at_save{};

bool write_held_keys(SnapFile& file) {
    const HeldKeys held = keys_held();
    return held == HeldKeys{} || snap_write_record(file, held);
}

SnapResult read_held_keys(SnapFile& file) {
    return snap_result(snap_read_record(file, held_at_save));
}

// --- A HLT at CS:IP that has not run yet, in a file only when there is one

bool halt_not_run_at_save = false;

bool write_halt_not_run(SnapFile& file) {
    return !cpu_before_halt_not_run() || snap_write_record(file, u32{1});
}

SnapResult read_halt_not_run(SnapFile& file) {
    u32 not_run = 0;
    const bool read = snap_read_record(file, not_run);
    halt_not_run_at_save = read && not_run != 0;
    return snap_result(read);
}

// --- How far the repeats of a read with a data error have got, in a file only while one may follow

UnstableRead unstable_at_save{};

bool write_unstable_read(SnapFile& file) {
    const UnstableRead state = bios_unstable_state();
    return state.active == 0 || snap_write_record(file, state);
}

SnapResult read_unstable_read(SnapFile& file) {
    return snap_result(snap_read_record(file, unstable_at_save));
}

// --- What the keyboard's interface holds for the guest, and how it is set, in a file only when a freshly
// reset interface would differ

bool write_keyboard(SnapFile& file) {
    return !kbd_differs_from_reset() || snap_write_record(file, kbd_record());
}

SnapResult read_keyboard(SnapFile& file) {
    KbdRecord record{};
    return snap_result(snap_read_record(file, record) && kbd_restore(record));
}

// --- The back ends of the MIDI interface and the RS-232C

struct CommBlockHeader {
    u32 total_size;  // with this header
    std::array<char, 4> tag;
    std::array<u32, 2> reserved;
};
static_assert(sizeof(CommBlockHeader) == CommStateBlock::kHeaderSize);

bool write_comm_device(SnapFile& file, const CommHandle& device) {
    CommStateBlock block;
    if (!device || !device->message(CommMessage::GetState, &block)) {
        return true;
    }
    return snap_write_record(file, CommBlockHeader{block.total_size(), block.tag, {}}) &&
           snap_write(file, block.payload);
}

// A guest that found the MIDI interface before the machine was saved waits on it for each byte that it sends,
// and would wait for ever on an interface that is gone. Where this host has no synthesizer to give it (no
// tone bank, no audio device), this stands in: the interface stays, its bytes go nowhere at the rate of the
// wire, and its saved state goes on into the next file.
class UnplayedMidi final : public CommDevice {
public:
    explicit UnplayedMidi(CommStateBlock block) : CommDevice(CommKind::MidiOut), block_(std::move(block)) {}

    u32 write(u8 /*byte*/) override { return 1; }
    bool message(CommMessage message, CommStateBlock* block) override {
        if (message == CommMessage::GetState && block != nullptr) {
            *block = block_;
            return true;
        }
        return message == CommMessage::Reset;
    }

private:
    CommStateBlock block_;
};

// A back end that does not take the block starts afresh.
SnapResult read_comm_device(SnapFile& file, CommHandle& device, CommPortId port) {
    CommBlockHeader header{};
    if (!snap_read_record(file, header) || header.total_size > file.section.size) {
        return kSnapFailed;
    }
    if (header.total_size < sizeof header) {
        return kSnapOk;
    }
    CommStateBlock block{header.tag, std::vector<u8>(header.total_size - sizeof header)};
    if (!snap_read(file, block.payload)) {
        return kSnapFailed;
    }
    cdev_release(device);
    device = cdev_create(port);
    if (port == CommPortId::Midi && device->kind() == CommKind::Null) {
        device = std::make_unique<UnplayedMidi>(std::move(block));
    } else {
        device->message(CommMessage::SetState, &block);
    }
    return kSnapOk;
}

template <CommHandle& kDevice, CommPortId kPort>
constexpr SnapSectionSpec comm_device(std::string_view name) {
    return {name, Kind::CommDevice, [](SnapFile& file) { return write_comm_device(file, kDevice); },
            [](SnapFile& file) { return read_comm_device(file, kDevice, kPort); }};
}

// --- The table

bool write_end(SnapFile& file) {
    return snap_write(file, {});
}

SnapResult read_end(SnapFile& /*file*/) {
    return kSnapOk;
}

constexpr auto kSections = std::to_array<SnapSectionSpec>({
    record<machine_settings>("PCCORE"),
    record<cpu, CpuRegisters>("CPU286"),
    {"MEMORY", Kind::Memory, write_memory, read_memory, kMainAreasSize},
    {"EXTMEM", Kind::ExtendedMemory, write_extended_memory, read_extended_memory},
    record<artic>("ARTIC"),
    record<cg_rom>("CGROM"),
    record<cg_window>("CGWINDOW"),
    record<grcg>("CRTC"),
    record<crtc>("CRTC2"),
    {"DMAC", Kind::Dma, snap_write_dma, snap_read_dma},
    record<egc>("EGC", Kind::Egc),  // the shifter's positions are offsets already, as the file wants them
    {"EPSON", Kind::Epson, write_epson, read_epson},
    record<fdc>("FDC"),
    record<mem_window_regs>("EMSIO"),
    record<gdc>("GDC1"),
    record<gdc_flags>("GDC2"),
    record<pit>("PIT"),
    record<mouse>("MOUSE"),
    record<necio_byte>("NECIO"),
    record<nmi_gate>("NMIIO"),
    record<ctlport>("MGESYSPORT"),
    record<pic>("PIC"),
    record<rs232c>("RS232C"),
    record<sysport_port_c>("SYSTEMPORT"),
    record<upd4990>("uPD4990"),
    record<vram_access_mode>("VRAMCTRL"),
    record<text_display>("TEXTRAM"),
    {"GAIJI", Kind::UserCharacters, write_user_characters, read_user_characters},
    {"EVENT", Kind::Event, snap_write_events, snap_read_events},
    record<calendar_clock>("CALENDAR"),
    record<saved_key_state>("KEYSTAT"),
    {"KEYDOWN", Kind::Optional, write_held_keys, read_held_keys},
    {"KEYBOARD", Kind::Optional, write_keyboard, read_keyboard},
    {"HALTNOTRUN", Kind::Optional, write_halt_not_run, read_halt_not_run},
    {"UNSTABLE", Kind::Optional, write_unstable_read, read_unstable_read},
    record<palette_log>("PALEVENT"),
    record<mpu>("MPU98II"),
    comm_device<mpu_device, CommPortId::Midi>("CMMPU98"),
    comm_device<rs232c_device, CommPortId::Rs232c>("CMRS232C"),
    {"FDD", Kind::FloppyFiles, snap_write_floppies, snap_read_floppies},
    {"FDFORMAT", Kind::Optional, snap_write_floppy_format, snap_read_floppy_format},
    {"SXSI", Kind::HardDiskFiles, snap_write_hard_disks, snap_read_hard_disks},
    {"FMBOARD", Kind::SoundBoard, snap_write_sound_board, snap_read_sound_board},
    record<beep_state>("BEEP"),
    record<music_gen_regs>("MUSICGEN"),
    record<amd_latch>("AMD98"),
    {"TERMINATE", Kind::End, write_end, read_end},
});

}  // namespace

void snap_resume_unstable_read() {
    bios_unstable_restore(unstable_at_save);
    unstable_at_save = {};
}

void snap_resume_halt() {
    cpu_resume_halt(!halt_not_run_at_save);
    halt_not_run_at_save = false;
}

void snap_lift_held_keys() {
    keys_lift_after_resume(held_at_save);
    held_at_save = {};
}

std::span<const SnapSectionSpec> snap_sections() {
    return kSections;
}

SnapResult snap_check_section(SnapFile& file, const SnapSectionSpec& row) {
    const bool same_version = file.section.version == row.version;
    switch (row.kind) {
        case Kind::End:
            return kSnapOk;
        case Kind::Raw:
        case Kind::Memory:
            return snap_result(same_version && file.section.size == row.size);
        case Kind::FloppyFiles:
            return same_version ? snap_check_floppies(file) : kSnapFailed;
        case Kind::HardDiskFiles:
            return same_version ? snap_check_hard_disks(file) : kSnapFailed;
        default:
            return snap_result(same_version);
    }
}

bool snap_section_is_required(const SnapSectionSpec& row) {
    switch (row.kind) {
        case Kind::CommDevice:
        case Kind::Optional:
            return false;
        case Kind::ExtendedMemory:
            return machine_settings.ext_mb != 0;
        case Kind::Epson:
            return machine_settings.is_epson();
        default:
            return true;
    }
}

}  // namespace mge
