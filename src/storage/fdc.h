// The uPD765A floppy disk controller. The image formats take their orders from its record. The floppy BIOS
// does not go through the ports: it sets the controller up with the functions below, as commands would.

#pragma once

#include <algorithm>
#include <array>
#include <cstddef>

#include "base/types.h"
#include "devices/dmac.h"
#include "storage/disk_status.h"

namespace mge {

struct EventItem;

constexpr unsigned kFloppyDriveCount = 4;
constexpr u32 kFdcBufferSize = 0x8000;

// The two interfaces that lead to the one controller.
constexpr u16 kFdcStatusPort1M = 0x90;
constexpr u16 kFdcStatusPort640K = 0xC8;
constexpr u16 kFdcDataPortOffset = 2;

// The mode register.
constexpr u8 kFdcMode1M = 0x01;  // which interface answers
constexpr u8 kFdcModeHighDensity = 0x02;

// The main status register.
constexpr u8 kFdcBusy = 0x10;
constexpr u8 kFdcExecuting = 0x20;  // in non-DMA mode only
constexpr u8 kFdcToProcessor = 0x40;
constexpr u8 kFdcRequest = 0x80;
constexpr u8 kFdcResultWaiting = kFdcRequest | kFdcToProcessor | kFdcBusy;

// A unit's status word: ST0 | ST1 << 8 | ST2 << 16. ST0 carries the unit and the head in bits 0-2.
constexpr u32 kSt0Unit = 0x03;
constexpr u32 kSt0NotReady = 0x08;
constexpr u32 kSt0SeekEnd = 0x20;
constexpr u32 kSt0Abnormal = 0x40;
constexpr u32 kSt0Invalid = 0x80;
constexpr u32 kSt0ReadyChanged = 0xC0;
constexpr u32 kSt1MissingAddressMark = 0x01 << 8;
constexpr u32 kSt1NotWritable = 0x02 << 8;
constexpr u32 kSt1NoData = 0x04 << 8;
constexpr u32 kSt1DataError = 0x20 << 8;  // a CRC error, in the ID field or in the data
constexpr u32 kSt1EndOfCylinder = 0x80 << 8;
constexpr u32 kSt2MissingDataMark = 0x01 << 16;
constexpr u32 kSt2DataFieldError = 0x20 << 16;  // the CRC error was in the data

// The status word of a unit whose ready line changed.
constexpr u32 fdc_ready_change_status(unsigned unit, bool ready) {
    return kSt0ReadyChanged | (ready ? 0 : kSt0NotReady) | unit;
}

constexpr u8 kFdcSenseInterrupt = 0x08;  // the command
constexpr u32 kFdcResultSize = 7;        // of the longest

// The recording mode that a command looks for.
constexpr u8 kRecordingFm = 0x00;
constexpr u8 kRecordingMfm = 0x40;
constexpr u8 kRecordingAny = 0xFF;  // only the BIOS can ask for this

// The class of a medium. The controller reads in one of the last two.
enum class Density : u8 { Double40Tracks = 0, Double = 1, High = 2 };

// A 40-cylinder disk in this 80-cylinder drive has its tracks under every second position of the head.
constexpr unsigned head_steps(Density density) {
    return density == Density::Double40Tracks ? 2 : 1;
}

// The ID field that precedes every sector on the disk.
struct SectorId {
    u8 c;  // cylinder
    u8 h;  // head
    u8 r;  // sector number
    u8 n;  // length code

    bool operator==(const SectorId&) const = default;
};

// The bytes in a sector of this length code, at most as many as the buffer holds.
constexpr u32 floppy_sector_size(u8 length_code) {
    return 128U << std::min<u8>(length_code, 8);
}

// Numbered as the state file stores them: there is no phase 2.
enum class FdcPhase : u32 {
    Idle = 0,
    Parameters = 1,
    Writing = 3,
    Result = 4,
    Reading = 5,
    SectorRead = 6,
};

struct FdcState {
    u8 equipped;  // one bit a drive
    u8 has_144_port;
    Density density;
    u8 data_error;  // the sector being read out failed its data CRC, which the command reports at its end
    u8 unit;
    u8 head;
    u8 multi_track;
    u8 recording;
    u8 skip_deleted;  // stored only
    u8 last_sector;   // EOT
    u8 gap_length;    // stored only
    u8 data_length;   // DTL
    SectorId id;
    u8 step_rate;  // these three come from SPECIFY and are stored only
    u8 head_unload_time;
    u8 head_load_time;
    u8 non_dma;  // from SPECIFY too
    u8 reserved1;
    u8 seek_target;
    u8 format_sectors;
    u8 format_fill;
    u8 main_status;
    u8 interrupt_pending;
    u8 data_register;
    u8 terminal_count;
    u8 read_id_counter;  // stands for the rotation: the sector that comes under the head next
    u8 control;
    u8 mode;
    u8 port_144;
    std::array<u32, kFloppyDriveCount> unit_status;
    std::array<u8, kFloppyDriveCount> cylinders;  // the track registers
    std::array<u8, kFloppyDriveCount> mode_144;
    FdcPhase phase;
    u32 parameter_index;
    u32 parameters_expected;
    std::array<u8, 8> reserved2;
    u32 buffer_index;
    u32 bytes_left;
    u8 command;
    std::array<u8, 31> parameters;
    std::array<u8, kFdcBufferSize> buffer;  // a sector, or the result bytes

    [[nodiscard]] bool is_equipped(unsigned drive) const { return (equipped >> drive & 1) != 0; }
    [[nodiscard]] bool is_1m_interface() const { return (mode & kFdcMode1M) != 0; }

    // Of the current unit.
    [[nodiscard]] u8 unit_and_head() const { return static_cast<u8>(unit | head << 2); }
    [[nodiscard]] u8 cylinder() const { return cylinders[unit]; }
    [[nodiscard]] bool in_144_mode() const { return mode_144[unit] != 0; }
};
static_assert(sizeof(FdcState) == 0x8074 && offsetof(FdcState, unit_status) == 0x20 &&
                  offsetof(FdcState, command) == 0x54,
              "saved as it stands in the state file");

extern FdcState fdc;

bool is_loadable(const FdcState& state);

void fdc_power_on();
void fdc_attach_ports();

// Selects the interface and the density.
void fdc_set_mode(u8 mode);
// Selects the interface that answers, and keeps the density.
void fdc_select_interface(bool one_mb);
// Sets the 1.44 MB mode of a drive, as port 4BEh does.
void fdc_set_144_mode(unsigned drive, bool on);

// What a command's parameters set: for the BIOS, which takes the commands' place and moves the data itself.

// Selects the unit and the head. Another disk, or the other side, is found from its first ID again.
void fdc_select_drive(u8 unit, u8 head);
// The next read ID finds the first ID of the track.
void fdc_rewind_track();
void fdc_set_recording(u8 recording);  // kRecordingFm, kRecordingMfm or kRecordingAny
void fdc_set_seek_target(u8 cylinder);
void fdc_set_id(const SectorId& id);
void fdc_set_last_sector(u8 last_sector);
void fdc_set_format(u8 length_code, u8 sectors, u8 fill);
// Moves the ID on to the next sector. False when the one just done was the last of the track.
bool fdc_next_sector();
// After the last sector of a track, from the first sector of the other side or of the next cylinder.
void fdc_continue_on_second_side();
void fdc_continue_on_next_cylinder();

// The interrupt request of the selected interface.
u8 fdc_interrupt_level();
void fdc_schedule_interrupt();
void fdc_on_interrupt_event(EventItem& item);

// All three end the command with seven result bytes and an interrupt: from the current unit's status word
// as it stands, without an error, or with these bits of a status word.
void fdc_end_with_status();
void fdc_end_normally();
void fdc_end_abnormally(u32 cause);

// A D88 sector keeps the status that the BIOS reports for it, which stands for these bits of a status
// word. 0 for a sector that can be read.
u32 fdc_errors_of_sector(DiskStatus status);

// A seek has no result phase: its interrupt is answered with SENSE INTERRUPT STATUS.
void fdc_end_seek(u32 errors = 0);

// The data path, for the data port and the DMA controller alike.
void fdc_write_data(u8 value);
u8 fdc_read_data();
bool fdc_dma_ext(DmaEvent event);

}  // namespace mge
