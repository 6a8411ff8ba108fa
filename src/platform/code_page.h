// Single characters between UCS-2 and the two byte encodings that the system meets.

#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace mge::platform {

// A length of 0 means that the character is malformed or has no counterpart.
struct DecodedChar {
    char16_t unit = 0;
    std::size_t length = 0;  // bytes taken from the text
};

struct EncodedChar {
    std::array<char, 3> bytes{};
    std::size_t length = 0;

    [[nodiscard]] std::string_view view() const { return {bytes.data(), length}; }
};

struct CodePage {
    DecodedChar (*decode)(std::string_view text);  // the first character
    EncodedChar (*encode)(char16_t unit);
};

extern const CodePage kUtf8;      // of one to three bytes
extern const CodePage kShiftJis;  // code page 932

constexpr bool is_shift_jis_lead(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

constexpr bool is_utf8_continuation(char c) {
    return (c & 0xC0) == 0x80;
}

// Code page 932 stores some characters in the bytes of a look-alike and reads those bytes back as the
// look-alike: the wave dash and the minus sign that input methods type come back as their full-width forms.
// This gives the character that it reads back, and any other character as it stands. The yen sign, which it
// stores as the backslash, stays itself: in a path that is a separator.
char16_t shift_jis_read_back(char16_t unit);

// Whole texts: nothing unless every character converts.
std::optional<std::u16string> decode_text(const CodePage& page, std::string_view text);
std::optional<std::string> encode_text(const CodePage& page, std::u16string_view text);

}  // namespace mge::platform
