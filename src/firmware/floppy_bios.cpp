// INT 1Bh and its floppy functions. They set the controller up as its commands would and call the drives
// directly, moving all data at once. Then they let the controller finish the command, so that the guest's
// interrupt handler sees the result bytes that a real transfer leaves.
//
// AH command, AL device address, BX bytes, CL cylinder, DH head, DL sector, CH length code, ES:BP buffer.

#include "firmware/floppy_bios.h"

#include <algorithm>
#include <array>
#include <span>

#include "core/cpu/cpu.h"
#include "core/memory/memory.h"
#include "devices/pic.h"
#include "firmware/bootstrap.h"
#include "firmware/hard_disk_bios.h"
#include "firmware/rom_layout.h"
#include "firmware/service.h"
#include "firmware/unstable_sector.h"
#include "firmware/work_area.h"
#include "storage/floppy_drive.h"
#include "storage/seek_sound.h"

namespace mge {

namespace {

// AH.
enum class Function : u8 {
    Seek = 0x0,
    Verify = 0x1,
    ReadDiagnostic = 0x2,
    Initialise = 0x3,
    Sense = 0x4,
    Write = 0x5,
    Read = 0x6,
    Recalibrate = 0x7,
    WriteDeleted = 0x9,
    ReadId = 0xA,
    ReadDeleted = 0xC,
    Format = 0xD,
    SetMode = 0xE,
    SetModeToo = 0xF,  // the low nibble of AH is also the value to set
};
constexpr u8 kSeekFirst = 0x10;
constexpr u8 kMfm = 0x40;  // MFM, not FM; of a sense, it asks about 1.44 MB too
constexpr u8 kMultiTrack = 0x80;
constexpr u8 kExtendedSense = 0x80;  // of a sense
constexpr u8 kSetStepping = 0x80;    // of the mode function; without it, the sides are set

// AL, beside its unit (kFloppyDeviceUnit).
constexpr u8 kDeviceOtherHead = 0x04;
constexpr u8 kDeviceKind = 0xF0;
constexpr u8 kDevice640KDrive = 0x40;
constexpr u8 kDeviceFixedMode = 0x80;  // the mode byte of the work area does not apply

// What a sense adds to its status.
constexpr u8 kSenseTwoSided = 0x01;
constexpr u8 kSense80Cylinders = 0x04;
constexpr u8 kSense144Drive = 0x04;
constexpr u8 kSenseDualDrive = 0x08;
constexpr u8 kSenseProtected = 0x10;

// B0h and F0h are 30h and 70h with kDeviceFixedMode: the same disks, whatever the mode byte says.
constexpr std::array<FloppyAccess, 7> kFloppyKinds{{
    {0x10, kFdcMode1M, false, false},  // a 640 KB disk in the 1 MB interface's drive
    kAccess144,
    {0x50, kFloppyMode640K, false, true},  // 40 cylinders
    kAccess640K,
    kAccess1M,
    {0xB0, kFloppyMode1M, true, false},
    {0xF0, kFloppyMode640K, false, false},
}};

constexpr u8 kLastDoubleStepCylinder = 42;
constexpr u16 kExpansionRomEntry = 0x0018;

// How the controller is to finish the command.
// SectorError reports the error that a D88 sector was stored with, the outcome's status.
enum class Ending : u8 { None, Normal, SeekEnd, NoData, EndOfCylinder, NotReady, NotWritable, SectorError };

struct Outcome {
    DiskStatus status = DiskStatus::Ok;
    Ending ending = Ending::None;
    u32 bytes = 0;  // transferred
};

// One entry of a disk parameter table.
struct TrackParameters {
    u8 last_sector;
    u8 gap;
    u8 format_sectors;
    u8 format_gap;
};

Function function() {
    return static_cast<Function>(cpu.ah() & kDiskFunctionMask);
}

bool command_has(u8 bit) {
    return (cpu.ah() & bit) != 0;
}

u32 buffer_address() {
    return cpu.es_base + cpu.bp();
}

// The DMA controller is given one less than BX, so that 0 stands for 64 KB.
u32 byte_count() {
    constexpr u32 kLargestCount = 0x10000;
    return cpu.bx() != 0 ? cpu.bx() : kLargestCount;
}

// The mode byte has a bit for each unit in either nibble: two sides in the low one, 80 cylinders (no double
// stepping) in the high one.
constexpr u8 kModeNibble = 0x0F;
constexpr unsigned kModeCylindersShift = 4;

u32 mode_byte_address() {
    return fdc.is_1m_interface() ? work::kFloppyMode1M : work::kFloppyMode640K;
}

constexpr u8 two_sided_bit(unsigned unit) {
    return low_byte(1U << unit);
}

constexpr u8 eighty_cylinders_bit(unsigned unit) {
    return low_byte(two_sided_bit(unit) << kModeCylindersShift);
}

bool mode_says_two_sided() {
    return bios_test_bits(mode_byte_address(), two_sided_bit(fdc.unit));
}

bool mode_says_80_cylinders() {
    return bios_test_bits(mode_byte_address(), eighty_cylinders_bit(fdc.unit));
}

bool follows_mode_byte() {
    return (cpu.al() & kDeviceFixedMode) == 0;
}

// DOS and games put in tables of their own, so the pointers are followed at every call. This is all that the
// MFM bit of a transfer decides: the sectors themselves are found in either recording mode.
TrackParameters track_parameters(const FloppyAccess& access) {
    FarPointer tables{rom::kBiosSegment, rom::kFloppyPointers144};
    if (!access.is_144) {
        const bool high = (access.mode & kFdcModeHighDensity) != 0;
        tables = bios_read_pointer(high ? work::kFloppyTablesHigh : work::kFloppyTablesDouble);
    }
    const u16 table = mem_read16_seg(tables.segment, tables.offset + 2 * fdc.unit);
    const unsigned entry = std::min<u8>(cpu.ch(), 3) * 2 + (command_has(kMfm) ? 0 : 1);
    return bios_load<TrackParameters>(
        FarPointer{tables.segment, table}.plus(entry * sizeof(TrackParameters)));
}

// True also when no seek is asked for.
bool seek_first(const FloppyAccess& access) {
    const bool double_step = access.double_step || (follows_mode_byte() && !mode_says_80_cylinders());
    return !command_has(kSeekFirst) || bios_fdd_seek(cpu.cl(), double_step);
}

// A command that got no further than its seek.
Outcome after_seek(DiskStatus status) {
    return {status, command_has(kSeekFirst) ? Ending::SeekEnd : Ending::None};
}

// Sector transfers

// As the controller does, a transfer with MT goes on from EOT of side 0 with sector 1 of side 1. The MT bit
// is AH's, since no command byte reaches the controller, and what the BIOS does at the other ends of a track
// is its own: a read stops, naming the next cylinder on the same head; a write or verify goes on past EOT.
bool continues_on_second_side() {
    return command_has(kMultiTrack) && fdc.head == 0;
}

struct Transferred {
    u32 bytes;
    bool damaged;  // it stopped at a sector that has an error of its own, which is then the status
};

// Moves BX bytes, a sector at a time, and returns how many it was. `move` gets the guest's address and the
// part of the controller's buffer; it is called with the ID registers on the sector. As the controller does,
// a transfer ends with a sector that was read with an error, unless it is a diagnostic read.
template <typename MoveSector>
Transferred transfer_sectors(MoveSector move, bool stop_at_end_of_track) {
    u32 done = 0;
    while (done < byte_count()) {
        const u32 size = std::min(floppy_sector_size(fdc.id.n), byte_count() - done);
        if (!move(buffer_address() + done, std::span(fdc.buffer).first(size))) {
            break;
        }
        done += size;
        if (is_error(fdd_result_status) && function() != Function::ReadDiagnostic) {
            return {done, true};
        }
        if (fdc_next_sector()) {
            continue;
        }
        if (continues_on_second_side()) {
            fdc_continue_on_second_side();
            bios_fdd_seek(fdc.cylinder(), false);
        } else if (stop_at_end_of_track) {
            fdc_continue_on_next_cylinder();
            break;
        }
    }
    return {done, false};
}

Outcome verify_sectors() {
    const auto [done, damaged] =
        transfer_sectors([](u32, std::span<u8>) { return fdd_read_sector(); }, false);
    if (damaged) {
        return {fdd_result_status, Ending::SectorError, done};
    }
    return done == byte_count() ? Outcome{DiskStatus::Ok, Ending::Normal, done}
                                : Outcome{DiskStatus::NoSector, Ending::NoData, done};
}

// A read that the end of the track cuts short has the status of its last sector.
Outcome read_sectors() {
    const auto read = [](u32 address, std::span<u8> data) {
        if (!fdd_read_sector()) {
            return false;
        }
        mem_write_linear_block(address, data);
        return true;
    };
    const auto [done, damaged] = transfer_sectors(read, true);
    if (damaged && done < byte_count()) {
        return {fdd_result_status, Ending::SectorError, done};
    }
    if (done < byte_count()) {
        const bool diagnostic = function() == Function::ReadDiagnostic;
        return {diagnostic ? DiskStatus::Ok : fdd_result_status, Ending::NoData, done};
    }
    const DiskStatus status = done != 0 ? fdd_result_status : DiskStatus::Ok;  // of the last sector
    if (status == DiskStatus::DataError) {
        bios_unstable_sector();
    } else {
        bios_unstable_clear();
    }
    return {status, damaged ? Ending::SectorError : Ending::Normal, done};
}

// A track goes to the file in one piece: when its last sector is written, or when the call ends.
Outcome write_sectors() {
    if (fdd_is_protected(fdc.unit)) {
        return {DiskStatus::NotWritable, Ending::NotWritable};
    }
    const auto write = [](u32 address, std::span<u8> data) {
        mem_read_linear_block(address, data);
        // A count that ends within the sector leaves the rest of it 00h, as a terminal count does.
        std::fill(fdc.buffer.begin() + data.size(), fdc.buffer.begin() + floppy_sector_size(fdc.id.n), 0);
        return fdd_write_sector() && (fdc.id.r != fdc.last_sector || fdd_write_back());
    };
    const u32 done = transfer_sectors(write, false).bytes;
    const bool stored = fdd_write_back();
    if (stored && done == byte_count()) {
        return {DiskStatus::Ok, Ending::Normal, done};
    }
    const bool damaged = fdd_result_status == DiskStatus::IdError;
    return {fdd_result_status, damaged ? Ending::SectorError : Ending::EndOfCylinder, done};
}

Outcome transfer(const FloppyAccess& access, Outcome (*move_sectors)()) {
    if (!seek_first(access)) {
        return after_seek(DiskStatus::NoTrack);
    }
    fdc_set_id({cpu.cl(), cpu.dh(), cpu.dl(), cpu.ch()});
    fdc_set_last_sector(track_parameters(access).last_sector);
    return fdc.last_sector != 0 ? move_sectors() : after_seek(DiskStatus::BadAddress);
}

// The other functions

Outcome read_id(const FloppyAccess& access) {
    fdc_set_recording(command_has(kMfm) ? kRecordingMfm : kRecordingFm);
    if (!seek_first(access)) {
        return after_seek(DiskStatus::NoTrack);
    }
    if (!fdd_read_next_id()) {
        return after_seek(fdd_result_status);
    }
    cpu.cx() = make_word(fdc.id.c, fdc.id.n);
    cpu.dx() = make_word(fdc.id.r, fdc.id.h);
    return {DiskStatus::Ok, Ending::Normal};
}

// A flat image keeps no IDs and cannot take new ones, but what a format leaves in the sectors that it
// already has is the fill byte, as on a disk: each ID of the list that names one of them has it written.
DiskStatus clear_flat_track() {
    const SectorId format_id = fdc.id;  // the controller's registers as a format leaves them
    const u8 length_code = fdc.id.n;
    const u8 sectors = fdc.format_sectors;
    const u32 list = buffer_address();
    for (u32 index = 0; index < sectors; ++index) {
        SectorId id{};
        mem_read_linear_block(list + index * sizeof(SectorId), bytes_of(id));
        if (id.n != length_code) {
            continue;
        }
        fdc_set_id(id);
        std::fill_n(fdc.buffer.begin(), floppy_sector_size(id.n), fdc.format_fill);
        fdd_write_sector();  // an ID that names no sector of the image writes nothing
    }
    fdc_set_id(format_id);
    return DiskStatus::Ok;
}

// DL is the fill byte, and ES:BP the list of IDs.
DiskStatus format_track(const FloppyAccess& access) {
    seek_first(access);  // fails on a track that was never formatted
    if (fdd_is_protected(fdc.unit)) {
        return DiskStatus::NotWritable;
    }
    fdc_set_format(cpu.ch(), track_parameters(access).format_sectors, cpu.dl());
    if (fdc.format_sectors == 0) {
        return DiskStatus::BadAddress;
    }
    if (!fdd_format_begin()) {
        return fdd_ignores_format() ? clear_flat_track() : fdd_result_status;
    }
    fdc_set_recording(command_has(kMfm) ? kRecordingMfm : kRecordingFm);  // the track's recording mode
    for (u32 address = buffer_address(); fdd_format_busy(); address += sizeof(SectorId)) {
        SectorId id{};
        mem_read_linear_block(address, bytes_of(id));
        if (!fdd_format_add_sector(id)) {
            return fdd_result_status;
        }
    }
    return DiskStatus::Ok;
}

// An extended sense tells what the drive can do, with or without a disk in it.
DiskStatus with_drive_abilities(u8 status) {
    if (function() == Function::Sense && command_has(kExtendedSense) && (cpu.al() & kDevice640KDrive) == 0) {
        status |= kSenseDualDrive;
        status |= command_has(kMfm) && fdc.has_144_port != 0 ? kSense144Drive : 0;
    }
    return static_cast<DiskStatus>(status);
}

DiskStatus sense() {
    u8 status = static_cast<u8>(DiskStatus::NoSector);
    if (fdd_check_media()) {
        status = fdd_is_protected(fdc.unit) ? kSenseProtected : 0;
    }
    status |= !follows_mode_byte() || mode_says_two_sided() ? kSenseTwoSided : 0;
    status |= follows_mode_byte() && mode_says_80_cylinders() ? kSense80Cylinders : 0;
    return with_drive_abilities(status);
}

void set_mode_byte() {
    const unsigned shift = command_has(kSetStepping) ? kModeCylindersShift : 0;
    const u8 kept = mem_read8(mode_byte_address()) & ~(kModeNibble << shift);
    mem_write8(mode_byte_address(), kept | (cpu.ah() & kModeNibble) << shift);
}

Outcome run_function(const FloppyAccess& access) {
    switch (function()) {
        case Function::Seek:
            seek_first(access);  // the head gets there whether or not a track does
            return after_seek(DiskStatus::Ok);
        case Function::Verify:
            return transfer(access, verify_sectors);
        // The controller takes no notice of deleted-data marks: every sector has the mark asked for.
        case Function::ReadDiagnostic:
        case Function::Read:
        case Function::ReadDeleted:
            return transfer(access, read_sectors);
        case Function::Write:
        case Function::WriteDeleted:
            return transfer(access, write_sectors);
        case Function::Sense:
            return {sense()};
        case Function::Recalibrate:
            bios_fdd_seek(0, false);
            return {};
        case Function::ReadId:
            return read_id(access);
        case Function::Format:
            return {format_track(access)};
        case Function::SetMode:
        case Function::SetModeToo:
            set_mode_byte();
            return {};
        default:
            return {};
    }
}

// The service

bool function_waits_for_interrupt() {
    constexpr std::array kFunctions{Function::Seek,        Function::Verify, Function::ReadDiagnostic,
                                    Function::Write,       Function::Read,   Function::WriteDeleted,
                                    Function::ReadDeleted, Function::ReadId, Function::Format};
    return std::ranges::count(kFunctions, function()) != 0;
}

void bios_fdc_result(Ending ending, DiskStatus status = DiskStatus::Ok) {
    if (!function_waits_for_interrupt()) {
        return;
    }
    switch (ending) {
        case Ending::None:
            return;
        case Ending::Normal:
            fdc_end_normally();
            break;
        case Ending::SeekEnd:
            fdc_end_seek();
            break;
        case Ending::NoData:
            fdc_end_abnormally(kSt1NoData);
            break;
        case Ending::EndOfCylinder:
            fdc_end_abnormally(kSt1EndOfCylinder);
            break;
        case Ending::NotReady:
            fdc_end_abnormally(kSt0NotReady);
            break;
        case Ending::NotWritable:
            fdc_end_abnormally(kSt1NotWritable);
            break;
        case Ending::SectorError:
            fdc_end_abnormally(fdc_errors_of_sector(status));
            break;
    }
    bios_fdc_await_interrupt();
}

// Only a run of read-ID calls on one side of one disk sees the disk turn.
void select_unit_and_head() {
    const u8 unit = cpu.al() & kFloppyDeviceUnit;
    const u8 head = (cpu.dh() & 1) ^ ((cpu.al() & kDeviceOtherHead) != 0 ? 1 : 0);
    fdc_select_drive(unit, head);
}

DiskStatus bios_floppy_service(const FloppyAccess& access) {
    fdc_set_recording(kRecordingAny);
    if (!bios_fdd_select(cpu.al() & kFloppyDeviceUnit, access)) {
        return DiskStatus::EquipmentCheck;
    }
    if (function() != Function::ReadId) {
        fdc_rewind_track();
    }
    if (function() == Function::Initialise) {
        bios_set_disk_equipment(access.mode, false);
        return DiskStatus::Ok;
    }
    if ((pic.slave.imr & pic_bit(fdc_interrupt_level())) != 0) {
        return DiskStatus::EquipmentCheck;  // the interrupt that ends the call would never come
    }
    select_unit_and_head();
    if (!fdd_has_image(fdc.unit)) {
        bios_fdc_result(Ending::NotReady);
        return with_drive_abilities(static_cast<u8>(DiskStatus::NotReady));
    }

    // The noise and the wait go from where the controller has this drive's head, which the state file
    // keeps, to where the call leaves it. The controller's target is shared by the drives.
    seeksnd_follow_heads();
    const u8 old_cylinder = fdc.cylinder();
    const Outcome outcome = run_function(access);
    bios_fdc_result(outcome.ending, outcome.status);
    if (fdc.cylinder() != old_cylinder) {
        seeksnd_seek(fdc.unit, fdc.cylinder(), outcome.bytes);
    }
    return outcome.status;
}

DiskStatus serve_device(u8 kind) {
    if (kind == kHardDiskBySector || kind == kHardDiskByCylinder) {
        return bios_sasi_service();
    }
    const auto* const access = std::ranges::find(kFloppyKinds, kind, &FloppyAccess::device);
    return access != kFloppyKinds.end() ? bios_floppy_service(*access) : DiskStatus::EquipmentCheck;
}

// The ROM finds the caller's registers on the stack at BP, and ends the interrupt itself.
void enter_expansion_rom(u16 segment) {
    for (const u16 value :
         {cpu.ds(), cpu.si(), cpu.di(), cpu.es(), cpu.bp(), cpu.dx(), cpu.cx(), cpu.bx(), cpu.ax()}) {
        cpu.sp() -= 2;
        mem_write16_seg(cpu.ss(), cpu.sp(), value);
    }
    cpu.bp() = cpu.sp();
    cpu.ds() = 0;
    cpu.bx() = work::kDiskHooks;
    cpu.ax() = cpu.cs() = segment;
    cpu.ip = kExpansionRomEntry;
}

}  // namespace

void bios_int1b() {
    if (const u8 hook = mem_read8(work::kDiskHooks + (cpu.al() >> 4)); hook != 0) {
        enter_expansion_rom(make_word(0, hook));
        return;
    }
    const DiskStatus status = serve_device(cpu.al() & kDeviceKind);
    cpu.ah() = static_cast<u8>(status);
    bios_set_stacked_carry(is_error(status));
}

bool bios_fdd_select(unsigned unit, const FloppyAccess& access) {
    if (unit >= kFloppyDriveCount || (access.is_144 && fdc.has_144_port == 0) ||
        ((access.mode ^ fdc.mode) & kFdcMode1M) != 0) {
        return false;
    }
    fdc_set_mode(access.mode);
    fdc_set_144_mode(unit, access.is_144);
    return true;
}

bool bios_fdd_seek(u8 cylinder, bool double_step) {
    fdc_set_seek_target(double_step ? std::min(cylinder, kLastDoubleStepCylinder) * 2 : cylinder);
    return fdd_seek_track();
}

}  // namespace mge
