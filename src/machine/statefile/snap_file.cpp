// The state file's header, and the way from one section to the next.

#include "machine/statefile/snap_file.h"

#include <algorithm>

#include "base/strings.h"

namespace mge {

namespace {

// Reads and writes a container of named sections behind a fixed 48-byte header. For a writer,
// snap_begin_section only fills in the section header in memory; the first snap_write puts it in
// the file, and closing the section pads the data and writes the header again with its final size.
// A reader steps with snap_next_section and takes data with snap_read. Both directions share
// header_offset, section and the mode bits, which decide what calls are accepted next.
struct SnapFileHeader {
    std::array<char, 16> product;
    std::array<char, 28> creator;
    u32 version;

    bool operator==(const SnapFileHeader&) const = default;
};
static_assert(sizeof(SnapFileHeader) == 48, "read and written as it stands in the file");

constexpr SnapFileHeader kFileHeader{{"Marigold Engine"}, {"create by MGE.EXE"}, 0x32A};

// SnapFile::mode.
constexpr u32 kWriting = 0x01;
constexpr u32 kInSection = 0x02;
constexpr u32 kFailed = 0x04;

constexpr u32 kAlignment = 16;

// Replaces all mode bits instead of adding one, so the exact comparisons with kWriting and
// kInSection refuse later calls and snap_close_section returns false.
bool fail(SnapFile& file) {
    file.mode = kFailed;
    return false;
}

u64 data_offset(const SnapFile& file) {
    return file.header_offset + sizeof file.section;
}

u64 data_end(const SnapFile& file) {
    return data_offset(file) + file.section.size;
}

bool write_section_header(const SnapFile& file) {
    return hf_write_at(file.handle, file.header_offset, bytes_of(file.section));
}

bool snap_close_section(SnapFile& file) {
    if ((file.mode & kInSection) == 0) {
        return file.mode != kFailed;
    }
    constexpr std::array<u8, kAlignment> kZeros{};
    // Unsigned wrap-around gives the distance to the next multiple of 16: a size of 20 needs 12
    // bytes, a size of 32 none. A reader computes the same number to skip them.
    const auto padding = std::span(kZeros).first((0U - file.section.size) % kAlignment);
    if ((file.mode & kWriting) != 0 &&
        !(hf_write_at(file.handle, data_end(file), padding) && write_section_header(file))) {
        return fail(file);
    }
    file.mode &= ~kInSection;
    file.header_offset = data_end(file) + padding.size();
    return true;
}

std::unique_ptr<SnapFile> make_context(HostFile handle, u32 mode) {
    auto file = std::make_unique<SnapFile>();
    file->handle = std::move(handle);
    file->header_offset = sizeof kFileHeader;
    file->mode = mode;
    return file;
}

}  // namespace

std::unique_ptr<SnapFile> snap_open_write(std::string_view path) {
    HostFile handle = hf_create(path);
    if (!handle) {
        return nullptr;
    }
    if (!hf_write_at(handle, 0, bytes_of(kFileHeader))) {
        hf_close(handle);
        hf_delete(path);
        return nullptr;
    }
    return make_context(std::move(handle), kWriting);
}

std::unique_ptr<SnapFile> snap_open_read(std::string_view path, std::span<char> report) {
    HostFile handle = hf_open_read(path);
    SnapFileHeader header{};
    if (!hf_read_at(handle, 0, bytes_of(header)) || header != kFileHeader) {
        return nullptr;
    }
    auto file = make_context(std::move(handle), 0);
    file->report = report;
    std::ranges::fill(report, '\0');
    return file;
}

bool snap_close(std::unique_ptr<SnapFile> file) {
    return snap_close_section(*file);
}

bool snap_begin_section(SnapFile& file, std::string_view name, u16 version) {
    if (!snap_close_section(file) || file.mode != kWriting) {
        return fail(file);
    }
    file.section = {.name = {}, .version = version, .size = 0};
    name.copy(file.section.name.data(), file.section.name.size());
    return true;
}

bool snap_write(SnapFile& file, std::span<const u8> data) {
    // Met by the first write of a section. The header goes out with a size of 0 to hold its place,
    // and snap_close_section overwrites it once the size is known.
    if (file.mode == kWriting && write_section_header(file)) {
        file.mode |= kInSection;
    }
    if (file.mode != (kWriting | kInSection) || !hf_write_at(file.handle, data_end(file), data)) {
        return fail(file);
    }
    file.section.size += data.size();
    file.position = file.section.size;
    return true;
}

bool snap_next_section(SnapFile& file) {
    // After the close a reader's mode is 0, so a file open for writing is turned away here. The
    // section's end is computed in 64 bits, so a huge size in the file cannot wrap round the
    // check.
    if (!snap_close_section(file) || file.mode != 0 ||
        !hf_read_at(file.handle, file.header_offset, bytes_of(file.section)) ||
        data_end(file) > hf_get_size(file.handle)) {
        return fail(file);
    }
    file.mode = kInSection;
    file.position = 0;
    return true;
}

// A refused read changes neither mode nor position, so the caller can still go on to the next
// section.
bool snap_read(SnapFile& file, std::span<u8> buffer) {
    if (file.mode != kInSection || buffer.size() > file.bytes_left() ||
        !hf_read_at(file.handle, data_offset(file) + file.position, buffer)) {
        return false;
    }
    file.position += buffer.size();
    return true;
}

void snap_report(const SnapFile& file, std::string_view text) {
    if (!file.report.empty()) {
        str_append_bounded(file.report, text);
        str_append_bounded(file.report, "\r\n");
    }
}

}  // namespace mge
