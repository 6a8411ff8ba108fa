// UTF-8 and whole texts. Code page 932 is the host's.

#include "platform/code_page.h"

namespace mge::platform {

namespace {

// Reads one character of one to three bytes. The lead byte gives the length and the top bits, and
// each following byte adds six more: E3 81 82 starts as 3, becomes 0xC1, then 0x3042, with length
// 3.
DecodedChar decode_utf8(std::string_view text) {
    if (text.empty()) {
        return {};
    }
    const auto lead = static_cast<unsigned char>(text[0]);
    if (lead < 0x80) {
        return {lead, 1};
    }
    const std::size_t length = lead < 0xE0 ? 2 : 3;
    // Bytes 0x80 to 0xBF only continue a character, and those from 0xF0 start longer forms that
    // one 16-bit unit cannot hold. The size test matters because substr would quietly return fewer
    // bytes for a character cut short.
    if (lead < 0xC0 || lead >= 0xF0 || text.size() < length) {
        return {};
    }
    unsigned unit = lead & (length == 2 ? 0x1F : 0x0F);
    for (const char c : text.substr(1, length - 1)) {
        if (!is_utf8_continuation(c)) {
            return {};
        }
        unit = unit << 6 | (c & 0x3F);
    }
    return {static_cast<char16_t>(unit), length};
}

// The reverse of decode_utf8: 0x3042 gives E3 81 82. Every unit gets a length of 1 to 3, so
// encode_text cannot fail with this page.
EncodedChar encode_utf8(char16_t unit) {
    const auto continuation = [](unsigned bits) { return static_cast<char>(0x80 | (bits & 0x3F)); };
    if (unit < 0x80) {
        return {{static_cast<char>(unit)}, 1};
    }
    if (unit < 0x800) {
        return {{static_cast<char>(0xC0 | unit >> 6), continuation(unit)}, 2};
    }
    return {{static_cast<char>(0xE0 | unit >> 12), continuation(unit >> 6), continuation(unit)}, 3};
}

}  // namespace

const CodePage kUtf8{decode_utf8, encode_utf8};

char16_t shift_jis_read_back(char16_t unit) {
    struct LookAlike {
        char16_t stored, read_back;
    };
    static constexpr std::array<LookAlike, 7> kLookAlikes{{
        {u'\u00A2', u'\uFFE0'},  // cent sign
        {u'\u00A3', u'\uFFE1'},  // pound sign
        {u'\u00AC', u'\uFFE2'},  // not sign
        {u'\u2014', u'\u2015'},  // em dash, horizontal bar
        {u'\u2016', u'\u2225'},  // double vertical line, parallel to
        {u'\u2212', u'\uFF0D'},  // minus sign
        {u'\u301C', u'\uFF5E'},  // wave dash
    }};
    // No read_back value is itself in the stored column, so applying this twice gives the same
    // result as once.
    for (const LookAlike& pair : kLookAlikes) {
        if (unit == pair.stored) {
            return pair.read_back;
        }
    }
    return unit;
}

std::optional<std::u16string> decode_text(const CodePage& page, std::string_view text) {
    std::u16string units;
    while (!text.empty()) {
        const DecodedChar c = page.decode(text);
        // The loop advances by the character's length, so going on after a length of 0 would never
        // end. What was decoded so far is dropped.
        if (c.length == 0) {
            return std::nullopt;
        }
        units += c.unit;
        text.remove_prefix(c.length);
    }
    return units;
}

std::optional<std::string> encode_text(const CodePage& page, std::u16string_view text) {
    std::string bytes;
    for (const char16_t unit : text) {
        const EncodedChar c = page.encode(unit);
        if (c.length == 0) {
            return std::nullopt;
        }
        bytes += c.view();
    }
    return bytes;
}

}  // namespace mge::platform
