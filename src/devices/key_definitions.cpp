// The table of key definitions, the keys' names, and the reader of "key.txt".

#include "devices/key_definitions.h"

#include <algorithm>
#include <array>
#include <optional>

#include "base/strings.h"
#include "base/text_file.h"
#include "devices/key_state.h"

namespace mge {

namespace {

// Maps each key position to the list of key codes that it stands for. The defaults are set first,
// and the lines of a file then replace the definitions of the keys they name; setting the defaults
// clears the whole table, so doing it after the reading would lose what the file gave. A line goes
// from apply_line, which finds its target, to define_from_words, which gathers the codes, and
// keys_set_definition stores them. Readers get a view of the table through keys_definition.
constexpr std::size_t kMaxKeyCodes = 3;
constexpr std::size_t kMaxUserKeyCodes = 15;
constexpr std::size_t kMaxLineBytes = 255;

struct KeyDefinition {
    // Only this many of the codes are valid; those behind them may be left from an earlier, longer
    // definition.
    u8 count;
    std::array<u8, kMaxUserKeyCodes> codes;
};

std::array<KeyDefinition, kUserKey2Position + 1> definitions;

struct KeyName {
    u8 code;
    std::string_view name;
};

// clang-format off
constexpr auto kKeyNames = std::to_array<KeyName>({
    {0x00, "ESC"},   {0x01, "1"},     {0x02, "2"},     {0x03, "3"},     {0x04, "4"},     {0x05, "5"},
    {0x06, "6"},     {0x07, "7"},     {0x08, "8"},     {0x09, "9"},     {0x0A, "0"},     {0x0B, "-"},
    {0x0C, "^"},     {0x0D, "\\"},    {0x0E, "BS"},

    {0x0F, "TAB"},   {0x10, "Q"},     {0x11, "W"},     {0x12, "E"},     {0x13, "R"},     {0x14, "T"},
    {0x15, "Y"},     {0x16, "U"},     {0x17, "I"},     {0x18, "O"},     {0x19, "P"},     {0x1A, "@"},
    {0x1B, "["},     {0x1C, "RET"},   {0x1C, "ENTER"},

    {0x1D, "A"},     {0x1E, "S"},     {0x1F, "D"},     {0x20, "F"},     {0x21, "G"},     {0x22, "H"},
    {0x23, "J"},     {0x24, "K"},     {0x25, "L"},     {0x26, ";"},     {0x27, ":"},     {0x28, "]"},

    {0x29, "Z"},     {0x2A, "X"},     {0x2B, "C"},     {0x2C, "V"},     {0x2D, "B"},     {0x2E, "N"},
    {0x2F, "M"},     {0x30, ","},     {0x31, "."},     {0x32, "/"},     {0x33, "_"},

    {0x34, "SPC"},   {0x35, "XFER"},  {0x36, "RLUP"},  {0x37, "RLDN"},  {0x38, "INS"},   {0x39, "DEL"},
    {0x3A, "UP"},    {0x3B, "LEFT"},  {0x3C, "RIGHT"}, {0x3D, "DOWN"},  {0x3E, "HOME"},  {0x3E, "HMCR"},
    {0x3F, "HELP"},  {0x3F, "END"},

    {0x40, "[-]"},   {0x41, "[/]"},   {0x42, "[7]"},   {0x43, "[8]"},   {0x44, "[9]"},   {0x45, "[*]"},
    {0x46, "[4]"},   {0x47, "[5]"},   {0x48, "[6]"},   {0x49, "[+]"},   {0x4A, "[1]"},   {0x4B, "[2]"},
    {0x4C, "[3]"},   {0x4D, "[=]"},   {0x4D, "[EQU]"}, {0x4E, "[0]"},   {0x4F, "[,]"},   {0x50, "[.]"},

    {0x51, "NFER"},  {0x52, "VF1"},   {0x53, "VF2"},   {0x54, "VF3"},   {0x55, "VF4"},   {0x56, "VF5"},
    {0x60, "STOP"},  {0x61, "COPY"},  {0x62, "F1"},    {0x63, "F2"},    {0x64, "F3"},    {0x65, "F4"},
    {0x66, "F5"},    {0x67, "F6"},    {0x68, "F7"},    {0x69, "F8"},    {0x6A, "F9"},    {0x6B, "F10"},

    {0x70, "SHIFT"}, {0x71, "CAPS"},  {0x72, "KANA"},  {0x73, "GRPH"},  {0x73, "ALT"},   {0x74, "CTRL"},
    {0x77, "LWIN"},  {0x78, "RWIN"},  {0x79, "APP"},   {0x7D, "RSHIFT"},
});
// clang-format on

// These can be defined, but stand in no definition.
constexpr auto kUserKeyNames =
    std::to_array<KeyName>({{kUserKey1Position, "userkey1"}, {kUserKey2Position, "userkey2"}});

// Case is ignored and the first match counts. Several names may share a code: RET and ENTER both
// give 1Ch.
std::optional<u8> look_up(std::span<const KeyName> names, std::string_view word) {
    for (const KeyName& key : names) {
        if (str_equal_nocase(key.name, word)) {
            return key.code;
        }
    }
    return std::nullopt;
}

// An ordinary key's code serves as its position too, so one table names both the targets and the
// codes.
std::optional<u8> position_named(std::string_view word) {
    const std::optional<u8> key = look_up(kKeyNames, word);
    return key ? key : look_up(kUserKeyNames, word);
}

// Codes for which the position has no room are dropped.
void keys_set_definition(u8 position, std::span<const u8> codes) {
    // The position is not checked here, so a caller must pass one that lies within the table.
    KeyDefinition& definition = definitions[position];
    // Of five codes, an ordinary key keeps the first three and a user key all five.
    definition.count = std::min(codes.size(), position < kUserKey1Position ? kMaxKeyCodes : kMaxUserKeyCodes);
    std::ranges::copy(codes.first(definition.count), definition.codes.begin());
}

std::string_view first_word(std::string_view text) {
    return text.substr(0, str_find_char(text, ' '));
}

void define_from_words(u8 position, std::string_view words) {
    std::array<u8, kMaxUserKeyCodes> codes{};
    std::size_t count = 0;
    for (words = str_skip_blanks(words); !words.empty() && count < codes.size();) {
        const std::string_view word = first_word(words);
        // An unknown word is passed over without taking up room: "A foo B" gives 1Dh and 2Dh. If
        // no word is known, the position is left with an empty definition.
        if (const std::optional<u8> code = look_up(kKeyNames, word)) {
            codes[count++] = *code;
        }
        // The blanks must go before the next round, since first_word gives an empty word for text
        // that begins with a space, and the loop would then not advance.
        words = str_skip_blanks(words.substr(word.size()));
    }
    keys_set_definition(position, std::span(codes).first(count));
}

// A TAB separates before an equals sign does, so that the key "[=]" can be a target.
void apply_line(std::string_view line) {
    line = str_skip_blanks(line);
    std::size_t separator = str_find_char(line, '\t');
    if (separator == std::string_view::npos) {
        separator = str_find_char(line, '=');
    }
    // A line without a separator changes nothing, nor does one whose target is unknown.
    if (separator == std::string_view::npos) {
        return;
    }
    // Cutting at the first space drops the blanks before the separator: for "F1 = A" the text in
    // front is "F1 ", and the target is F1.
    if (const std::optional<u8> position = position_named(first_word(line.substr(0, separator)))) {
        define_from_words(*position, line.substr(separator + 1));
    }
}

}  // namespace

// The span points into the table, so it shows later changes to the codes but keeps its old length.
// A position beyond the table gives an empty one.
std::span<const u8> keys_definition(u8 position) {
    if (position >= definitions.size()) {
        return {};
    }
    return std::span(definitions[position].codes).first(definitions[position].count);
}

void keys_default_definitions() {
    definitions = {};
    for (u8 position = 0; position < kUserKey1Position; ++position) {
        // Below kFirstLockingPosition a key stands for its own number. From there on the codes
        // count up from kKeyShift with the kKeyLocking bits added, so the first such position gets
        // kKeyLocking | kKeyShift. The user keys stay empty.
        const u8 code = position < kFirstLockingPosition
                            ? position
                            : kKeyLocking | (kKeyShift + position - kFirstLockingPosition);
        keys_set_definition(position, std::array{code});
    }
}

void keys_read_file(std::string_view path) {
    const TextFilePtr file = txtfile_open(path);
    std::array<char, kMaxLineBytes + 1> line{};
    // If the file does not open, the loop never runs and the definitions stay as they were. When
    // two lines name the same key, the later one replaces the earlier.
    while (file && txtfile_read_line(file, line)) {
        apply_line(str_view(line));
    }
}

}  // namespace mge
