// Internal text: comparing, bounded copying, splitting and numbers. Only a-z fold to A-Z.

#pragma once

#include <algorithm>
#include <array>
#include <span>
#include <string_view>

#include "base/encoding.h"
#include "base/types.h"

namespace mge {

// -1, 0 or 1.
int str_compare_nocase(std::string_view a, std::string_view b);
// 0 when `text` begins with `prefix`.
int str_compare_prefix_nocase(std::string_view text, std::string_view prefix);

inline bool str_equal_nocase(std::string_view a, std::string_view b) {
    return str_compare_nocase(a, b) == 0;
}

// The text that a buffer holds: up to its terminator, or all of it when it has none.
constexpr std::string_view str_view(std::span<const char> buffer) {
    return {buffer.begin(), std::find(buffer.begin(), buffer.end(), '\0')};
}

// Both terminate the buffer, never leave half a character at its end, and tell whether all fitted.
bool str_copy_bounded(std::span<char> destination, std::string_view source);
bool str_append_bounded(std::span<char> destination, std::string_view source);

// The position of the first ASCII character `wanted`, or npos. Trail bytes never match.
std::size_t str_find_char(std::string_view text, char wanted);

// Blanks are the bytes 01h-20h.
std::string_view str_skip_blanks(std::string_view text);

// Splits the line in `buffer` at blanks outside double quotes, in place; the quotes are removed.
// Returns how many of `arguments` were filled.
std::size_t str_split_args(std::span<char> buffer, std::span<std::string_view> arguments);

// Both read up to the first byte that is no digit; no digit gives 0.
u32 str_parse_hex(std::string_view text);  // at most 8 digits
s32 str_parse_int(std::string_view text);  // optional sign; wraps at 32 bits

// The value of a hexadecimal digit, or -1.
int str_hex_digit(char c);

// Text in a buffer of N bytes, terminator included: a plain value that can stand in a saved record.
template <std::size_t N>
struct FixedText {
    std::array<char, N> bytes{};

    [[nodiscard]] constexpr std::string_view view() const { return str_view(bytes); }
    constexpr operator std::string_view() const { return view(); }
    [[nodiscard]] constexpr bool empty() const { return bytes[0] == '\0'; }
    constexpr void clear() { bytes = {}; }

    // As str_copy_bounded and str_append_bounded: false when the text had to be cut.
    bool assign(std::string_view text) { return str_copy_bounded(bytes, text); }
    bool append(std::string_view text) { return str_append_bounded(bytes, text); }
};

constexpr std::size_t kMaxPath = 260;
using Path = FixedText<kMaxPath>;

}  // namespace mge
