// The font loaders are given files of noise, and every glyph is looked for where the format says it lies.

#include "video/font/font_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>

#include "base/glyph.h"
#include "base/host_file.h"
#include "support/disk_images.h"
#include "support/file_size_limit.h"
#include "support/files.h"
#include "video/font/builtin_glyphs.h"

namespace mge {
namespace {

using test::Bytes;

// Gathers `count` bytes that lie `step` apart. A step of 2 picks one half out of a glyph whose
// halves are interleaved, and -256 climbs a bottom-up picture one line at a time. Nothing checks
// the range, so the caller must keep each index inside the span.
Bytes slice(std::span<const u8> bytes, std::size_t start, std::size_t count, std::ptrdiff_t step = 1) {
    Bytes result;
    for (std::size_t i = 0; i < count; ++i) {
        // With a negative step the product wraps as an unsigned number, and adding `start` wraps
        // it back to the intended index.
        result.push_back(bytes[start + i * step]);
    }
    return result;
}

// 8-line glyphs occupy 16-byte slots like the 16-line ones, so only the first 8 bytes of a slot
// are compared.
Bytes ank8(u32 code) {
    return slice(guest_memory, 0x110000 + 0x82000 + code * 16, 8);
}

Bytes ank16(u32 code) {
    return slice(guest_memory, 0x110000 + 0x80000 + code * 16, 16);
}

// The cell is the high part of the address and the row the low part, so neighbouring characters of
// a row lie 0x1000 bytes apart. Row 0x10, cell 0x21, half 1 is at 0x21000 + 0x800 + 0x100 =
// 0x21900 in the font. `row` is the high byte of the JIS code less 0x20.
Bytes kanji_half(u32 row, u32 cell, u32 half) {
    return slice(guest_memory, 0x110000 + (cell << 12) + (half << 11) + (row << 4), 16);
}

const Bytes kBlank(16, 0);

class FontFiles : public testing::Test {
protected:
    void SetUp() override {
        // The path names the program itself, not a directory: the loaders look beside it, which is
        // in `dir_`, and `font.tmp` appears there too.
        hf_set_program_dir(path("program"));
        // The font lies in global guest memory, so glyphs from an earlier test would otherwise
        // pass for loaded ones.
        std::ranges::fill(font_rom(), 0);
    }

    // The generator runs on from call to call, so two files of one test differ and a glyph taken
    // from the wrong file or offset shows up. Each test has a new fixture and so gets the same
    // noise on every run.
    Bytes put_noise(std::string_view name, std::size_t size) {
        Bytes bytes(size);
        std::ranges::generate(bytes, [this] { return static_cast<u8>(noise_()); });
        dir_.put(name, bytes);
        return bytes;
    }

    // Writes a one-bit picture of 2048 by 2048 dots, which is 0x80000 bytes. The picture starts at
    // byte 100 rather than right behind the headers, so a loader has to follow the offset stored
    // at 10. `damage` replaces the values of listed fields; an offset that is not in `fields` has
    // no effect.
    Bytes put_bmp(std::string_view name, const std::map<std::size_t, u32>& damage = {}) {
        Bytes file = put_noise(name, 100 + 0x80000);
        std::map<std::size_t, u32> fields = {{0, 0x4D42}, {10, 100},     {14, 40}, {18, 2048},
                                             {22, 2048},  {26, 0x10001}, {30, 0},  {34, 0x80000}};
        for (const auto& [offset, value] : fields) {
            store_le<u32>(&file[offset], damage.contains(offset) ? damage.at(offset) : value);
        }
        dir_.put(name, file);
        return file;
    }

    [[nodiscard]] std::string path(std::string_view name) const { return test::internal_path(dir_ / name); }

    // `number` gives a character's glyph in a file of interleaved halves, or -1.
    template <typename Number>
    static void expect_kanji(const Bytes& file, u32 first_row, u32 last_row, Number number) {
        for (u32 row = first_row; row <= last_row; ++row) {
            for (u32 cell = 0x21; cell <= 0x7E; ++cell) {
                const int glyph = number(row, cell);
                for (u32 half = 0; half < 2; ++half) {
                    // Even bytes of a 32-byte glyph are its left half and odd bytes its right
                    // half, hence the start at `half` and the step of 2. A negative number demands
                    // that both halves are blank.
                    ASSERT_EQ(kanji_half(row, cell, half),
                              glyph < 0 ? kBlank : slice(file, glyph * 32 + half, 16, 2))
                        << std::hex << "row " << row << " cell " << cell;
                }
            }
        }
    }

    static void expect_whole_ank(const Bytes& file, std::size_t start8, std::size_t start16) {
        for (u32 code = 0; code < 256; ++code) {
            ASSERT_EQ(ank8(code), slice(file, start8 + code * 8, 8)) << code;
            ASSERT_EQ(ank16(code), slice(file, start16 + code * 16, 16)) << code;
        }
    }

    static bool is_jis_code(u32 code) {
        return (code >= 0x20 && code <= 0x7F) || (code >= 0xA0 && code <= 0xDF);
    }

    // For files that hold only the JIS single-byte codes: the file has noise at the other codes as
    // well, and those must stay blank in the font.
    static void expect_jis_ank8(const Bytes& file, std::size_t start) {
        for (u32 code = 0; code < 256; ++code) {
            ASSERT_EQ(ank8(code), is_jis_code(code) ? slice(file, start + code * 8, 8) : Bytes(8)) << code;
        }
    }

    static void expect_jis_ank16(const Bytes& file, std::size_t start) {
        for (u32 code = 0; code < 256; ++code) {
            // Compares two truths: a JIS code must equal the file's glyph, and any other code must
            // differ from it, which shows that the file's noise was not taken there. The checks
            // below name what some of those other codes get instead.
            ASSERT_EQ(ank16(code) == slice(file, start + code * 16, 16), is_jis_code(code)) << code;
        }
        EXPECT_EQ(ank16(0x1F), slice(kBuiltinControls, 0x1F * 16, 16));
        EXPECT_EQ(ank16(0x87), Bytes(16, 0xFF));
        // The graphics table joins two ranges of codes: 0x80 to 0x9F come first, then 0xE0 to
        // 0xFF. Code 0xFC is therefore entry 0x20 + 0x1C = 0x3C.
        EXPECT_EQ(ank16(0xFC), slice(kBuiltinGraphics, 0x3C * 16, 16));
    }

    static void expect_builtin_kanji() {
        // The half-width table starts at row 0x09, cell 0x21, with 94 cells to a row. Row 0x0B,
        // cell 0x7E is entry 2 * 94 + 93 = 281, its last; only the left half is filled.
        EXPECT_EQ(kanji_half(0x0B, 0x7E, 0), slice(kBuiltinHalfWidth, 281 * 16, 16));
        EXPECT_EQ(kanji_half(0x0B, 0x7E, 1), kBlank);
        Bytes horizontal_rule(16);
        horizontal_rule[7] = 0xFF;
        EXPECT_EQ(kanji_half(0x0C, 0x24, 0), horizontal_rule);
        EXPECT_EQ(kanji_half(0x0C, 0x24, 1), horizontal_rule);
    }

    test::TempDir dir_;
    std::mt19937 noise_{1};
};

// Case and directory do not matter. Any name ending in .bmp counts, but the ROM names must match
// whole, so `myfont.rom` is not taken for `font.rom`.
TEST_F(FontFiles, TheNameGivesTheKind) {
    using enum FontFileKind;
    const std::pair<const char*, FontFileKind> cases[] = {
        {"a/any.BMP", Bmp},    {"a/font.rom", FontRom}, {"kanji2.rom", Kanji12}, {"a/Kanji.rom", KanjiRom},
        {"a/FNT0816.X1", Fnt}, {"cgrom.dat", CgRom},    {"myfont.rom", None},    {"", None}};
    for (const auto& [name, kind] : cases) {
        EXPECT_EQ(fontrom_kind_of(name), kind) << name;
    }
}

TEST_F(FontFiles, Bmp) {
    Bytes file = put_bmp("a.bmp");
    // The loader is handed a mask of what is still missing and returns it with the bits of what it
    // filled cleared: 0xC1 leaves bit 0 set, so a later source may still supply that part.
    EXPECT_EQ(fontrom_load_bmp(path("a.bmp"), 0xFF), 0xC1);
    // A clear bit in the picture is a set dot in the font. Inverting the headers too does no harm,
    // as `place` reads only from byte 100 on.
    std::ranges::transform(file, file.begin(), std::bit_not{});
    const auto place = [&](u32 column, u32 top) {
        return slice(file, 100 + (2047 - top) * 256 + column, 16, -256);
    };
    for (u32 code = 0; code < 256; ++code) {
        ASSERT_EQ(ank16(code), place(code, 0));
    }
    for (u32 row = 0; row < 0x80; ++row) {
        // Rows 0x56 and 0x57 belong to the user's glyphs, and a font file must not overwrite them.
        const bool loaded = row >= 0x01 && row <= 0x5F && row != 0x56 && row != 0x57;
        for (u32 cell = 1; cell < 0x80; ++cell) {
            ASSERT_EQ(kanji_half(row, cell, 0), loaded ? place(2 * row, 16 * cell) : kBlank);
            ASSERT_EQ(kanji_half(row, cell, 1), loaded ? place(2 * row + 1, 16 * cell) : kBlank);
        }
    }
}

// Each case spoils one header field. An offset of 101 puts the picture's end one byte past the end
// of the file, and 0xFFFFFFFF would overflow a 32-bit sum. The mask must come back unchanged, and
// since the font is not cleared between cases, the last check covers them all.
TEST_F(FontFiles, DamagedAndShortFilesFillNothing) {
    const std::pair<const std::size_t, u32> damages[] = {
        {0, 0x4D43}, {10, 101}, {10, 0xFFFFFFFF}, {18, 2047}, {22, -2048}, {26, 0x40001}, {30, 1}, {34, 0}};
    for (const auto& damage : damages) {
        put_bmp("a.bmp", {damage});
        EXPECT_EQ(fontrom_load_bmp(path("a.bmp"), 0xFF), 0xFF) << "field at " << damage.first;
    }
    put_noise("FONT.ROM", 0x46800 - 1);
    EXPECT_EQ(fontrom_load_font_rom(path("FONT.ROM"), 0xFF), 0xFF);
    EXPECT_EQ(std::ranges::max(font_rom()), 0);
}

TEST_F(FontFiles, FontRom) {
    const Bytes file = put_noise("FONT.ROM", 0x46800);
    EXPECT_EQ(fontrom_load_font_rom(path("FONT.ROM"), 0xFF), 0xC0);
    expect_whole_ank(file, 0, 0x800);
    for (u32 row = 1; row <= 0x5F; ++row) {
        const bool loaded = row <= 0x5C && row != 0x56 && row != 0x57;
        for (u32 half = 0; half < 2 * 96; ++half) {
            // Halves are stored one after the other here, not interleaved, and each row has 96
            // cells from 0x20 on, so it takes 96 * 32 = 0xC00 bytes. Row 1 starts at 0x1800, right
            // behind the single-byte glyphs, and row 0x5C ends at 0x46800, the file's size.
            ASSERT_EQ(kanji_half(row, 0x20 + half / 2, half % 2),
                      loaded ? slice(file, 0xC00 * (row + 1) + half * 16, 16) : kBlank);
        }
    }
}

TEST_F(FontFiles, Kanji12) {
    const Bytes small = put_noise("PC88.FNT", 0x1800);
    EXPECT_EQ(fontrom_load_kanji12(path("PC88.FNT"), 0xFF), 0xF8);
    expect_whole_ank(small, 0, 0x800);

    const Bytes first = put_noise("KANJI1.ROM", 0x20000);
    const Bytes second = put_noise("KANJI2.ROM", 0x20000);
    // The path is the same as before, but the two ROMs now lie beside it and win over the small
    // file, for the single-byte glyphs as well.
    EXPECT_EQ(fontrom_load_kanji12(path("PC88.FNT"), 0xFF), 0xE0);
    expect_whole_ank(first, 0x1000, 0);
    expect_kanji(first, 0x01, 0x07,
                 [](int row, int cell) { return cell % 32 + 256 * (cell >> 5) + 32 * row; });
    // Exclusive or with 2 swaps the two blocks of sixteen rows, so rows 0x20 to 0x2F come first in
    // each group of 32 cells. Row 0x10, cell 0x21 is glyph 1 + 32 * 8 * (2 + 4) = 1537.
    expect_kanji(first, 0x10, 0x2F, [](int row, int cell) {
        return cell % 32 + 32 * (row % 8 + 8 * ((((row - 0x10) >> 3) ^ 2) + 4 * (cell >> 5)));
    });
    expect_kanji(second, 0x30, 0x4F, [](int row, int cell) {
        return cell % 32 + 32 * (row % 8 + 8 * (4 * (cell >> 5) + ((row - 0x30) >> 3)));
    });
    expect_kanji(second, 0x50, 0x55, [](int row, int cell) {
        return row > 0x53 ? -1 : cell % 32 + 256 * (cell >> 5) + 32 * (row - 0x50);
    });
    expect_builtin_kanji();
}

TEST_F(FontFiles, KanjiRom) {
    const Bytes small = put_noise("SUBSYS_C.ROM", 0x800);
    const Bytes file = put_noise("KANJI.ROM", 0x20000);
    // 0xF4 keeps bits 2 and 4 set, unlike the 0xE0 of the fuller sets: this ROM's kanji end with
    // row 0x2F.
    EXPECT_EQ(fontrom_load_kanji_rom(path("KANJI.ROM"), 0xFF), 0xF4);
    expect_jis_ank8(small, 0);
    for (u32 code = 0x20; code <= 0x7F; ++code) {
        // These glyphs are the left halves of full-width ones: 'A' is glyph 1 + 32 * (2 + 23) =
        // 801. The place of 0x7F is not used.
        ASSERT_EQ(ank16(code),
                  code == 0x7F ? kBlank : slice(file, 32 * (code % 32 + 32 * (code / 32 + 23)), 16, 2));
    }
    // The blocks of cells are not in order: 0x21 to 0x3F come first, then 0x60 to 0x7E, then 0x40
    // to 0x5F.
    expect_kanji(file, 0x01, 0x07, [](int row, int cell) {
        return cell % 32 + 32 * row + (cell >= 0x60 ? 256 : (cell >= 0x40 ? 512 : 0));
    });
    expect_kanji(file, 0x10, 0x2F, [](int row, int cell) {
        return cell % 32 + 32 * (row + 16 * ((cell >> 5) + (row >= 0x20 ? 2 : 0)));
    });
    expect_builtin_kanji();
}

TEST_F(FontFiles, Fnt) {
    const Bytes small = put_noise("FNT0808.X1", 0x800);
    const Bytes tall = put_noise("FNT0816.X1", 0x1000);
    const Bytes file = put_noise("FNT1616.X1", 0x4AC00);
    // Naming one of the three files is enough; the other two are found beside it.
    EXPECT_EQ(fontrom_load_fnt(path("FNT0808.X1"), 0xFF), 0xE0);
    expect_jis_ank8(small, 0);
    expect_jis_ank16(tall, 0);
    // Glyphs are numbered by Shift JIS code, less a base for each of three ranges. JIS 0x3021 is
    // 0x889F, so its glyph is 0x889F - 0x8510 = 0x38F. Code 0xEAAF gives 0x255F, the last glyph
    // that 0x4AC00 bytes can hold.
    const auto number = [](int row, int cell) {
        const int code = jis_to_sjis((row + 0x20) << 8 | cell);
        return code > 0xEAAF ? -1 : code - (code >= 0xE040 ? 0xC550 : (code >= 0x8890 ? 0x8510 : 0x8140));
    };
    expect_kanji(file, 0x01, 0x07, number);
    expect_kanji(file, 0x10, 0x55, number);
    expect_builtin_kanji();
}

TEST_F(FontFiles, CgRom) {
    const Bytes file = put_noise("CGROM.DAT", 0x3B800);
    EXPECT_EQ(fontrom_load_cgrom(path("CGROM.DAT"), 0xFF), 0xE0);
    expect_jis_ank8(file, 0x3A000);
    expect_jis_ank16(file, 0x3A800);
    expect_kanji(file, 0x01, 0x07, [](int row, int cell) { return (row - 1) * 94 + cell - 0x21; });
    // Row 0x10 starts at 752 = 8 * 94, so one row's space is left empty behind row 0x07. Row 0x53
    // ends at glyph 7143, and the four glyphs of row 0x54 follow at once, at 0x37D00.
    expect_kanji(file, 0x10, 0x53, [](int row, int cell) { return 752 + (row - 0x10) * 94 + cell - 0x21; });
    expect_kanji(file, 0x54, 0x55, [](int row, int cell) {
        return row == 0x54 && cell <= 0x24 ? 0x37D00 / 32 + cell - 0x21 : -1;
    });
    expect_builtin_kanji();
}

TEST_F(FontFiles, LaterSourcesFillOnlyWhatIsMissingAndUserGlyphsSurvive) {
    const Bytes chosen = put_noise("fonts/FNT0816.X1", 0x1000);
    const Bytes fallback = put_noise("FONT.ROM", 0x46800);
    UserGlyphs user{};
    // The second row's 128 glyphs start at 128 * 32; then come 32 bytes for each cell and 16 to
    // reach the right half. This byte is the top line of row 0x57, cell 0x21, half 1.
    user[128 * 32 + 0x21 * 32 + 16] = 0x5A;
    fontrom_put_user_glyphs(user);

    // FONT.ROM is there, but with `false` it is not used as a fallback, so the font stays blank.
    EXPECT_EQ(fontrom_load("other.txt", false), FontFileKind::None);
    EXPECT_EQ(ank16('A'), kBlank);

    EXPECT_EQ(fontrom_load(path("fonts/FNT0816.X1"), true), FontFileKind::Fnt);
    EXPECT_EQ(ank16('A'), slice(chosen, 'A' * 16, 16));
    EXPECT_EQ(ank8('A'), slice(fallback, 'A' * 8, 8));
    EXPECT_EQ(kanji_half(0x57, 0x21, 1)[0], 0x5A);
    EXPECT_EQ(fontrom_get_user_glyphs(), user);
    // The two files left no need to draw the font from the host's, so none was saved.
    EXPECT_FALSE(exists(dir_ / "font.tmp"));
}

// One half of the host's glyph.
Bytes host_half(std::string_view utf8, int half) {
    const auto renderer = glyph_create_renderer(16, 0);
    const GlyphBitmap* glyph = glyph_get(*renderer, str_from_utf8(utf8));
    Bytes lines(16);
    for (int dot = 0; dot < 16 * 8; ++dot) {
        // Any coverage at all counts as a set dot. The leftmost dot goes into bit 7, and half 1
        // starts 8 dots further right.
        lines[dot / 8] |=
            glyph->coverage[dot / 8 * glyph->width + 8 * half + dot % 8] != 0 ? 0x80 >> dot % 8 : 0;
    }
    return lines;
}

TEST_F(FontFiles, TheFontIsDrawnOnceFromTheHostsInBothPrograms) {
    fontrom_load("", true);
    EXPECT_EQ(ank16('A'), host_half("A", 0));
    EXPECT_EQ(ank16(0xB1), host_half("ｱ", 0));
    EXPECT_EQ(ank16(0xDF), host_half("ﾟ", 0)) << "the last katakana";
    EXPECT_NE(ank16(0xDF), kBlank);
    EXPECT_EQ(ank16(0x87), Bytes(16, 0xFF));
    expect_builtin_kanji();
    // The old form's place in the later standard is empty on this machine, though the host draws one there.
    EXPECT_EQ(kanji_half(0x54, 0x21, 0), kBlank);
    EXPECT_NE(host_half("堯", 0), kBlank);
    const std::pair<u32, const char*> characters[] = {{0x3021, "亜"}, {0x2638, "Ω"},  {0x2D21, "①"},
                                                      {0x3033, "鰺"}, {0x724D, "鯵"}, {0x3646, "堯"},
                                                      {0x7C62, "髙"}};
    for (const auto& [jis, text] : characters) {
        for (int half = 0; half < 2; ++half) {
            EXPECT_EQ(kanji_half((jis >> 8) - 0x20, jis & 0xFF, half), host_half(text, half)) << text;
            // Without this, two blank glyphs would count as a match.
            EXPECT_NE(host_half(text, half), kBlank) << text;
        }
    }
    for (u32 row = 0x10; row <= 0x53; ++row) {
        for (u32 cell = 0x21; cell <= 0x7E; ++cell) {
            const bool blank = kanji_half(row, cell, 0) == kBlank && kanji_half(row, cell, 1) == kBlank;
            // The first level of kanji ends at JIS 0x4F53, so the rest of row 0x2F has no
            // characters. Everywhere else in these rows a blank means a glyph was lost.
            ASSERT_EQ(blank, row == 0x2F && cell >= 0x54) << row << " " << cell;
        }
    }
    EXPECT_EQ(kanji_half(0x08, 0x21, 1), kBlank) << "a rule of the later standard";

    Bytes file = test::read_file(dir_ / "font.tmp");
    ASSERT_EQ(file.size(), 62 + 0x80000);
    // Changes the top line of 'A' in the saved picture, which is the file's last line. Reading
    // back 0xA5, the inverse of 0x5A, proves that the second load used the file and did not draw
    // again.
    file[62 + 2047 * 256 + 'A'] = 0x5A;
    dir_.put("font.tmp", file);
    fontrom_load("", true);
    EXPECT_EQ(ank16('A')[0], 0xA5);
}

TEST_F(FontFiles, AFontFileIsKeptIfItLoadsAndDrawnAnewIfNot) {
    namespace fs = std::filesystem;
    const fs::path file = dir_ / "font.tmp";
    fontrom_load("", true);
    const Bytes good = test::read_file(file);
    // Set back by a day, the time would visibly change if the file were written again, however
    // coarse the clock of the file system.
    const auto written = fs::last_write_time(file) - std::chrono::hours(24);
    fs::last_write_time(file, written);
    std::ranges::fill(font_rom(), 0);
    fontrom_load("", true);
    EXPECT_EQ(fs::last_write_time(file), written);
    EXPECT_TRUE(test::read_file(file) == good);
    EXPECT_EQ(kanji_half(0x10, 0x21, 0), host_half("亜", 0));

    const std::pair<const char*, Bytes> cases[] = {
        {"cut short", slice(good, 0, good.size() - 1)},
        {"not a picture", test::patched(good, 0, Bytes{'X'})},
        {"of another size", test::patched(good, 22, Bytes{0x00, 0x04})},
    };
    for (const auto& [what, bad] : cases) {
        dir_.put("font.tmp", bad);
        std::ranges::fill(font_rom(), 0);
        fontrom_load("", true);
        EXPECT_TRUE(test::read_file(file) == good) << what;
        EXPECT_EQ(kanji_half(0x10, 0x21, 0), host_half("亜", 0)) << what;
    }
}

TEST_F(FontFiles, AFullDiskOrACrashLeavesNoPartOfAFontToBeReused) {
    const auto load_until_the_disk_is_full = [](bool fatal) {
        // The font file needs 62 + 0x80000 bytes, so writing it hits this limit partway.
        const test::FileSizeLimit full_disk(0x10000);
        if (fatal) {
            // Ends the process at the moment the limit is hit, without any cleanup, as a crash
            // would. EXPECT_EXIT runs this in a child, so the handler does not stay behind in the
            // test itself.
            std::signal(SIGXFSZ, [](int) { std::_Exit(1); });
        }
        fontrom_load("", true);
    };
    load_until_the_disk_is_full(false);
    EXPECT_TRUE(std::filesystem::is_empty(dir_.path()));
    EXPECT_EXIT(load_until_the_disk_is_full(true), testing::ExitedWithCode(1), "");

    fontrom_load("", true);
    EXPECT_EQ(kanji_half(0x10, 0x21, 0), host_half("亜", 0));
}

// The letters are the 8x8 ones doubled; the glyphs that no other machine's font has are built in.
TEST_F(FontFiles, AHostWithoutFontsLeavesNoFileAndTheBuiltInGlyphs) {
    // Runs in a child process, because the environment must not change for other tests.
    // Expectations that fail in the child are not reported to the parent, so the exit code carries
    // them: 1 for the doubled letters, 2 for the built-in glyphs.
    const auto load_without_fonts = [this] {
        setenv("XDG_DATA_DIRS", dir_.path().c_str(), 1);
        setenv("FONTCONFIG_FILE",
               dir_.put("fonts.conf", "<fontconfig><cachedir>/</cachedir></fontconfig>").c_str(), 1);
        fontrom_load("", true);
        const bool doubled =
            slice(ank16('A'), 0, 8, 2) == ank8('A') && slice(ank16('A'), 1, 8, 2) == ank8('A');
        const bool built_in = ank16(0x1F) == slice(kBuiltinControls, 0x1F * 16, 16) &&
                              ank16(0x95) == slice(kBuiltinGraphics, 0x15 * 16, 16) &&
                              ank16(0xFC) == slice(kBuiltinGraphics, 0x3C * 16, 16) &&
                              kanji_half(0x09, 0x41, 0) == slice(kBuiltinHalfWidth, 0x20 * 16, 16);
        // A blank 'A' would pass as doubled, so it is ruled out separately.
        if (!doubled || ank16('A') == kBlank) {
            std::_Exit(1);
        }
        expect_builtin_kanji();
        std::_Exit(built_in && !testing::Test::HasFailure() ? 0 : 2);
    };
    EXPECT_EXIT(load_without_fonts(), testing::ExitedWithCode(0), "");
    EXPECT_FALSE(exists(dir_ / "font.tmp"));
}

}  // namespace
}  // namespace mge
