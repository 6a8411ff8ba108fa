// The container of the state file: a header, then named sections, each padded to a multiple of 16 bytes.

#pragma once

#include <array>
#include <memory>
#include <span>
#include <string_view>

#include "base/host_file.h"
#include "base/types.h"

namespace mge {

// What a check or a load found: a set of bits, so that the results of all sections can be ORed.
using SnapResult = s32;
constexpr SnapResult kSnapOk = 0;
constexpr SnapResult kSnapImageChanged = 0x01;  // a disk image is missing, or was written since the save
constexpr SnapResult kSnapUnknown = 0x80;       // a section or a tag was not understood and passed over
constexpr SnapResult kSnapFailed = -1;

constexpr SnapResult snap_result(bool success) {
    return success ? kSnapOk : kSnapFailed;
}

struct SnapSectionHeader {
    std::array<char, 10> name;  // padded with NULs
    u16 version;
    u32 size;  // of the data, without the padding
};
static_assert(sizeof(SnapSectionHeader) == 16, "read and written as it stands in the file");

// One save, check or load.
struct SnapFile {
    HostFile handle;
    SnapSectionHeader section{};
    u64 header_offset = 0;   // of that section in the file
    u32 position = 0;        // in its data
    u32 mode = 0;            // writing, inside a section, failed
    std::span<char> report;  // where a check lists the changed images

    [[nodiscard]] u32 bytes_left() const { return section.size - position; }
};

// Both are null on failure. The first then leaves no file behind.
std::unique_ptr<SnapFile> snap_open_write(std::string_view path);
std::unique_ptr<SnapFile> snap_open_read(std::string_view path, std::span<char> report = {});
// False when anything that was to be written is not in the file.
bool snap_close(std::unique_ptr<SnapFile> file);

// A section reaches the file with its first write, even one of no bytes, and without any is left out.
// After one failure everything else fails too.
bool snap_begin_section(SnapFile& file, std::string_view name, u16 version);
bool snap_write(SnapFile& file, std::span<const u8> data);

// Skips what is left of the current section. Fails for a section that reaches beyond the file's end.
bool snap_next_section(SnapFile& file);
// Never reads beyond the section.
bool snap_read(SnapFile& file, std::span<u8> buffer);
// Adds a line to the report, as far as it fits.
void snap_report(const SnapFile& file, std::string_view text);

// Replaces a record with the next one of the section, unless that is cut short or its owner's is_loadable
// refuses it. A record that has no such check is safe whatever it holds.
template <typename Record>
bool snap_read_record(SnapFile& file, Record& record) {
    const auto loaded = std::make_unique<Record>();  // some are too big for a handheld's stack
    if (!snap_read(file, bytes_of(*loaded))) {
        return false;
    }
    if constexpr (requires { is_loadable(*loaded); }) {
        if (!is_loadable(*loaded)) {
            return false;
        }
    }
    record = *loaded;
    return true;
}

template <typename Record>
bool snap_write_record(SnapFile& file, const Record& record) {
    return snap_write(file, bytes_of(record));
}

}  // namespace mge
