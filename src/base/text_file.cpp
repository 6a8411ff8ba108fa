/*
 * Reads and writes text through one buffer per file, and parses profile lines on top of that. The
 * mode decides what index, end and position mean, so a change of direction goes through
 * enter_mode, which flushes first. Opening and creating merely record where the text starts; the
 * flush on first use seeks there. ini_read pulls lines, remembers the latest section and hands
 * each key line to the callback.
 */
#include "base/text_file.h"

#include <algorithm>
#include <array>

namespace mge {

namespace {

using Mode = TextFile::Mode;

constexpr std::size_t kSmallestBuffer = 256;
constexpr std::size_t kIniLineSize = 512;
constexpr std::size_t kIniSectionSize = 256;

TextFilePtr make_text_file(HostFile file, std::size_t buffer_size, std::size_t position) {
    auto text = std::make_unique<TextFile>();
    text->file = std::move(file);
    // Rounded down to a multiple of four, but at least 256: 1023 gives 1020 and 100 gives 256.
    // txtfile_write relies on a buffer that is not empty, since it stores a byte before it tests
    // for a full one.
    text->buffer.resize(std::max(buffer_size & ~std::size_t{3}, kSmallestBuffer));
    text->position = static_cast<s64>(position);
    return text;
}

TextFilePtr txtfile_attach(HostFile file, std::size_t buffer_size, std::string_view first_bytes) {
    constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
    if (first_bytes.starts_with("\xFF\xFE") || first_bytes.starts_with("\xFE\xFF")) {
        return nullptr;
    }
    return make_text_file(std::move(file), buffer_size,
                          first_bytes.starts_with(kUtf8Mark) ? kUtf8Mark.size() : 0);
}

void enter_mode(const TextFilePtr& text, Mode mode) {
    if (text->mode != mode) {
        // Must come before the new mode is set, because the flush acts on the old one.
        txtfile_flush(text);
        text->mode = mode;
    }
}

// Whether an unread byte stands at the index, after a refill if need be.
bool has_byte(TextFile& text) {
    // At the end of the file the read gives 0 bytes, index and end stay equal, and the answer is
    // false.
    if (text.index == text.end) {
        text.index = 0;
        text.end = hf_read(text.file, text.buffer);
        text.position += static_cast<s64>(text.end);
    }
    return text.index < text.end;
}

void write_buffered(TextFile& text) {
    if (text.index > 0) {
        const std::size_t written = hf_write(text.file, std::span(text.buffer).first(text.index));
        text.position += static_cast<s64>(written);
        // Sticky: a later write that succeeds does not clear it. The buffer is emptied either way.
        text.failed |= written < text.index;
        text.index = 0;
    }
}

// The closing byte may not be the second half of a character.
bool is_enclosed(std::string_view text, char open, char close) {
    // Two bytes at least, so that a lone quote does not count as both ends and inside_of can strip
    // one from each side.
    return text.size() >= 2 && text.front() == open && text.back() == close &&
           !str_is_trail_byte(text, text.size() - 1);
}

std::string_view inside_of(std::string_view text) {
    return ini_trim(text.substr(1, text.size() - 2));
}

}  // namespace

TextFilePtr txtfile_open(std::string_view path, std::size_t buffer_size) {
    HostFile file = hf_open_read(path);
    if (!file) {
        return nullptr;
    }
    std::array<char, 4> first{};
    const std::size_t count = hf_read(file, bytes_of(first));
    return txtfile_attach(std::move(file), buffer_size, {first.data(), count});
}

TextFilePtr txtfile_create(std::string_view path, std::size_t buffer_size) {
    HostFile file = hf_create(path);
    if (!hf_write_at(file, 0, bytes_of_text(edition.byte_order_mark))) {
        return nullptr;
    }
    return make_text_file(std::move(file), buffer_size, edition.byte_order_mark.size());
}

bool txtfile_read_line(const TextFilePtr& text, std::span<char> line) {
    if (!text) {
        return false;
    }
    enter_mode(text, Mode::Reading);

    // Taken before the loop, so that a blank line returns true and only the end of the file
    // returns false. A last line without a line end still counts.
    const bool any = has_byte(*text);
    std::size_t length = 0;
    while (has_byte(*text)) {
        const u8 c = text->buffer[text->index++];
        // The second has_byte may refill the buffer, so a CR LF split between two refills still
        // ends just one line; `c` is already a copy.
        if (c == '\r' && has_byte(*text) && text->buffer[text->index] == '\n') {
            ++text->index;
        }
        if (c == '\r' || c == '\n') {
            break;
        }
        // An overlong line is still consumed to its end, but the excess is dropped: a buffer of
        // 512 keeps 511 bytes and the terminator.
        if (length + 1 < line.size()) {
            line[length++] = static_cast<char>(c);
        }
    }
    if (!line.empty()) {
        line[length] = '\0';
    }
    return any;
}

bool txtfile_write(const TextFilePtr& text, std::string_view data) {
    // Unlike txtfile_read_line, this needs a handle that is not null.
    enter_mode(text, Mode::Writing);
    for (const char c : data) {
        text->buffer[text->index++] = c;
        if (text->index == text->buffer.size()) {
            write_buffered(*text);
        }
    }
    return !text->failed;
}

bool txtfile_flush(const TextFilePtr& text) {
    if (text->mode == Mode::Writing) {
        write_buffered(*text);
    } else {
        // Steps back over the bytes buffered but not read: at position 2048 with 2048 buffered and
        // 100 read, it becomes 100. When idle, index and end are both 0 and this just seeks to the
        // recorded position.
        text->position -= static_cast<s64>(text->end - text->index);
        text->failed |= hf_seek(text->file, text->position) != text->position;
    }
    text->mode = Mode::Idle;
    text->index = 0;
    text->end = 0;
    return !text->failed;
}

bool txtfile_close(TextFilePtr& text) {
    // Buffered bytes must go out before the reset frees them. A null handle counts as success.
    const bool whole = !text || txtfile_flush(text);
    text.reset();
    return whole;
}

std::string_view ini_trim(std::string_view text) {
    text.remove_prefix(std::min(text.find_first_not_of(' '), text.size()));
    // For text of spaces alone, npos + 1 wraps to 0 and the result is empty.
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

std::optional<IniLine> ini_split_line(std::string_view line) {
    line = ini_trim(line);
    // Tested before the search for '=', so "[a=b]" is a section. Otherwise the first '=' splits
    // the line: "k = a=b" gives "k" and "a=b".
    if (is_enclosed(line, '[', ']')) {
        return IniLine{inside_of(line), std::nullopt};
    }
    const std::size_t equals = str_find_char(line, '=');
    if (equals == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view value = ini_trim(line.substr(equals + 1));
    return IniLine{ini_trim(line.substr(0, equals)), is_enclosed(value, '"', '"') ? inside_of(value) : value};
}

bool ini_read(std::string_view path, const IniCallback& callback) {
    const TextFilePtr text = txtfile_open(path);
    FixedText<kIniSectionSize> section;
    FixedText<kIniLineSize> line;
    // A null `text` ends the loop at once, so a file that cannot be opened reads as an empty one
    // and the result is true.
    while (txtfile_read_line(text, line.bytes)) {
        const auto parts = ini_split_line(line);
        if (parts && !parts->value) {
            // Copied, because the name points into `line`, which the next read overwrites. The
            // views given to the callback point there too, so it must copy what it keeps.
            section.assign(parts->name);
        } else if (parts && !callback(section, parts->name, *parts->value)) {
            return false;
        }
    }
    return true;
}

}  // namespace mge
