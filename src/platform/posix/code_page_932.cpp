// Code page 932 through iconv.

#include <iconv.h>

#include <cstdint>
#include <span>

#include "platform/code_page.h"

namespace mge::platform {

namespace {

// Owns one iconv handle for one direction. Copying is ruled out because two owners would close the
// same handle.
class Converter {
public:
    Converter(const char* to, const char* from) : handle_(iconv_open(to, from)) {}
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    ~Converter() {
        if (is_open()) {
            iconv_close(handle_);
        }
    }

    // The bytes written; 0 on failure.
    std::size_t convert(std::string_view source, std::span<char> destination) {
        char* in = const_cast<char*>(source.data());
        std::size_t in_left = source.size();
        char* out = destination.data();
        std::size_t out_left = destination.size();
        // iconv returns -1 for an error and otherwise the number of characters it converted
        // irreversibly. Accepting only 0 therefore refuses approximations as well as malformed or
        // incomplete input.
        if (!is_open() || iconv(handle_, &in, &in_left, &out, &out_left) != 0) {
            return 0;
        }
        return destination.size() - out_left;
    }

private:
    // iconv_open reports failure as -1, not as null.
    [[nodiscard]] bool is_open() const { return reinterpret_cast<std::intptr_t>(handle_) != -1; }

    iconv_t handle_;
};

DecodedChar decode_932(std::string_view text) {
    // Opened at the first call and kept for the rest of the run, since opening a converter for
    // each character would be costly.
    static Converter converter("UCS-2LE", "CP932");
    if (text.empty()) {
        return {};
    }
    // When a lead byte is the last of the text, substr yields that byte alone, and the conversion
    // fails as incomplete.
    const std::size_t length = is_shift_jis_lead(text[0]) ? 2 : 1;
    char16_t unit = 0;
    if (converter.convert(text.substr(0, length), {reinterpret_cast<char*>(&unit), sizeof unit}) == 0) {
        return {};
    }
    return {unit, length};
}

EncodedChar encode_932(char16_t unit) {
    static Converter converter("CP932", "UCS-2LE");
    EncodedChar c;
    c.length = converter.convert({reinterpret_cast<const char*>(&unit), sizeof unit}, c.bytes);
    return c;
}

}  // namespace

const CodePage kShiftJis{decode_932, encode_932};

}  // namespace mge::platform
