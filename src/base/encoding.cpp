// The conversions, written once over whichever code page the text module names.

#include "base/encoding.h"

#include <algorithm>

namespace mge {

namespace {

constexpr u32 kJisFirst = 0x21;  // of both rows and cells
constexpr u32 kJisCells = 94;

// Collects converted characters while they fit before a terminator, or only counts them.
template <typename Char>
class BoundedOutput {
public:
    explicit BoundedOutput(std::span<Char> buffer) : buffer_(buffer) {}

    bool put(std::basic_string_view<Char> character) {
        if (!buffer_.empty()) {
            if (used_ + character.size() >= buffer_.size()) {
                return false;
            }
            std::copy(character.begin(), character.end(), buffer_.begin() + used_);
        }
        used_ += character.size();
        return true;
    }

    std::size_t finish() {
        if (!buffer_.empty()) {
            buffer_[used_] = 0;
        }
        return used_ + 1;
    }

private:
    std::span<Char> buffer_;
    std::size_t used_ = 0;
};

std::string recode(const platform::CodePage& from, std::string_view source) {
    if (&from == &edition.code_page) {
        return std::string(source);
    }
    const std::u16string units = platform::decode_text(from, source).value_or(u"");
    std::string text(str_from_ucs2({}, units), '\0');
    text.resize(str_from_ucs2(text, units) - 1);
    return text;
}

}  // namespace

std::size_t str_from_ucs2(std::span<char> destination, std::u16string_view source) {
    BoundedOutput output(destination);
    for (const char16_t unit : source) {
        const platform::EncodedChar c = edition.code_page.encode(unit);
        if (c.length == 0 || !output.put(c.view())) {
            break;
        }
    }
    return output.finish();
}

std::size_t str_to_ucs2(std::span<char16_t> destination, std::string_view source) {
    BoundedOutput output(destination);
    for (;;) {
        const platform::DecodedChar c = edition.code_page.decode(source);
        if (c.length == 0 || !output.put({&c.unit, 1})) {
            return output.finish();
        }
        source.remove_prefix(c.length);
    }
}

std::optional<std::string> str_from_ucs2_exact(std::u16string_view source) {
    // Code page 932 has look-alikes: it stores a yen sign as the backslash, for one. Those that it reads back
    // as another character still name the file, which the host finds by the look-alike (`file_open`).
    auto text = platform::encode_text(edition.code_page, source);
    const auto back = text ? str_to_ucs2_exact(*text) : std::nullopt;
    return back && std::ranges::equal(*back, source, {}, platform::shift_jis_read_back,
                                      platform::shift_jis_read_back)
               ? text
               : std::nullopt;
}

std::optional<std::u16string> str_to_ucs2_exact(std::string_view source) {
    return platform::decode_text(edition.code_page, source);
}

std::string str_from_ansi(std::string_view source) {
    return recode(platform::kShiftJis, source);
}

std::string str_from_utf8(std::string_view source) {
    return recode(platform::kUtf8, source);
}

// A lead byte covers two rows. Leads skip A0h-DFh, the half-width kana, and trail bytes skip 7Fh.
u16 jis_to_sjis(u16 jis) {
    const u32 row = high_byte(jis) - kJisFirst;
    const u32 lead = 0x81 + row / 2;
    const u32 trail = 0x40 + row % 2 * kJisCells + low_byte(jis) - kJisFirst;
    return make_word(trail >= 0x7F ? trail + 1 : trail, lead >= 0xA0 ? lead + 0x40 : lead);
}

u16 jis_from_sjis(u16 sjis) {
    const u32 lead = high_byte(sjis) - (high_byte(sjis) >= 0xE0 ? 0xC1 : 0x81);
    const u32 trail = low_byte(sjis) - (low_byte(sjis) >= 0x80 ? 0x41 : 0x40);
    return make_word(kJisFirst + trail % kJisCells, kJisFirst + lead * 2 + trail / kJisCells);
}

}  // namespace mge
