/*
 * Puts names in internal text and null-tolerant handles in front of the platform's file calls. A
 * name bound for the host passes through host_name, which places a relative one in the program
 * directory and converts it; a name refused there fails the operation before the platform is
 * called. hf_set_program_dir has to come before the first relative name, which otherwise goes to
 * the host as it stands. Functions that take an open file accept a null one and report failure or
 * zero, but hf_list_next needs a listing that is not null.
 */
#include "base/host_file.h"

namespace mge {

namespace {

constexpr u32 kAllFieldsValid = 0x0F;

// Empty until hf_set_program_dir is called. host_name and hf_program_path read it.
Path program_dir;

bool is_relative(std::string_view name) {
    return !name.starts_with('/') && !name.starts_with('\\');
}

// A name without a root is in the program directory, as the program has no other folder of its own: where
// it was started from says nothing about where the user keeps its files.
std::optional<std::u16string> host_name(std::string_view name) {
    // Declared outside the block because `name` may become a view of its bytes, which must last
    // until the conversion below.
    Path in_program_dir;
    if (!name.empty() && !program_dir.empty() && is_relative(name)) {
        in_program_dir = path_join(program_dir, name);
        name = in_program_dir.view();
    }
    // An empty name is either the caller's own or a join that did not fit.
    return name.empty() || name.size() >= kMaxPath ? std::nullopt : str_to_ucs2_exact(name);
}

HostFile open_as(std::string_view name, platform::OpenMode mode) {
    const auto converted = host_name(name);
    return converted ? platform::file_open(*converted, mode) : nullptr;
}

u16 attributes_of(const platform::FileStatus& status) {
    return (status.directory ? kFileDirectory : 0) | (status.read_only ? kFileReadOnly : 0);
}

void hf_convert_filetime(const platform::LocalTime& local, HostDate& date, HostTime& time) {
    date = {static_cast<u16>(local.year), static_cast<u8>(local.month), static_cast<u8>(local.day)};
    time = {static_cast<u8>(local.hour), static_cast<u8>(local.minute), static_cast<u8>(local.second)};
}

// False when the name cannot be converted or does not fit; the other fields have been overwritten
// by then.
bool hf_fill_file_info(const platform::DirectoryEntry& entry, HostFileInfo& info) {
    info.valid_fields = kAllFieldsValid;
    info.size = static_cast<u32>(entry.status.size);
    info.attributes = attributes_of(entry.status);
    hf_convert_filetime(entry.status.last_write, info.date, info.time);
    const auto name = str_from_ucs2_exact(entry.name);
    return name && info.name.assign(*name);
}

bool seek_to(const HostFile& file, u64 offset) {
    // hf_seek turns a null file into -1, so the callers may use `file` directly once this returns
    // true.
    return hf_seek(file, static_cast<s64>(offset)) >= 0;
}

}  // namespace

// This host's file system needs neither preparing nor shutting down.
void hf_initialize() {}
void hf_terminate() {}

HostFile hf_open(std::string_view name) {
    HostFile file = open_as(name, platform::OpenMode::ReadWrite);
    // Any failure leads to the second attempt, so a missing file is tried twice before null comes
    // back.
    return file ? std::move(file) : hf_open_read(name);
}

HostFile hf_open_read(std::string_view name) {
    return open_as(name, platform::OpenMode::Read);
}

HostFile hf_create(std::string_view name) {
    return open_as(name, platform::OpenMode::Create);
}

void hf_close(HostFile& file) {
    file.reset();
}

s64 hf_seek(const HostFile& file, s64 offset, SeekFrom origin) {
    return file ? file->seek(offset, origin) : -1;
}

std::size_t hf_read(const HostFile& file, std::span<u8> buffer) {
    return file ? file->read(buffer) : 0;
}

std::size_t hf_write(const HostFile& file, std::span<const u8> data) {
    // Truncation belongs to this function alone: hf_write_at calls the file's own write, so an
    // empty span there does not shorten the file.
    if (file && data.empty()) {
        file->truncate_here();
    }
    return file ? file->write(data) : 0;
}

bool hf_read_at(const HostFile& file, u64 offset, std::span<u8> buffer) {
    return seek_to(file, offset) && file->read(buffer) == buffer.size();
}

bool hf_write_at(const HostFile& file, u64 offset, std::span<const u8> data) {
    return seek_to(file, offset) && file->write(data) == data.size();
}

u64 hf_get_size(const HostFile& file) {
    const auto status = file ? file->status() : std::nullopt;
    // 0 stands for an empty file, a null handle and a failed query alike.
    return status ? status->size : 0;
}

bool hf_get_datetime(const HostFile& file, HostDate& date, HostTime& time) {
    const auto status = file ? file->status() : std::nullopt;
    // On failure `date` and `time` keep their values.
    if (status) {
        hf_convert_filetime(status->last_write, date, time);
    }
    return status.has_value();
}

u16 hf_get_attributes(std::string_view name) {
    const auto converted = host_name(name);
    const auto status = converted ? platform::file_status(*converted) : std::nullopt;
    return status ? attributes_of(*status) : kFileMissing;
}

bool hf_delete(std::string_view name) {
    const auto converted = host_name(name);
    return converted && platform::file_delete(*converted);
}

bool hf_replace(std::string_view from, std::string_view to) {
    const auto source = host_name(from);
    const auto target = host_name(to);
    return source && target && platform::file_replace(*source, *target);
}

void hf_set_program_dir(std::string_view path) {
    program_dir.assign(path);
    // Keeps the separator: "/opt/app/run" leaves "/opt/app/".
    path_cut_file_name(program_dir);
}

Path hf_program_path(std::string_view name) {
    return path_join(program_dir, name);
}

HostListing hf_list_first(std::string_view directory, HostFileInfo& info) {
    const auto converted = host_name(directory);
    HostListing listing = converted ? platform::directory_open(*converted) : nullptr;
    // The first entry is read at once, so a directory that cannot be opened and one with nothing
    // to list both give null. Otherwise `info` already holds the first entry, and hf_list_next
    // continues with the second.
    return listing && hf_list_next(listing, info) ? std::move(listing) : nullptr;
}

bool hf_list_next(const HostListing& listing, HostFileInfo& info) {
    while (const auto entry = listing->next()) {
        // Entries whose names cannot be held are passed over. After a false result `info` may
        // contain parts of such an entry.
        if (hf_fill_file_info(*entry, info)) {
            return true;
        }
    }
    return false;
}

void hf_list_close(HostListing& listing) {
    listing.reset();
}

}  // namespace mge
