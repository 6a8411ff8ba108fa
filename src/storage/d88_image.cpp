// D88 images: opening, the track cache, and finding, reading and writing sectors.
// Not emulated: deleted-data marks.

#include "storage/d88_image.h"

#include <algorithm>
#include <cstddef>
#include <span>

#include "base/host_file.h"

namespace mge {

namespace {

constexpr u8 kWriteProtected = 0x10;
constexpr u32 kMaxTrackLength = 0x6000;
// A walk through a track gives up after so many: more than any track holds (some fifty sectors of 128 bytes
// on a high-density disk), and as many as the read-ID counter can count.
constexpr u32 kMaxSectorsWalked = 255;

// Some files have room for only 160 tracks: their first sector lies where the last entries would be.
constexpr unsigned kShortTrackCount = 160;
constexpr u32 kShortHeaderSize = offsetof(D88Header, track_offsets) + kShortTrackCount * sizeof(u32);

// One track of one drive.
struct D88TrackCache {
    const FloppyDrive* drive;  // null when empty
    unsigned track;            // the drive's cylinder x 2 + head
    Density density;
    u32 offset;
    u32 length;
    bool dirty;
    std::array<u8, kMaxTrackLength> data;
};

D88TrackCache cache;

struct Sector {
    D88SectorHeader header;
    u8* header_place;    // in the cache
    std::span<u8> data;  // in the cache, and cut off where the track ends
};

// The sectors of the cached track, in the order in which they pass the head.
class SectorWalk {
public:
    std::optional<Sector> next() {
        Sector sector{};
        if (passed_ >= kMaxSectorsWalked || rest_.size() < sizeof sector.header) {
            return std::nullopt;
        }
        sector.header = load_le<D88SectorHeader>(rest_.data());
        sector.header_place = rest_.data();
        rest_ = rest_.subspan(sizeof sector.header);
        sector.data = rest_.first(std::min<std::size_t>(sector.header.data_length, rest_.size()));
        ++passed_;
        rest_ = rest_.subspan(ends_track(sector.header) ? rest_.size() : sector.data.size());
        return sector;
    }

    [[nodiscard]] u32 passed() const { return passed_; }

    // A count of 0 says nothing about the track: the walk then goes on to its end.
    [[nodiscard]] bool ends_track(const D88SectorHeader& sector) const {
        return sector.sectors_in_track != 0 && passed_ >= sector.sectors_in_track;
    }

private:
    std::span<u8> rest_ = std::span(cache.data).first(cache.length);
    u32 passed_ = 0;
};

unsigned track_under_head(unsigned cylinder) {
    return cylinder * 2 + fdc.head;
}

bool d88_load_track(const FloppyDrive& drive, u8 cylinder) {
    d88_write_back();
    cache.drive = nullptr;
    const auto index = d88_table_index(drive, cylinder);
    if (!index || !d88_check_media(drive)) {
        return false;
    }
    const u32 offset = drive.d88.track_offsets[*index];
    if (offset < drive.d88_header_size || offset >= drive.d88.disk_size) {
        return false;
    }
    const u32 length = std::min(d88_track_end(drive.d88, offset) - offset, kMaxTrackLength);
    if (!hf_read_at(hf_open_read(drive.path), offset, std::span(cache.data).first(length))) {
        return false;
    }
    cache.drive = &drive;
    cache.track = track_under_head(cylinder);
    cache.density = fdc.density;
    cache.offset = offset;
    cache.length = length;
    return true;
}

// The drive's 1.44 MB mode may have changed since the track was loaded, so the medium is checked again.
bool d88_select_track(const FloppyDrive& drive, u8 cylinder) {
    const bool cached = cache.drive == &drive && cache.track == track_under_head(cylinder) &&
                        cache.density == fdc.density && d88_check_media(drive);
    return cached || d88_load_track(drive, cylinder);
}

bool d88_sector_mode_ok(const FloppyDrive& drive, const D88SectorHeader& sector) {
    const bool names_mode = drive.d88.density() == Density::High && drive.d88.has_mode_bytes();
    return fdc.mode_144[fdc.unit] == (names_mode ? sector.mode_144 : 0);
}

bool recording_matches(const D88SectorHeader& sector) {
    return fdc.recording == kRecordingAny || ((sector.density ^ fdc.recording) & kRecordingMfm) != 0;
}

enum class Recording : bool { Ignored, Checked };

bool track_shows_an_id(Recording recording) {
    SectorWalk walk;
    while (const auto sector = walk.next()) {
        if (recording == Recording::Ignored || recording_matches(sector->header)) {
            return true;
        }
    }
    return false;
}

// The sector that the ID registers name, with as much of its data as a transfer moves.
std::optional<Sector> d88_find_sector(const FloppyDrive& drive, Recording recording) {
    if (!d88_select_track(drive, fdc.cylinder())) {
        fdd_fail(DiskStatus::NoTrack);
        return std::nullopt;
    }
    SectorWalk walk;
    while (auto sector = walk.next()) {
        if (sector->header.id != fdc.id || !d88_sector_mode_ok(drive, sector->header)) {
            continue;
        }
        // A sector whose data runs past the end of its track is damaged: it is not found, rather than filled
        // from bytes that are no part of the track.
        const u32 size = std::min<u32>(floppy_sector_size(fdc.id.n), sector->header.data_length);
        if (size > sector->data.size() ||
            (recording == Recording::Checked && !recording_matches(sector->header))) {
            break;
        }
        sector->data = sector->data.first(size);
        return sector;
    }
    // A track without a single ID that can be seen is as if unformatted.
    fdd_fail(track_shows_an_id(recording) ? DiskStatus::NoSector : DiskStatus::NoTrack);
    return std::nullopt;
}

enum class IdSearch : u8 { Found, Unreadable, TrackEnd };

// Reads the IDs from the one that the read-ID counter names on to the end of the track, moving the counter
// with the disk, until one comes in the recording mode of the command.
IdSearch read_ids_to_track_end(const FloppyDrive& drive) {
    SectorWalk walk;
    while (const auto sector = walk.next()) {
        if (walk.passed() - 1 != fdc.read_id_counter) {
            continue;
        }
        if (!d88_sector_mode_ok(drive, sector->header)) {
            return IdSearch::Unreadable;
        }
        fdc.id = sector->header.id;
        fdc.read_id_counter = walk.ends_track(sector->header) ? 0 : walk.passed();
        if (recording_matches(sector->header)) {
            return IdSearch::Found;
        }
    }
    return IdSearch::TrackEnd;
}

}  // namespace

std::optional<unsigned> d88_table_index(const FloppyDrive& drive, u8 cylinder) {
    const unsigned steps = head_steps(drive.d88.density());
    const unsigned index = track_under_head(cylinder / steps);
    const unsigned entries = drive.d88_header_size == kShortHeaderSize ? kShortTrackCount : kD88TrackCount;
    if (track_under_head(cylinder) >= kD88TrackCount || cylinder % steps != 0 || index >= entries) {
        return std::nullopt;
    }
    return index;
}

u32 d88_track_end(const D88Header& header, u32 offset) {
    u32 end = header.disk_size;
    for (const u32 other : header.track_offsets) {
        if (other > offset) {
            end = std::min(end, other);
        }
    }
    return end;
}

// A track that has gone to the file stays cached, as it is the same as the file: sectors are written back one
// by one, and each would otherwise read its track again. A track that the file refuses is lost with the
// cache, and the write that asked for it fails rather than seem to have succeeded.
bool d88_write_back() {
    if (!cache.dirty) {
        return true;
    }
    cache.dirty = false;
    if (hf_write_at(hf_open(cache.drive->path), cache.offset, std::span(cache.data).first(cache.length))) {
        return true;
    }
    cache.drive = nullptr;
    return fdd_fail(DiskStatus::NoSector);
}

void d88_forget_drive(const FloppyDrive& drive) {
    if (cache.drive == &drive) {
        d88_write_back();
        cache.drive = nullptr;
    }
}

bool d88_open(FloppyDrive& drive, std::string_view path, bool read_only) {
    d88_close(drive);
    if (!hf_read_at(hf_open_read(path), 0, bytes_of(drive.d88))) {
        return false;
    }
    drive.kind = FloppyImageKind::D88;
    drive.protect = read_only || (drive.d88.protect & kWriteProtected) != 0;
    drive.d88_header_size = sizeof(D88Header);
    const std::span offsets(drive.d88.track_offsets);
    if (std::ranges::count(offsets.first(kShortTrackCount), kShortHeaderSize) != 0) {
        drive.d88_header_size = kShortHeaderSize;
        std::ranges::fill(offsets.subspan(kShortTrackCount), 0);
    }
    return true;
}

void d88_close(FloppyDrive& drive) {
    d88_forget_drive(drive);
    d88_format_cancel(drive);
    drive = {};
}

bool d88_check_media(const FloppyDrive& drive) {
    switch (drive.d88.density()) {
        case Density::Double40Tracks:
        case Density::Double:
            return fdc.density == Density::Double && !fdc.in_144_mode();
        case Density::High:
            return fdc.density == Density::High && (drive.d88.has_mode_bytes() || !fdc.in_144_mode());
    }
    return false;
}

bool d88_seek(const FloppyDrive& drive) {
    return d88_select_track(drive, fdc.seek_target);
}

bool d88_read_sector(const FloppyDrive& drive) {
    const auto sector = d88_find_sector(drive, Recording::Checked);
    if (!sector) {
        return false;
    }
    fdc.bytes_left = floppy_sector_size(fdc.id.n);
    std::fill_n(fdc.buffer.begin(), fdc.bytes_left, 0);
    std::ranges::copy(sector->data, fdc.buffer.begin());
    fdd_result_status = sector->header.status;
    return true;
}

bool d88_write_sector(const FloppyDrive& drive) {
    auto sector = d88_find_sector(drive, Recording::Ignored);
    if (!sector) {
        return false;
    }
    // The controller writes behind an ID that it has read without error, and no other.
    if (sector->header.status == DiskStatus::IdError) {
        return fdd_fail(DiskStatus::IdError);
    }
    std::copy_n(fdc.buffer.begin(), sector->data.size(), sector->data.begin());
    if (sector->data.empty()) {
        return true;
    }
    cache.dirty = true;
    // The data go out behind a new data mark and with their own CRC, so whatever the sector was stored
    // with is gone.
    if (sector->header.status == DiskStatus::DataError || sector->header.status == DiskStatus::NoDataMark) {
        sector->header.status = DiskStatus::Ok;
        store_le<D88SectorHeader>(sector->header_place, sector->header);
    }
    return true;
}

// IDs in the other recording mode pass by unseen. A track whose headers do not count its sectors ends where
// its data end, and the disk comes round to the first ID there. A search that began there has seen the whole
// track at its end.
bool d88_read_next_id(const FloppyDrive& drive) {
    if (!d88_select_track(drive, fdc.cylinder())) {
        return fdd_fail(DiskStatus::NoTrack);
    }
    const bool from_first = fdc.read_id_counter == 0;
    IdSearch search = read_ids_to_track_end(drive);
    if (search == IdSearch::TrackEnd && !from_first) {
        fdc.read_id_counter = 0;
        search = read_ids_to_track_end(drive);
    }
    if (search == IdSearch::Found) {
        return true;
    }
    fdc.read_id_counter = 0;
    return fdd_fail(DiskStatus::NoTrack);
}

}  // namespace mge
