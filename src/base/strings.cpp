/*
 * Compares, copies, splits and parses text in which the second byte of a character can look like
 * an ASCII one. Both comparisons read their bytes through folded_at, and both bounded copies end
 * in copy_behind. Splitting rewrites the caller's buffer and returns views into it.
 */
#include "base/strings.h"

namespace mge {

namespace {

constexpr std::size_t kMaxHexDigits = 8;

bool is_blank(char c) {
    // Bytes from 80h up are no blanks, whether char is signed (negative) or unsigned (above 20h).
    return c > '\0' && c <= ' ';
}

// The byte to compare at `position`; 0 beyond the end.
u8 folded_at(std::string_view text, std::size_t position) {
    // The 0 sorts a shorter text first: "AB" against "ABC" compares 0 with 'C' and gives -1.
    if (position >= text.size()) {
        return 0;
    }
    const u8 c = text[position];
    return c >= 'a' && c <= 'z' && !str_is_trail_byte(text, position) ? c - 'a' + 'A' : c;
}

int compare_first(std::string_view a, std::string_view b, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        if (folded_at(a, i) != folded_at(b, i)) {
            return folded_at(a, i) > folded_at(b, i) ? 1 : -1;
        }
    }
    return 0;
}

// Copies `source` behind the first `kept` bytes of a buffer that has room for a terminator there.
bool copy_behind(std::span<char> destination, std::size_t kept, std::string_view source) {
    // Needs a destination that is not empty and `kept` below its size, or the subtraction wraps.
    // With 8 bytes, 5 kept and 4 to add, 2 are copied.
    const std::size_t copied = std::min(source.size(), destination.size() - 1 - kept);
    if (copied > 0) {
        std::memmove(&destination[kept], source.data(), copied);
    }
    // Measured over the kept and copied bytes together, so that a character split by the cut is
    // dropped whole.
    const std::size_t length = str_whole_length({destination.data(), kept + copied});
    destination[length] = '\0';
    return length == kept + source.size();
}

}  // namespace

int str_compare_nocase(std::string_view a, std::string_view b) {
    return compare_first(a, b, std::max(a.size(), b.size()));
}

int str_compare_prefix_nocase(std::string_view text, std::string_view prefix) {
    return compare_first(text, prefix, prefix.size());
}

bool str_copy_bounded(std::span<char> destination, std::string_view source) {
    return !destination.empty() && copy_behind(destination, 0, source);
}

bool str_append_bounded(std::span<char> destination, std::string_view source) {
    // Leaving the last byte out of the search keeps `kept` within bounds even when the buffer has
    // no terminator.
    return !destination.empty() &&
           copy_behind(destination, str_view(destination.first(destination.size() - 1)).size(), source);
}

std::size_t str_find_char(std::string_view text, char wanted) {
    std::size_t position = text.find(wanted);
    while (position != std::string_view::npos && str_is_trail_byte(text, position)) {
        position = text.find(wanted, position + 1);
    }
    return position;
}

std::string_view str_skip_blanks(std::string_view text) {
    return {std::find_if_not(text.begin(), text.end(), is_blank), text.end()};
}

std::size_t str_split_args(std::span<char> buffer, std::span<std::string_view> arguments) {
    std::string_view rest = str_skip_blanks(str_view(buffer));
    std::size_t count = 0;
    while (count < arguments.size() && !rest.empty()) {
        char* const start = buffer.data() + (rest.data() - buffer.data());
        std::size_t length = 0;
        for (bool quoted = false; !rest.empty() && (quoted || !is_blank(rest[0])); rest.remove_prefix(1)) {
            if (rest[0] == '"') {
                quoted = !quoted;
            } else {
                // Dropped quotes only make writing lag behind reading, so no unread byte is
                // overwritten: a"b c"d becomes the single argument ab cd.
                start[length++] = rest[0];
            }
        }
        // The argument is not terminated and lives in `buffer`. A bare pair of quotes gives an
        // empty argument.
        arguments[count++] = {start, length};
        rest = str_skip_blanks(rest);
    }
    return count;
}

int str_hex_digit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    // Setting bit 5 maps A-F onto a-f.
    const int letter = c | 0x20;
    return letter >= 'a' && letter <= 'f' ? letter - 'a' + 10 : -1;
}

u32 str_parse_hex(std::string_view text) {
    u32 value = 0;
    for (const char c : text.substr(0, kMaxHexDigits)) {
        if (str_hex_digit(c) < 0) {
            break;
        }
        value = value * 16 + str_hex_digit(c);
    }
    return value;
}

s32 str_parse_int(std::string_view text) {
    const bool negative = text.starts_with('-');
    // Unsigned, so that overflow wraps and the negation below also reaches -2147483648.
    u32 value = 0;
    for (const char c : text.substr(negative || text.starts_with('+') ? 1 : 0)) {
        if (c < '0' || c > '9') {
            break;
        }
        value = value * 10 + (c - '0');
    }
    return static_cast<s32>(negative ? 0 - value : value);
}

}  // namespace mge
