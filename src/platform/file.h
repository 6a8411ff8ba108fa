// The host's files, named in UCS-2. Both '\' and '/' separate folders, and a name that does not exist
// as it is written is looked for without regard to case.

#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/clock.h"

namespace mge::platform {

enum class OpenMode { Read, ReadWrite, Create };
enum class SeekFrom { Start, Current, End };

struct FileStatus {
    std::uint64_t size;
    bool directory;
    bool read_only;
    LocalTime last_write;
};

// An open regular file.
class File {
public:
    virtual ~File() = default;

    // The new position, or -1.
    virtual std::int64_t seek(std::int64_t offset, SeekFrom origin) = 0;
    virtual std::size_t read(std::span<std::uint8_t> buffer) = 0;
    virtual std::size_t write(std::span<const std::uint8_t> data) = 0;
    virtual bool truncate_here() = 0;
    virtual std::optional<FileStatus> status() = 0;
};

struct DirectoryEntry {
    std::u16string name;
    FileStatus status;
};

// Yields regular files and folders, but neither "." nor "..".
class Directory {
public:
    virtual ~Directory() = default;

    virtual std::optional<DirectoryEntry> next() = 0;
};

// Null on failure.
std::unique_ptr<File> file_open(std::u16string_view name, OpenMode mode);
std::unique_ptr<Directory> directory_open(std::u16string_view name);

// Nothing when there is no regular file or folder of that name.
std::optional<FileStatus> file_status(std::u16string_view name);
bool file_delete(std::u16string_view name);
// Atomic: whoever opens `to` finds the old file or the new one, whole. A read-only `to` is kept.
bool file_replace(std::u16string_view from, std::u16string_view to);

// The full name of the running executable; nothing when UCS-2 cannot hold it.
std::optional<std::u16string> program_file();

}  // namespace mge::platform
