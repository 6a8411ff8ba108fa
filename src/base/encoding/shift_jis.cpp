// The text module of MarigoldEngine: Shift-JIS, whose trail bytes can look like lead bytes or ASCII.

#include "base/encoding.h"

namespace mge {

const Edition edition{"MarigoldEngine", "mge.cfg", "", platform::kShiftJis};

namespace {

// Within a run of bytes from the lead range, every second one really is a lead.
bool str_is_lead_byte_at(std::string_view text, std::size_t position) {
    std::size_t run = 0;
    while (run <= position && platform::is_shift_jis_lead(text[position - run])) {
        ++run;
    }
    return run % 2 == 1;
}

bool str_ends_with_lead_byte(std::string_view text) {
    return !text.empty() && str_is_lead_byte_at(text, text.size() - 1);
}

}  // namespace

std::size_t str_char_length(std::string_view text) {
    if (text.empty() || text[0] == '\0') {
        return 0;
    }
    if (!platform::is_shift_jis_lead(text[0])) {
        return 1;
    }
    return text.size() > 1 && text[1] != '\0' ? 2 : 0;
}

bool str_is_trail_byte(std::string_view text, std::size_t position) {
    return str_ends_with_lead_byte(text.substr(0, position));
}

std::size_t str_whole_length(std::string_view text) {
    return text.size() - (str_ends_with_lead_byte(text) ? 1 : 0);
}

}  // namespace mge
