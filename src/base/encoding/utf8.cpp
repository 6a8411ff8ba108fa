// The text module of MarigoldEngineCE: UTF-8 of one to three bytes, standing for UCS-2.

#include "base/encoding.h"

namespace mge {

const Edition edition{"MarigoldEngineCE", "mgece.cfg", "\xEF\xBB\xBF", platform::kUtf8};

std::size_t str_char_length(std::string_view text) {
    return text.starts_with('\0') ? 0 : platform::kUtf8.decode(text).length;
}

bool str_is_trail_byte(std::string_view text, std::size_t position) {
    return platform::is_utf8_continuation(text[position]);
}

std::size_t str_whole_length(std::string_view text) {
    if (text.empty()) {
        return 0;
    }
    std::size_t last = text.size() - 1;
    while (last > 0 && str_is_trail_byte(text, last)) {
        --last;
    }
    return last + str_char_length(text.substr(last));
}

}  // namespace mge
