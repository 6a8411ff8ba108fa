// The four floppy drives and the images in them. The controller and the floppy BIOS reach every image
// through the operations below, whatever its format. No image is held open between operations.

#pragma once

#include <array>
#include <string_view>

#include "base/strings.h"
#include "base/types.h"
#include "storage/disk_status.h"
#include "storage/fdc.h"

namespace mge {

// How an image is to be opened. The state file keeps these values.
enum class FloppyTypeCode : u32 {
    ByExtension = 0,
    D88 = 0x2E443838,         // ".D88"
    Fdi = 0x2E464449,         // ".FDI"
    Headerless = 0x42455441,  // "BETA"
};

enum class FloppyImageKind : u8 { None = 0, Flat = 1, D88 = 2 };

// The shape of a flat image, whose sectors are all alike.
struct FloppyGeometry {
    u32 header_size;
    u8 tracks;  // two to a cylinder
    u8 sectors;
    u8 length_code;
    Density density;
    bool is_144;
};

constexpr unsigned kD88TrackCount = 164;

// The head of a D88 file, kept as it was read.
struct D88Header {
    std::array<char, 17> name;
    std::array<u8, 9> reserved;
    u8 protect;
    u8 disk_type;
    u32 disk_size;                                  // a file may hold further disks behind this one
    std::array<u32, kD88TrackCount> track_offsets;  // by cylinder x 2 + head; 0: no such track

    [[nodiscard]] Density density() const { return static_cast<Density>(disk_type >> 4); }
    // The rpm class: whether each sector names the drive mode in which it can be read.
    [[nodiscard]] bool has_mode_bytes() const { return (disk_type & kRpmClassMask) != 0; }

    static constexpr u8 kRpmClassMask = 0x0F;
    static constexpr u8 kRpmClassModeBytes = 0x01;  // the class that a 1.44 MB format gives a 2HD disk
};
static_assert(sizeof(D88Header) == 688, "read and written as it stands in the file");

struct FloppyDrive {
    Path path;                 // empty without an image
    FloppyTypeCode type_code;  // this and the next as they were given at insertion
    bool read_only_request;
    FloppyImageKind kind;
    bool protect;
    FloppyGeometry geometry;  // of a flat image
    D88Header d88;            // of a D88 image
    u32 d88_header_size;      // how much of that is really header: some files have a shorter track table
};

// Why the last read, write or search for an ID ended as it did.
extern DiskStatus fdd_result_status;

// Sets that status and returns false.
bool fdd_fail(DiskStatus status);

void fdd_clear_all();
void fdd_reset();

// A drive number above 3 is refused, or answered as by an empty drive.
FloppyDrive* fdd_get_drive(unsigned drive);
std::string_view fdd_get_image_info(unsigned drive, FloppyTypeCode& type_code, bool& read_only_request);
bool fdd_has_image(unsigned drive);
bool fdd_is_protected(unsigned drive);

// An image that cannot be opened leaves the drive empty.
void fdd_open_image(unsigned drive, std::string_view path,
                    FloppyTypeCode type_code = FloppyTypeCode::ByExtension, bool read_only_request = false);
void fdd_remove_image(unsigned drive);

// The rest works on the controller's current unit, head, ID registers and buffer.

bool fdd_check_media();
// The head moves to the seek target even when there is no track there.
bool fdd_seek_track();
bool fdd_read_sector();
bool fdd_read_next_id();

// A written sector may wait in a cache: the guest is told of success only after fdd_write_back.
bool fdd_write_sector();
bool fdd_write_back();

// A flat image has no room for IDs. Guests are told that formatting it succeeded, and nothing changes.
bool fdd_ignores_format();
// The track reaches the file with its last sector, or with fdd_format_end when fewer sectors come.
bool fdd_format_begin();
bool fdd_format_add_sector(SectorId id);
bool fdd_format_busy();
bool fdd_format_end();

}  // namespace mge
