/*
 * Checks glyph rendering through a renderer made for a pixel size and style flags: doubling,
 * shades, metrics, caching and text widths in cells. Two tests replace the renderer's font with
 * one of known ink and a drawing counter, and must do so before they ask for a glyph, since a
 * cached one is not drawn again. The others use the fonts the renderer comes with.
 */
#include "base/glyph.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "base/encoding.h"

namespace mge {
namespace {

// Counts its drawings. Each inks none, one, two, three and four pixels of the first five 2x2 blocks.
class StaircaseFont : public platform::Font {
public:
    explicit StaircaseFont(int& drawings) : drawings_(drawings) {}

    std::optional<int> measure(char16_t character) override {
        return character == u'?' ? std::nullopt : std::optional(9);
    }

    void draw(char16_t, const platform::InkSurface& surface) override {
        ++drawings_;
        for (int block = 0; block < 5; ++block) {
            // Pixels fill a block row by row: pixel 3 of block 4 goes to row 1, column 9. A
            // surface needs two rows and ten columns, one more than measure() reports.
            for (int pixel = 0; pixel < block; ++pixel) {
                surface.pixels[pixel / 2 * surface.width + 2 * block + pixel % 2] = 1;
            }
        }
    }

private:
    int& drawings_;
};

int ink_of(const GlyphBitmap& glyph) {
    return std::ranges::count_if(glyph.coverage, [](u8 coverage) { return coverage != 0; });
}

TEST(Glyph, SizeDecidesDoublingAndBoldness) {
    const struct {
        int asked;
        int size;
        u32 flags;
    } cases[] = {{4, 6, kGlyphBold | kGlyphDoubleSize},
                 {-9, 9, kGlyphBold | kGlyphDoubleSize},
                 {12, 12, 0},
                 {16, 16, kGlyphBold},
                 {200, 128, kGlyphBold}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        const auto renderer = glyph_create_renderer(c.asked, kGlyphBold);
        EXPECT_EQ(renderer->flags, c.flags);
        const GlyphBitmap* glyph = glyph_get(*renderer, str_from_utf8("漢"));
        EXPECT_EQ(glyph->height, c.size);
        EXPECT_GE(glyph->advance, c.size);
        EXPECT_GT(ink_of(*glyph), c.size * c.size / 6);
    }
}

TEST(Glyph, DoubleSizeGivesShadesAndHalvedMetrics) {
    int drawings = 0;
    const auto renderer = glyph_create_renderer(7, 0);
    renderer->font = std::make_unique<StaircaseFont>(drawings);

    const GlyphBitmap* glyph = glyph_get(*renderer, "a");
    // The measured 9 is halved, rounded up to 5 for the width and down to 4 for the advance.
    EXPECT_EQ(glyph->width, 5);
    EXPECT_EQ(glyph->advance, 4);
    // Shade is not proportional to ink: one inked pixel of four already gives 28, and each further
    // one adds 12, up to 64 for a full block.
    EXPECT_THAT(std::vector(glyph->coverage.begin(), glyph->coverage.begin() + 6),
                testing::ElementsAre(0, 28, 40, 52, 64, 0));
    EXPECT_EQ(glyph_get(*renderer, "?")->width, 7) << "a character that cannot be measured";
}

TEST(Glyph, TheLeastRecentlyUsedCharacterLeavesTheCache) {
    int drawings = 0;
    const auto renderer = glyph_create_renderer(16, 0);
    renderer->font = std::make_unique<StaircaseFont>(drawings);
    const auto is_drawn = [&](int number) {
        const int before = drawings;
        glyph_get(*renderer, std::string(1, static_cast<char>('!' + number)));
        return drawings != before;
    };
    for (int number = 0; number < 64; ++number) {
        ASSERT_TRUE(is_drawn(number));
    }
    // This hit makes number 0 the newest and leaves 1 the oldest when 64 needs room. Number 1 is
    // asked for last, because drawing it again changes the cache.
    EXPECT_FALSE(is_drawn(0));
    EXPECT_TRUE(is_drawn(64));
    EXPECT_FALSE(is_drawn(0));
    EXPECT_FALSE(is_drawn(2));
    EXPECT_TRUE(is_drawn(1));
}

TEST(Glyph, JapaneseTextIsMeasuredInWholeAndHalfCellsInBothPrograms) {
    for (const int size : {12, 16, 20}) {  // two bitmap fonts and an outline
        SCOPED_TRACE(size);
        const auto renderer = glyph_create_renderer(size, 0);
        EXPECT_EQ(glyph_measure_text(*renderer, str_from_utf8("Aｱ\\!")).width, 2 * size);
        EXPECT_EQ(glyph_measure_text(*renderer, str_from_utf8("漢Ω○")).width, 3 * size);
        EXPECT_EQ(glyph_measure_text(*renderer, "").height, size);
        EXPECT_EQ(ink_of(*glyph_get(*renderer, " ")), 0);
    }
}

TEST(Glyph, AMalformedCharacterEndsTheTextInBothPrograms) {
    const auto renderer = glyph_create_renderer(12, 0);
    // E3h starts a longer character in both encodings, so the text ends after two half cells of 6.
    EXPECT_EQ(glyph_measure_text(*renderer, "ab\xE3").width, 12);
    EXPECT_EQ(glyph_get(*renderer, "\xE3"), nullptr);
    EXPECT_EQ(glyph_get(*renderer, ""), nullptr);
}

}  // namespace
}  // namespace mge
