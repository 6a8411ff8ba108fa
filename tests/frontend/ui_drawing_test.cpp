// The toolkit's surfaces, drawing and image cache, and the built-in pictures against their drawings.

#include <gmock/gmock.h>

#include <sstream>

#include "base/encoding.h"
#include "core/host.h"
#include "frontend/ui/drawing.h"
#include "frontend/ui/rle_image.h"
#include "support/files.h"

namespace mge::test {
namespace {

using Sketch = std::vector<std::string>;

// Red, which is 0xF800 in RGB565. It serves as a background only while none of colours 1 to 5
// converts to the same 16 bits; otherwise sketch_of would show untouched pixels as drawn.
constexpr u32 kUntouched = 0xFF0000;

OwnedSurface canvas(s32 width, s32 height, MaskPlane mask = MaskPlane::None) {
    OwnedSurface surface = gfx_create_surface(width, height, mask);
    gfx_fill(*surface, kWholeSurface, kUntouched);
    return surface;
}

// As in assets/ui: the number of each pixel's colour from 1 to 5, and '.' where nothing was drawn.
Sketch sketch_of(const UiSurface& surface) {
    Sketch rows(surface.height, std::string(surface.width, '.'));
    for_each_point(surface.bounds(), [&](s32 x, s32 y) {
        // If two entries of the scheme became the same 16 bits, the higher number would win.
        for (int colour = 1; colour <= 5; ++colour) {
            if (surface.rgb565(x, y) == hostscr_to_rgb565(kColourScheme[colour])) {
                rows[y][x] = static_cast<char>('0' + colour);
            }
        }
    });
    return rows;
}

std::string asset(const std::string& file) {
    return read_text(std::string(MGE_SOURCE_DIR) + "/assets/ui/" + file);
}

// The heading is sought with the newline before it, so it cannot be the file's first line, and the
// first one that begins with name is taken.
Sketch drawing(const std::string& file, const std::string& name, char from = 0, char to = 0) {
    const std::string text = asset(file);
    // The inner + 1 steps on to the heading's own first letter; without it the outer search would
    // stop at the newline in front, and the heading would be read as a row.
    std::istringstream lines(text.substr(text.find('\n', text.find("\npicture " + name) + 1) + 1));
    Sketch rows;
    for (std::string row; std::getline(lines, row) && !row.empty();) {
        std::ranges::replace(row, from, to);
        rows.push_back(row);
    }
    return rows;
}

TEST(UiDrawing, SurfacesHaveLimits) {
    EXPECT_TRUE(gfx_create_surface(4096, 4096, MaskPlane::None, 8));
    EXPECT_FALSE(gfx_create_surface(4097, 4096));
    // The product of the two is 1, so a check of the area alone would let this pass.
    EXPECT_FALSE(gfx_create_surface(-1, -1));
    EXPECT_FALSE(gfx_create_surface(1, 1, MaskPlane::None, 40));
}

TEST(UiDrawing, FramesAndCopiesAreCutAtEveryEdge) {
    const OwnedSurface box = canvas(5, 5);
    gfx_frame4(*box, box->bounds(), kFrameRaised);
    ASSERT_EQ(sketch_of(*box), (Sketch{"22224", "21134", "21.34", "23334", "44444"}));

    // In the first case the target's corner falls on (3, 3) of the box, whose last two rows end in
    // 34 and 44. In the third the part begins at (-1, -1), and what is cut off there still counts:
    // the box's corner lands on (1, 1), not on (0, 0).
    const struct {
        Point at;
        Area part;
        Sketch expected;
    } cases[] = {
        {{-3, -3}, kWholeSurface, {"34.", "44.", "..."}},
        {{1, 1}, kWholeSurface, {"...", ".22", ".21"}},
        {{0, 0}, Rect{-1, -1, 2, 1}, {"...", ".22", "..."}},
        {{0, 1}, Rect{3, 1, 9, 2}, {"...", "34.", "..."}},
        {{3, 0}, kWholeSurface, {"...", "...", "..."}},
    };
    for (const auto& c : cases) {
        const OwnedSurface target = canvas(3, 3);
        gfx_blit(*target, c.at, *box, c.part);
        EXPECT_EQ(sketch_of(*target), c.expected);
    }
}

TEST(UiDrawing, ImagesAreBlendedByTheirMaskOrKeyedOnBlack) {
    const OwnedSurface target = canvas(3, 2);
    const OwnedSurface masked = gfx_create_surface(3, 1, MaskPlane::Present);
    gfx_fill(*masked, kWholeSurface, 0x00FFFF);
    // For 127, red is 31 * 128 / 255 = 15.6 and comes out as 15, green 63 * 127 / 255 = 31.4 as
    // 31, and blue 15.4 as 15. 0 leaves the red, and 255 gives plain cyan, 0x07FF.
    masked->mask = {0, 127, 255};
    // Not filled, as the test counts on a new surface being black: pixels 0 and 2 must let the red
    // through.
    const OwnedSurface keyed = gfx_create_surface(3, 1);
    keyed->set_rgb565(1, 0, 0x1234);

    gfx_blit_transparent(*target, {0, 0}, *masked);
    gfx_blit_transparent(*target, {0, 1}, *keyed);
    std::vector<u16> pixels;
    for_each_point(target->bounds(), [&](s32 x, s32 y) { pixels.push_back(target->rgb565(x, y)); });
    EXPECT_THAT(pixels,
                testing::ElementsAre(0xF800, 15 << 11 | 31 << 5 | 15, 0x07FF, 0xF800, 0x1234, 0xF800));
}

TEST(UiDrawing, AGradientFallsEvenly) {
    const OwnedSurface bar = canvas(256, 4);
    gfx_gradient(*bar, bar->bounds(), 0x000080, 0x000000);
    for (s32 left = 0; left < 256; left += 8) {
        // Only blue is there, so a pixel's value is blue itself: 16 for 0x80, falling by 1/16 a
        // column. A pixel holds whole steps only, hence the mean of 32 of them, 15.8 for the first
        // block.
        double blue = 0;
        for_each_point(rect_at({left, 0}, 8, 4), [&](s32 x, s32 y) { blue += bar->rgb565(x, y) / 32.0; });
        EXPECT_NEAR(blue, 16 - (left + 3) / 16.0, 0.2) << left;
    }
}

TEST(UiDrawing, TextStaysInItsClipAndEndsAtAMalformedCharacterInBothPrograms) {
    const auto font = glyph_create_renderer(12, kGlyphProportional);
    const std::string text = str_from_utf8("漢A");
    const Point end{glyph_measure_text(*font, text).width, 0};
    const OwnedSurface surface = canvas(40, 12, MaskPlane::Present);
    const Sketch blank = sketch_of(*surface);

    EXPECT_EQ(gfx_draw_text(*surface, *font, text, 0, {0, 0}, Rect{30, 0, 40, 12}), end);
    EXPECT_EQ(sketch_of(*surface), blank);
    // 0xE3 begins a character of several bytes in UTF-8 and in Shift JIS alike, so here it is one
    // cut short.
    EXPECT_EQ(gfx_draw_text(*surface, *font, text + "\xE3", 0, {0, 0}, kWholeSurface), end);
    EXPECT_NE(sketch_of(*surface), blank);
}

TEST(UiPictures, MarksAndKnobsComeOutAsTheyAreDrawn) {
    const auto coloured = [](const RleImage& image) {
        const OwnedSurface surface = canvas(image.width, image.height);
        gfx_draw_image_rle(*surface, image, {0, 0});
        return sketch_of(*surface);
    };
    EXPECT_EQ(coloured(pictures::kDisabledRadioCircle),
              drawing("radio_circle.txt", "radio_circle", '-', '5'));
    EXPECT_EQ(coloured(pictures::kKnobs[14]), drawing("knobs.txt", "medium_plain", '-', '2'));
    EXPECT_EQ(coloured(pictures::kKnobs[29]), drawing("knobs.txt", "large_away", '-', '5'));

    const OwnedSurface surface = canvas(12, 10);
    gfx_draw_glyph_rle(*surface, pictures::kMinimizeBoxGlyph, {0, 0}, Colour::Dark);
    EXPECT_EQ(sketch_of(*surface), drawing("glyphs.txt", "minimize_box", '#', '4'));
}

TEST(UiPictures, AnIconSurvivesPackingAndUnpacking) {
    img_init();
    const SharedImage icon = img_get_scaled(ImageId::Question, 32, 32);
    const std::string text = asset("icons/question.txt");
    const Sketch rows = drawing("icons/question.txt", "question");
    for_each_point(icon->bounds(), [&](s32 x, s32 y) {
        ASSERT_EQ(icon->mask[icon->index(x, y)], rows[y][x] == '.' ? 0 : kOpaque);
        // The colour stands 9 places on: 7 for the word and its space, 1 for the letter, 1 for the
        // gap. A character without such a line has only its mask checked.
        if (const auto legend = text.find(std::string("colour ") + rows[y][x]); legend != std::string::npos) {
            ASSERT_EQ(icon->rgb565(x, y),
                      hostscr_to_rgb565(std::stoul(text.substr(legend + 9, 6), nullptr, 16)));
        }
    });
}

TEST(UiPictures, TheCacheKeepsWhatIsHeldAndDropsTheOldestOfTheRest) {
    img_init();
    EXPECT_FALSE(img_get_scaled(ImageId::Application, 16, 16)) << "not registered";
    std::vector<SharedImage> held;
    for (s32 size = 1; size <= 9; ++size) {
        held.push_back(img_get_scaled(ImageId::File, size, size));
    }
    EXPECT_EQ(img_get_scaled(ImageId::File, 8, 8), held[7]);

    const std::vector<std::weak_ptr<const UiSurface>> watched(held.begin(), held.end());
    held.resize(1);
    // The first eight took all the places and were held, so the ninth was not kept and died with
    // its last holder.
    EXPECT_TRUE(watched[8].expired()) << "it had found no room";
    EXPECT_FALSE(watched[1].expired());
    // A new picture needs a place. The 1 by 1 one is the oldest but still held, so the 2 by 2 one
    // has to go.
    img_get_scaled(ImageId::Folder, 2, 2);
    EXPECT_TRUE(watched[1].expired());
    EXPECT_FALSE(watched[2].expired());
    EXPECT_EQ(img_get_scaled(ImageId::File, 1, 1), held[0]);
}

}  // namespace
}  // namespace mge::test
