// D88 floppy images. Every sector keeps its own ID, density and status, so that mixed formats and copy
// protection survive. The operations are those of floppy_drive.h.

#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "storage/floppy_drive.h"

namespace mge {

constexpr u8 kD88Mfm = 0x00;
constexpr u8 kD88Fm = 0x40;

// Precedes each sector's data.
struct D88SectorHeader {
    SectorId id;
    u16 sectors_in_track;
    u8 density;  // kD88Mfm or kD88Fm: the reverse of a command's bit
    u8 deleted;  // not interpreted
    DiskStatus status;
    std::array<u8, 4> reserved;
    u8 mode_144;
    u16 data_length;
};
static_assert(sizeof(D88SectorHeader) == 16, "read and written as it stands in the file");

bool d88_open(FloppyDrive& drive, std::string_view path, bool read_only);
void d88_close(FloppyDrive& drive);

bool d88_check_media(const FloppyDrive& drive);
bool d88_seek(const FloppyDrive& drive);
bool d88_read_sector(const FloppyDrive& drive);
bool d88_write_sector(const FloppyDrive& drive);
bool d88_read_next_id(const FloppyDrive& drive);

// Puts the cached track into its file if it was changed. A track that cannot be written is dropped.
bool d88_write_back();

bool d88_format_begin(const FloppyDrive& drive);
bool d88_format_add_sector(const FloppyDrive& drive, SectorId id);
bool d88_format_busy(const FloppyDrive& drive);
bool d88_format_commit(const FloppyDrive& drive);

// About what one turn of a high-density disk holds. Sectors beyond it are counted but not stored.
constexpr u32 kD88TrackCapacity = 10600;

// A format that the controller has under way: the track as far as its IDs have come.
struct D88FormatRecord {
    u32 drive;
    u32 given;   // IDs that the format has passed, stored or not
    u32 length;  // of `data`, headers and sectors
    u16 stored;  // sectors in `data`
    u8 names_mode;
    u8 reserved;
    std::array<u8, kD88TrackCapacity> data;
};
static_assert(sizeof(D88FormatRecord) == 10616, "saved as it stands in the state file");

bool is_loadable(const D88FormatRecord& record);

// False while no format is under way.
bool d88_format_record(D88FormatRecord& record);
// Goes on with the format of a loaded record, if its drive holds a D88 image.
void d88_format_resume(const D88FormatRecord& record);

// Shared by d88_image.cpp and d88_format.cpp.

// Writes back and drops the cached track if it is this drive's.
void d88_forget_drive(const FloppyDrive& drive);
// Gives up the track being formatted if it is this drive's.
void d88_format_cancel(const FloppyDrive& drive);
// The entry of the track table that lies under the current head on this cylinder, if any can.
std::optional<unsigned> d88_table_index(const FloppyDrive& drive, u8 cylinder);
// Where the track that begins at `offset` ends: at the next track, or with the disk.
u32 d88_track_end(const D88Header& header, u32 offset);

}  // namespace mge
