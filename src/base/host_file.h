// All file access of the system. Names are internal text; one that is longer than a Path or cannot be
// converted makes the operation fail.

#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "base/path.h"
#include "base/types.h"
#include "platform/file.h"

namespace mge {

// An open file, closed when the handle goes; null when the open failed. Nothing is buffered.
using HostFile = std::unique_ptr<platform::File>;
using HostListing = std::unique_ptr<platform::Directory>;
using platform::SeekFrom;

// The local time of a file's last write.
struct HostDate {
    u16 year;
    u8 month;  // 1-12
    u8 day;
    bool operator==(const HostDate&) const = default;
};

struct HostTime {
    u8 hour;
    u8 minute;
    u8 second;
    bool operator==(const HostTime&) const = default;
};
static_assert(sizeof(HostDate) == 4 && sizeof(HostTime) == 3, "saved as they stand in the state file");

constexpr u16 kFileReadOnly = 0x01;
constexpr u16 kFileDirectory = 0x10;
constexpr u16 kFileMissing = 0xFFFF;  // has the directory bit, so that one test refuses both

struct HostFileInfo {
    u32 valid_fields;  // always all four: size, attributes, date, time
    u32 size;
    u32 attributes;
    HostDate date;
    HostTime time;
    Path name;
};

void hf_initialize();
void hf_terminate();

// For reading and writing, or for reading only when the host allows no more.
HostFile hf_open(std::string_view name);
HostFile hf_open_read(std::string_view name);
// Truncates a file that exists.
HostFile hf_create(std::string_view name);
void hf_close(HostFile& file);

// The new position, or -1.
s64 hf_seek(const HostFile& file, s64 offset, SeekFrom origin = SeekFrom::Start);
// Both return the bytes moved; fewer than asked for means the end of the file or an error.
std::size_t hf_read(const HostFile& file, std::span<u8> buffer);
// Writing no bytes truncates the file at the current position.
std::size_t hf_write(const HostFile& file, std::span<const u8> data);
// Seek and transfer in one; false unless every byte was moved. No bytes do nothing.
bool hf_read_at(const HostFile& file, u64 offset, std::span<u8> buffer);
bool hf_write_at(const HostFile& file, u64 offset, std::span<const u8> data);

u64 hf_get_size(const HostFile& file);
bool hf_get_datetime(const HostFile& file, HostDate& date, HostTime& time);
u16 hf_get_attributes(std::string_view name);
bool hf_delete(std::string_view name);
// Puts the file `from` in the place of `to` in one step, unless `to` is read-only.
bool hf_replace(std::string_view from, std::string_view to);

// Records the folder of the program file `path`.
void hf_set_program_dir(std::string_view path);
// `name` in that folder; empty when it does not fit.
Path hf_program_path(std::string_view name);

// Lists the regular files and folders of a directory, following symbolic links. "." and ".." and names
// that internal text cannot hold are left out. The listing is null when there is no entry at all.
HostListing hf_list_first(std::string_view directory, HostFileInfo& info);
bool hf_list_next(const HostListing& listing, HostFileInfo& info);
void hf_list_close(HostListing& listing);

}  // namespace mge
