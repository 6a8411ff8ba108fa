// The drive records, and the dispatch of each operation to the format of the inserted image.

#include "storage/floppy_drive.h"

#include <algorithm>

#include "base/host_file.h"
#include "storage/d88_image.h"
#include "storage/flat_image.h"

namespace mge {

// Drives are numbered 0 to 3, and a non-empty path is what marks one as occupied; it is stored
// only after an opener has accepted the file. From then on the record's kind decides whether a
// request goes to the flat or the D88 code. Reads and writes take no sector arguments: they work
// on the global fdc, so its unit, head and ID must be set before the call. They return a bool and
// leave the reason for a failure in fdd_result_status.
DiskStatus fdd_result_status = DiskStatus::Ok;

namespace {

constexpr std::array<std::string_view, 4> kD88Extensions{"d88", "88d", "d98", "98d"};

std::array<FloppyDrive, kFloppyDriveCount> drives;

FloppyTypeCode type_by_extension(std::string_view path) {
    const auto is_extension = [&](std::string_view name) {
        return str_equal_nocase(path_extension(path), name);
    };
    if (std::ranges::any_of(kD88Extensions, is_extension)) {
        return FloppyTypeCode::D88;
    }
    return is_extension("fdi") ? FloppyTypeCode::Fdi : FloppyTypeCode::Headerless;
}

bool open_as(FloppyDrive& drive, std::string_view path, FloppyTypeCode type_code, bool read_only) {
    switch (type_code) {
        case FloppyTypeCode::ByExtension:
            // Recurses once at most, since type_by_extension never returns ByExtension.
            return open_as(drive, path, type_by_extension(path), read_only);
        case FloppyTypeCode::D88:
            return d88_open(drive, path, read_only);
        case FloppyTypeCode::Fdi:
            // A headerless image may also be named .fdi. The failed first attempt leaves the
            // record untouched, so the second starts from the same state.
            return flatimg_open_fdi(drive, path, read_only) || flatimg_open_by_size(drive, path, read_only);
        case FloppyTypeCode::Headerless:
            return flatimg_open_by_size(drive, path, read_only);
    }
    return false;
}

// Precondition: fdc.unit is below kFloppyDriveCount, as the index is not checked here.
const FloppyDrive& current_drive() {
    return drives[fdc.unit];
}

using ImageOperation = bool (*)(const FloppyDrive& drive);

bool dispatch(ImageOperation flat, ImageOperation d88) {
    const FloppyDrive& drive = current_drive();
    switch (drive.kind) {
        case FloppyImageKind::Flat:
            return flat(drive);
        case FloppyImageKind::D88:
            return d88(drive);
        case FloppyImageKind::None:
            break;
    }
    // An empty drive fails like a disk without the track, and this also sets the status.
    return fdd_fail(DiskStatus::NoTrack);
}

}  // namespace

bool fdd_fail(DiskStatus status) {
    fdd_result_status = status;
    return false;
}

void fdd_clear_all() {
    for (unsigned drive = 0; drive < kFloppyDriveCount; ++drive) {
        // Must precede the zeroing, because the path and the kind in the record select the close
        // function.
        fdd_remove_image(drive);
        drives[drive] = {};
    }
}

// Images stay inserted over a reset.
void fdd_reset() {}

FloppyDrive* fdd_get_drive(unsigned drive) {
    return drive < kFloppyDriveCount ? &drives[drive] : nullptr;
}

std::string_view fdd_get_image_info(unsigned drive, FloppyTypeCode& type_code, bool& read_only_request) {
    const bool inserted = fdd_has_image(drive);
    // A closed flat image leaves its old type code and request flag in the record, hence the test
    // before either is reported.
    type_code = inserted ? drives[drive].type_code : FloppyTypeCode::ByExtension;
    read_only_request = inserted && drives[drive].read_only_request;
    return inserted ? drives[drive].path.view() : std::string_view{};
}

bool fdd_has_image(unsigned drive) {
    return drive < kFloppyDriveCount && !drives[drive].path.empty();
}

bool fdd_is_protected(unsigned drive) {
    return fdd_has_image(drive) && drives[drive].protect;
}

void fdd_open_image(unsigned drive, std::string_view path, FloppyTypeCode type_code, bool read_only_request) {
    Path name;
    // Copied before the removal: the path may be a view from fdd_get_image_info into this same
    // record, which the removal clears.
    const bool fits = name.assign(path);
    fdd_remove_image(drive);
    FloppyDrive* const record = fdd_get_drive(drive);
    const u16 attributes = hf_get_attributes(name);
    if (record == nullptr || !fits || (attributes & kFileDirectory) != 0) {
        return;
    }
    if (open_as(*record, name, type_code, read_only_request || (attributes & kFileReadOnly) != 0)) {
        record->path = name;
        // Stored as requested, so ByExtension stays ByExtension even when the file turned out to
        // be a D88.
        record->type_code = type_code;
        record->read_only_request = read_only_request;
    }
}

void fdd_remove_image(unsigned drive) {
    if (!fdd_has_image(drive)) {
        return;
    }
    if (drives[drive].kind == FloppyImageKind::D88) {
        d88_close(drives[drive]);
    } else {
        flatimg_close(drives[drive]);
    }
}

bool fdd_check_media() {
    return dispatch(flatimg_check_media, d88_check_media);
}

bool fdd_seek_track() {
    const bool found = dispatch(flatimg_seek, d88_seek);
    // Done after the dispatch and whatever its result, so a failed seek still changes the track
    // register.
    fdc.cylinders[fdc.unit] = fdc.seek_target;
    return found;
}

bool fdd_read_sector() {
    // The flat operations write the status only when they fail, so it has to start as Ok.
    fdd_result_status = DiskStatus::Ok;
    return dispatch(flatimg_read_sector, d88_read_sector);
}

bool fdd_read_next_id() {
    fdd_result_status = DiskStatus::Ok;
    return dispatch(flatimg_read_next_id, d88_read_next_id);
}

bool fdd_write_sector() {
    fdd_result_status = DiskStatus::Ok;
    return dispatch(flatimg_write_sector, d88_write_sector);
}

// Only D88 images have a cache.
bool fdd_write_back() {
    return d88_write_back();
}

bool fdd_ignores_format() {
    return current_drive().kind == FloppyImageKind::Flat;
}

bool fdd_format_begin() {
    // Flat images fail here; the pretended success depends on asking fdd_ignores_format first.
    return dispatch([](const FloppyDrive&) { return fdd_fail(DiskStatus::NoTrack); }, d88_format_begin);
}

// These three find no format under way on anything but a D88 image.
bool fdd_format_add_sector(SectorId id) {
    return d88_format_add_sector(current_drive(), id);
}

bool fdd_format_busy() {
    return d88_format_busy(current_drive());
}

bool fdd_format_end() {
    // With no format under way there is nothing left to commit, which counts as success.
    return !fdd_format_busy() || d88_format_commit(current_drive());
}

}  // namespace mge
