// The one place where the two programs differ. MarigoldEngineCE keeps its text in UTF-8 and
// MarigoldEngine in Shift-JIS; each is linked with its own module from encoding/.

#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/types.h"
#include "platform/code_page.h"

namespace mge {

struct Edition {
    std::string_view name;             // of the program, and of its configuration section
    std::string_view config_file;      // in the program directory
    std::string_view byte_order_mark;  // what the text files that it writes begin with
    const platform::CodePage& code_page;
};
extern const Edition edition;

// The length in bytes of the first character; 0 at the end of the text and at a malformed character.
std::size_t str_char_length(std::string_view text);

// Whether the byte at `position` continues a multibyte character, and so is no ASCII character
// whatever its value.
bool str_is_trail_byte(std::string_view text, std::size_t position);

// The length of `text` without a cut or malformed last character.
std::size_t str_whole_length(std::string_view text);

// Conversions between internal text and the host's UCS-2. They stop before a character that is
// malformed, has no counterpart or does not fit, always terminate, and return the elements used,
// terminator included. An empty destination asks for the size that is needed.
std::size_t str_from_ucs2(std::span<char> destination, std::u16string_view source);
std::size_t str_to_ucs2(std::span<char16_t> destination, std::string_view source);

// Text in the Japanese system code page (932) as internal text; empty when it does not convert.
std::string str_from_ansi(std::string_view source);

// The same conversions for names, where a part of the text would name something else: all or nothing.
std::optional<std::string> str_from_ucs2_exact(std::u16string_view source);
std::optional<std::u16string> str_to_ucs2_exact(std::string_view source);

// A text of the source code (UTF-8) as internal text.
std::string str_from_utf8(std::string_view source);

// The two bytes of a JIS X 0208 character, row high, to and from Shift-JIS.
u16 jis_to_sjis(u16 jis);
u16 jis_from_sjis(u16 sjis);

}  // namespace mge
