/*
 * Checks the string, path, number and rectangle helpers. Much of the text is in the encoding of
 * the edition: literals go through str_from_utf8, and expected values follow from the converted
 * text or from is_shift_jis(), so one test serves both Shift-JIS and UTF-8. Several characters
 * have Shift-JIS trail bytes that look like a backslash, a letter or a lead byte, which bytewise
 * code would mistake for the real thing.
 */
#include <gmock/gmock.h>

#include "base/numeric.h"
#include "base/path.h"
#include "base/rect.h"

namespace mge {
namespace {

using testing::ElementsAre;

bool is_shift_jis() {
    return edition.name == "MarigoldEngine";
}

TEST(TextInBothPrograms, BoundedCopiesNeverLeaveHalfACharacter) {
    // In Shift-JIS the trail byte of the second character lies in the lead range, that of the third is '\'.
    const std::string text = str_from_utf8("あ＝表");
    const std::size_t each = text.size() / 3;
    ASSERT_EQ(each, is_shift_jis() ? 2 : 3);

    for (std::size_t size = 1; size <= text.size() + 1; ++size) {
        std::vector<char> buffer(size, 'x');
        // One byte goes to the terminator and the rest is rounded down to whole characters: with
        // three-byte characters, size 6 leaves 5 bytes and room for one.
        const std::string expected = text.substr(0, (size - 1) / each * each);
        EXPECT_EQ(str_copy_bounded(buffer, text), expected == text);
        EXPECT_EQ(str_view(buffer), expected);

        buffer.assign(size + 1, 'x');
        str_copy_bounded(buffer, "a");
        EXPECT_EQ(str_append_bounded(buffer, text), expected == text);
        EXPECT_EQ(str_view(buffer), "a" + expected);
    }
}

TEST(TextInBothPrograms, MalformedCharactersHaveNoLength) {
    // The explicit length keeps the zero trail byte in the view. F0h 9Fh 98h 80h is well-formed
    // UTF-8, but its character does not fit one 16-bit unit, so it has no length here.
    for (const std::string_view text :
         is_shift_jis()
             ? std::vector<std::string_view>{"", "\x82", {"\x82\0", 2}}
             : std::vector<std::string_view>{"", "\xF0\x9F\x98\x80", "\x81", "\x80\x81", "\xE3\x81\x41"}) {
        EXPECT_EQ(str_char_length(text), 0);
        EXPECT_EQ(str_compare_nocase(text, text), 0);
    }
}

// Each length of UTF-8 at both of its ends.
TEST(Text, Utf8TakesOneToThreeBytesByTheCharacter) {
    const std::pair<char16_t, std::string_view> edges[] = {
        {u'\u007F', "\x7F"},         {u'\u0080', "\xC2\x80"},     {u'\u07FF', "\xDF\xBF"},
        {u'\u0800', "\xE0\xA0\x80"}, {u'\uFFFF', "\xEF\xBF\xBF"},
    };
    for (const auto& [unit, bytes] : edges) {
        EXPECT_EQ(platform::kUtf8.encode(unit).view(), bytes) << int{unit};
        const platform::DecodedChar decoded = platform::kUtf8.decode(bytes);
        EXPECT_EQ(decoded.unit, unit);
        EXPECT_EQ(decoded.length, bytes.size());
    }
}

TEST(TextInBothPrograms, TrailBytesAreNeitherFoldedNorFound) {
    EXPECT_EQ(str_compare_nocase("Font.rom", "FONT.ROM"), 0);
    EXPECT_EQ(str_compare_nocase("a", "B"), -1);
    EXPECT_EQ(str_compare_nocase("ab", "A"), 1);
    EXPECT_EQ(str_compare_prefix_nocase("EPSON", "eps"), 0);
    EXPECT_EQ(str_compare_prefix_nocase("ep", "eps"), -1);
    // 83h 41h and 83h 61h in Shift-JIS.
    EXPECT_NE(str_compare_nocase(str_from_utf8("ア"), str_from_utf8("ヂ")), 0);

    // The first character is 95h 5Ch in Shift-JIS, so its trail byte equals the backslash that has
    // to be found behind it.
    const std::string text = str_from_utf8("表\\");
    EXPECT_EQ(str_find_char(text, '\\'), text.size() - 1);
}

TEST(TextInBothPrograms, ConvertsWithinTheGivenSize) {
    const std::string text = str_from_ansi("A\x82\xA0\xB1");
    EXPECT_EQ(text, is_shift_jis() ? "A\x82\xA0\xB1" : "Aあｱ");
    EXPECT_EQ(str_to_ucs2_exact(text), u"Aあｱ");
    // An empty destination asks for the size needed, terminator included.
    EXPECT_EQ(str_from_ucs2({}, u"Aあｱ"), text.size() + 1);

    std::array<char, 3> bytes{};
    // The second character does not fit beside the terminator and is left out whole, so the count
    // is 2.
    EXPECT_EQ(str_from_ucs2(bytes, u"Aあ"), 2);
    EXPECT_EQ(str_view(bytes), "A");
    std::array<char16_t, 3> units{};
    EXPECT_EQ(str_to_ucs2(units, text), 3);
    EXPECT_THAT(units, ElementsAre(u'A', u'あ', 0));
    EXPECT_EQ(str_to_ucs2(units, "A\xE3"), 2);

    EXPECT_EQ(str_from_ucs2_exact(u"한").has_value(), !is_shift_jis());
    EXPECT_EQ(str_from_ucs2_exact(u"¥").has_value(), !is_shift_jis());
}

TEST(Text, JisCodesMapToShiftJisAndBack) {
    // Some pairs sit at the jumps: trail bytes skip 7Fh, so 2160h gives 8180h, and lead bytes go
    // from 9Fh to E0h between 5E7Eh and 5F21h.
    const std::pair<u16, u16> known[] = {{0x2121, 0x8140}, {0x2160, 0x8180}, {0x3021, 0x889F},
                                         {0x5E7E, 0x9FFC}, {0x5F21, 0xE040}, {0x7426, 0xEAA4}};
    for (const auto& [jis, sjis] : known) {
        EXPECT_EQ(jis_to_sjis(jis), sjis);
        EXPECT_EQ(jis_from_sjis(sjis), jis);
    }
}

TEST(Text, SplitsArgumentsAndReadsNumbers) {
    // A writable array, since the views point into the line and the quote inside "b cd" has to be
    // squeezed out of it. The line holds five arguments; the last finds no room and is dropped.
    char line[] = " a\t\"b c\"d \"\" e f";
    std::array<std::string_view, 4> arguments;
    EXPECT_EQ(str_split_args(line, arguments), 4);
    EXPECT_THAT(arguments, ElementsAre("a", "b cd", "", "e"));

    EXPECT_EQ(str_parse_int("-12x"), -12);
    EXPECT_EQ(str_parse_int("x"), 0);
    // 2^32 + 1 wraps to 1, whereas the hexadecimal reader below stops after eight digits.
    EXPECT_EQ(str_parse_int("+4294967297"), 1);
    EXPECT_EQ(str_parse_int("-2147483648"), INT32_MIN);
    EXPECT_EQ(str_parse_hex("1fG"), 0x1F);
    EXPECT_EQ(str_parse_hex("123456789"), 0x12345678);
}

TEST(PathsInBothPrograms, AreTakenApartAndJoined) {
    const auto changed = [](auto change, std::string_view text) {
        Path path;
        path.assign(str_from_utf8(text));
        change(path);
        return std::string(path.view());
    };
    EXPECT_EQ(path_extension("archive.tar.d88"), "d88");
    EXPECT_EQ(path_extension("dir.x\\file"), "");
    EXPECT_EQ(path_file_name(str_from_utf8("/a/表示.hdi")), str_from_utf8("表示.hdi"));
    EXPECT_EQ(changed(path_cut_extension, "/a.b/c.d"), "/a.b/c");
    EXPECT_EQ(changed(path_cut_file_name, "/a/ソフト"), "/a/");

    // A separator that belongs to a root stays, and so does a 5Ch that is the trail byte of a
    // character.
    const std::pair<std::string_view, std::string_view> removed[] = {
        {"A:\\", "A:\\"},         {"\\\\", "\\\\"}, {"/", "/"},
        {"A:\\dir\\", "A:\\dir"}, {"a/", "a"},      {"a表", "a表"}};
    for (const auto& [before, after] : removed) {
        EXPECT_EQ(changed(path_remove_separator, before), str_from_utf8(after));
    }
    const std::pair<std::string_view, std::string_view> added[] = {
        {"", ""}, {"A:", "A:"}, {"/", "/"}, {"a\\", "a\\"}, {"表", "表\\"}};
    for (const auto& [before, after] : added) {
        EXPECT_EQ(changed(path_add_separator, before), str_from_utf8(after));
    }

    // 256 + 1 + 2 = 259 bytes still fit; one more gives an empty path, not a shortened one.
    EXPECT_EQ(path_join(std::string(256, 'd'), "ab").view().size(), 259);
    EXPECT_TRUE(path_join(std::string(256, 'd'), "abc").empty());
}

TEST(Numbers, BcdAndSaturation) {
    EXPECT_EQ(bcd_from_binary(59), 0x59);
    EXPECT_EQ(bcd_from_binary(123), 0xC3);
    EXPECT_EQ(bcd_to_binary(0xFF), 165);

    const MixFrame frames[] = {{40000, -40000}, {-1, 1}, {7, 7}};
    // Room for two and a half frames: the third is left out whole, so the last sample stays 0.
    std::array<s16, 5> samples{};
    pcm_pack_stereo16(samples, frames);
    EXPECT_THAT(samples, ElementsAre(32767, -32768, -1, 1, 0));
}

TEST(Rectangles, UnionGrowsUntilItCoversEverything) {
    EXPECT_FALSE(rect_intersects({0, 0, 4, 4}, {4, 0, 8, 4}));
    RectUnion region;
    rect_union_add(region, Rect{2, 2, 4, 4});
    rect_union_add(region, Rect{3, 1, 9, 3});
    EXPECT_EQ(rect_union_get(region), (Rect{2, 1, 9, 4}));
    // Here nullopt stands for everything, and a small rectangle added afterwards does not narrow
    // it again.
    rect_union_add(region, std::nullopt);
    rect_union_add(region, Rect{0, 0, 1, 1});
    EXPECT_EQ(rect_union_get(region), std::nullopt);
}

}  // namespace
}  // namespace mge
