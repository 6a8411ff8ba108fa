// Formatting a track of a D88 image. The track is built in memory, sector by sector, and then put into the
// file; what lies behind it moves up when it needs more room.

#include <algorithm>
#include <limits>
#include <span>

#include "base/host_file.h"
#include "storage/d88_image.h"

namespace mge {

namespace {

constexpr u32 kTrackCapacity = kD88TrackCapacity;
constexpr u32 kShiftBlockSize = 1024;  // what moves at a time when the tracks behind make room

struct NewTrack {
    const FloppyDrive* drive;             // null unless a format is under way
    bool names_mode;                      // each sector names the drive mode that made it
    u32 given;                            // IDs that the format has passed, stored or not
    u16 stored;                           // sectors in `data`
    u32 length;                           // of `data`, headers and sectors
    std::array<u8, kTrackCapacity> data;  // as it will stand in the file
};

NewTrack track;

// A stretch of the file.
struct Extent {
    u32 start;
    u32 end;
};

// The controller writes every sector of a format with the length of its command, whatever N the ID names.
void append_sector(SectorId id) {
    const u32 size = floppy_sector_size(fdc.id.n);
    D88SectorHeader header{};
    if (track.length + sizeof header + size >= kTrackCapacity) {
        return;
    }
    header.id = id;
    header.density = fdc.recording == kRecordingFm ? kD88Fm : kD88Mfm;
    header.data_length = static_cast<u16>(size);
    if (track.names_mode) {
        header.mode_144 = fdc.mode_144[fdc.unit];
    }
    store_le<D88SectorHeader>(&track.data[track.length], header);
    std::fill_n(&track.data[track.length + sizeof header], size, fdc.format_fill);
    track.length += sizeof header + size;
    ++track.stored;
}

void number_sectors() {
    for (u32 position = 0; position < track.length;) {
        auto header = load_le<D88SectorHeader>(&track.data[position]);
        header.sectors_in_track = track.stored;
        store_le<D88SectorHeader>(&track.data[position], header);
        position += sizeof header + header.data_length;
    }
}

// Rearranging a file whose header does not describe it would only add to the damage.
bool layout_is_sound(const FloppyDrive& drive, u64 file_size) {
    const auto lies_in_disk = [&](u32 offset) {
        return offset >= drive.d88_header_size && offset <= drive.d88.disk_size;
    };
    return lies_in_disk(drive.d88.disk_size) && drive.d88.disk_size <= file_size &&
           file_size <= std::numeric_limits<u32>::max() - kTrackCapacity &&
           std::ranges::all_of(drive.d88.track_offsets,
                               [&](u32 offset) { return offset == 0 || lies_in_disk(offset); });
}

// The room that the track has now. A track with none of its own goes behind the nearest lower one.
Extent present_room(const FloppyDrive& drive, unsigned index) {
    const auto& offsets = drive.d88.track_offsets;
    if (offsets[index] != 0 && std::ranges::count(offsets, offsets[index]) == 1) {
        return {offsets[index], d88_track_end(drive.d88, offsets[index])};
    }
    while (index > 0 && offsets[index] == 0) {
        --index;
    }
    const u32 place = offsets[index] != 0 ? d88_track_end(drive.d88, offsets[index]) : drive.d88_header_size;
    return {place, place};
}

// Claims the space before anything moves, so that a full host disk leaves the image as it was.
bool extend_file(const HostFile& file, u32 file_size, u32 growth) {
    if (hf_write_at(file, file_size, std::span(track.data).first(growth))) {
        return true;
    }
    if (hf_seek(file, file_size) == file_size) {
        hf_write(file, {});  // cuts off what did fit
    }
    return false;
}

bool d88_shift_tracks(const HostFile& file, D88Header& header, Extent tail, u32 growth) {
    if (!extend_file(file, tail.end, growth)) {
        return false;
    }
    std::array<u8, kShiftBlockSize> buffer{};
    for (u32 position = tail.end; position > tail.start;) {
        const auto block = std::span(buffer).first(std::min(position - tail.start, kShiftBlockSize));
        position -= block.size();
        if (!hf_read_at(file, position, block) || !hf_write_at(file, position + growth, block)) {
            return false;
        }
    }
    for (u32& offset : header.track_offsets) {
        if (offset >= tail.start) {
            offset += growth;
        }
    }
    header.disk_size += growth;
    return true;
}

// One file may sit in several drives, and all of them must learn where its tracks are now.
void adopt_header(const FloppyDrive& drive, const D88Header& header) {
    for (unsigned unit = 0; unit < kFloppyDriveCount; ++unit) {
        FloppyDrive& other = *fdd_get_drive(unit);
        if (other.path.view() == drive.path.view()) {
            d88_forget_drive(other);
            other.d88 = header;
        }
    }
}

bool store_track(const FloppyDrive& drive, unsigned index) {
    const HostFile file = hf_open(drive.path);
    const u64 file_size = hf_get_size(file);
    if (!layout_is_sound(drive, file_size)) {
        return false;
    }
    D88Header header = drive.d88;
    if (track.names_mode && !header.has_mode_bytes()) {
        header.disk_type |= D88Header::kRpmClassModeBytes;
    }
    const Extent room = present_room(drive, index);
    if (const u32 end = room.start + track.length; end > room.end) {
        if (!d88_shift_tracks(file, header, {room.end, static_cast<u32>(file_size)}, end - room.end)) {
            return false;
        }
    }
    header.track_offsets[index] = room.start;
    if (!hf_write_at(file, room.start, std::span(track.data).first(track.length)) ||
        !hf_write_at(file, 0, bytes_of(header).first(drive.d88_header_size))) {
        return false;
    }
    adopt_header(drive, header);
    return true;
}

}  // namespace

bool d88_format_begin(const FloppyDrive& drive) {
    if (!d88_table_index(drive, fdc.cylinder())) {
        return fdd_fail(DiskStatus::NoTrack);
    }
    track = {};
    track.drive = &drive;
    // A 2HD disk takes a 1.44 MB format as it takes any other. Its image then has to say which of its sectors
    // were written in that mode, or they could never be read: the other tracks stay as they were, of mode 0.
    track.names_mode =
        drive.d88.density() == Density::High && (drive.d88.has_mode_bytes() || fdc.in_144_mode());
    return true;
}

bool d88_format_add_sector(const FloppyDrive& drive, SectorId id) {
    if (!d88_format_busy(drive)) {
        return fdd_fail(DiskStatus::NoTrack);
    }
    append_sector(id);
    return ++track.given < fdc.format_sectors || d88_format_commit(drive);
}

bool d88_format_busy(const FloppyDrive& drive) {
    return track.drive == &drive;
}

void d88_format_cancel(const FloppyDrive& drive) {
    if (d88_format_busy(drive)) {
        track.drive = nullptr;
    }
}

// The headers must follow one another up to the end of the track, each with its sector behind it.
bool is_loadable(const D88FormatRecord& record) {
    if (record.drive >= kFloppyDriveCount || record.length > kTrackCapacity || record.given < record.stored) {
        return false;
    }
    u32 sectors = 0;
    u32 position = 0;
    while (position < record.length) {
        if (record.length - position < sizeof(D88SectorHeader)) {
            return false;
        }
        position += sizeof(D88SectorHeader) + load_le<D88SectorHeader>(&record.data[position]).data_length;
        ++sectors;
    }
    return position == record.length && sectors == record.stored;
}

bool d88_format_record(D88FormatRecord& record) {
    for (u32 unit = 0; unit < kFloppyDriveCount; ++unit) {
        if (track.drive == fdd_get_drive(unit)) {
            record = {unit, track.given, track.length, track.stored, track.names_mode, 0, track.data};
            return true;
        }
    }
    return false;
}

void d88_format_resume(const D88FormatRecord& record) {
    const FloppyDrive* drive = fdd_get_drive(record.drive);
    if (drive == nullptr || drive->kind != FloppyImageKind::D88) {
        return;
    }
    track = {drive, record.names_mode != 0, record.given, record.stored, record.length, record.data};
}

bool d88_format_commit(const FloppyDrive& drive) {
    track.drive = nullptr;
    number_sectors();
    const auto index = d88_table_index(drive, fdc.cylinder());
    return (index && track.stored > 0 && store_track(drive, *index)) || fdd_fail(DiskStatus::NoSector);
}

}  // namespace mge
