// Buffered reading and writing of lines in internal text, and the profile syntax on top of it.

#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "base/host_file.h"

namespace mge {

struct TextFile {
    enum class Mode : u8 { Idle, Reading, Writing };

    HostFile file;
    std::vector<u8> buffer;
    Mode mode = Mode::Idle;
    bool failed = false;    // a write came up short; later ones do not hide it
    s64 position = 0;       // reading: behind the buffered bytes; writing: where they will go
    std::size_t index = 0;  // reading: the next unread byte; writing: the bytes buffered
    std::size_t end = 0;    // reading: the bytes buffered
};

// Null when the file could not be opened. A file that was written is finished with txtfile_close.
using TextFilePtr = std::unique_ptr<TextFile>;

constexpr std::size_t kTextBufferSize = 2048;

// Skips a UTF-8 byte-order mark and refuses UTF-16.
TextFilePtr txtfile_open(std::string_view path, std::size_t buffer_size = kTextBufferSize);
// Begins the file with this program's byte-order mark.
TextFilePtr txtfile_create(std::string_view path, std::size_t buffer_size = kTextBufferSize);

// Stores the next line, terminated and cut to the buffer. Lines end at CR, LF or CR LF. False at the
// end of the file.
bool txtfile_read_line(const TextFilePtr& text, std::span<char> line);

// These three answer false from the first short write on.
bool txtfile_write(const TextFilePtr& text, std::string_view data);
bool txtfile_flush(const TextFilePtr& text);
bool txtfile_close(TextFilePtr& text);

// A line "[name]" has no value; a line "name = value" has one.
struct IniLine {
    std::string_view name;
    std::optional<std::string_view> value;
};

// Returns false to stop the reading.
using IniCallback =
    std::function<bool(std::string_view section, std::string_view key, std::string_view value)>;

std::string_view ini_trim(std::string_view text);
std::optional<IniLine> ini_split_line(std::string_view line);
// Hands every key line to the callback. False when the callback stopped it.
bool ini_read(std::string_view path, const IniCallback& callback);

}  // namespace mge
