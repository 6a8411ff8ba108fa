// The system font, through FreeType. The efont bitmap fonts come first, since at these sizes they are far
// more legible than outlines. Other sizes, and the characters that they lack, come from the Japanese outline
// fonts that fontconfig knows. A font file is opened only when a character needs it.

#include "platform/font.h"

#include <fontconfig/fontconfig.h>
#include <freetype/freetype.h>
#include <freetype/ftgzip.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/code_page.h"

namespace mge::platform {

namespace {

constexpr std::uint32_t kMaxBitmapFontSize = 32 << 20;

template <auto release>
struct Releaser {
    template <typename T>
    void operator()(T* object) const {
        release(object);
    }
};

template <typename T, auto release>
using Owned = std::unique_ptr<T, Releaser<release>>;

using Pattern = Owned<FcPattern, FcPatternDestroy>;

struct FontFile {
    std::string path;  // empty when the font is not installed
    int index = 0;     // of the face in the file
    bool bitmap = false;
};

// One of the fonts in which a character is looked for.
struct Source {
    FontFile file;
    bool tried = false;
    std::vector<FT_Byte> unpacked = {};
    Owned<FT_FaceRec, FT_Done_Face> face = nullptr;
};

// Fontconfig is commonly set to hide bitmap fonts, so these are looked for by name. Efont has a half-width
// family 'h' and a full-width family 'f'. Its family 'b' joins the two, but takes the narrow glyph wherever
// there are both, so that arrows, shapes and Greek letters would fill only half of a JIS cell.
FontFile find_bitmap_font(char family, int height) {
    const char* const setting = std::getenv("XDG_DATA_DIRS");
    std::istringstream folders(setting != nullptr && *setting != '\0' ? setting
                                                                      : "/usr/local/share:/usr/share");
    for (std::string folder; std::getline(folders, folder, ':');) {
        const std::string path = folder + "/fonts/X11/misc/" + family + std::to_string(height) + ".pcf.gz";
        if (std::error_code error; std::filesystem::is_regular_file(path, error)) {
            return {.path = path, .bitmap = true};
        }
    }
    return {};
}

const FcChar8* fc_text(const char* text) {
    return reinterpret_cast<const FcChar8*>(text);
}

// The best match first.
std::vector<FontFile> find_japanese_outline_fonts(const std::string& face, bool proportional) {
    const Owned<FcConfig, FcConfigDestroy> config(FcInitLoadConfigAndFonts());
    const Pattern wanted(FcPatternCreate());
    if (!config || !wanted) {
        return {};
    }
    FcPatternAddString(wanted.get(), FC_FAMILY, fc_text(face.c_str()));
    FcPatternAddString(wanted.get(), FC_FAMILY, fc_text(proportional ? "sans-serif" : "monospace"));
    FcPatternAddString(wanted.get(), FC_LANG, fc_text("ja"));
    FcConfigSubstitute(config.get(), wanted.get(), FcMatchPattern);
    FcDefaultSubstitute(wanted.get());

    FcResult result{};
    const Owned<FcFontSet, FcFontSetDestroy> fonts(
        FcFontSort(config.get(), wanted.get(), FcFalse, nullptr, &result));
    std::vector<FontFile> files;
    for (int i = 0; fonts && i < fonts->nfont; ++i) {
        const FcPattern* font = fonts->fonts[i];
        FcLangSet* languages = nullptr;
        FcChar8* path = nullptr;
        int index = 0;
        FcPatternGetInteger(font, FC_INDEX, 0, &index);
        if (FcPatternGetLangSet(font, FC_LANG, 0, &languages) == FcResultMatch &&
            FcLangSetHasLang(languages, fc_text("ja")) == FcLangEqual &&
            FcPatternGetString(font, FC_FILE, 0, &path) == FcResultMatch) {
            files.push_back({reinterpret_cast<const char*>(path), index});
        }
    }
    return files;
}

// FreeType would read a compressed font in place, but unpacks it again from the start at every backward seek.
std::vector<FT_Byte> read_gzip_file(const std::string& path, FT_Memory memory) {
    std::ostringstream contents;
    contents << std::ifstream(path, std::ios::binary).rdbuf();
    const std::string packed = std::move(contents).str();

    std::uint32_t stated_size = 0;  // the last field of the file
    if (packed.size() < sizeof stated_size) {
        return {};
    }
    std::memcpy(&stated_size, &packed[packed.size() - sizeof stated_size], sizeof stated_size);
    std::vector<FT_Byte> unpacked(std::min(stated_size, kMaxBitmapFontSize));
    FT_ULong size = unpacked.size();
    const auto* source = reinterpret_cast<const FT_Byte*>(packed.data());
    if (FT_Gzip_Uncompress(memory, unpacked.data(), &size, source, packed.size()) != 0) {
        return {};
    }
    return unpacked;
}

// FreeType's unpacker asks for an allocator.
FT_MemoryRec_ heap{nullptr, [](FT_Memory, long size) { return std::malloc(size); },
                   [](FT_Memory, void* block) { std::free(block); },
                   [](FT_Memory, long, long size, void* block) { return std::realloc(block, size); }};

// Greek, Cyrillic and many symbols are narrow in most fonts, but full width in Japanese text.
bool is_full_width(char16_t character) {
    return kShiftJis.encode(character).length == 2;
}

class FreeTypeFont : public Font {
public:
    explicit FreeTypeFont(const FontRequest& request)
        : height_(request.height),
          bold_(request.bold),
          proportional_(request.proportional),
          face_(encode_text(kUtf8, request.face).value_or("")),
          narrow_{find_bitmap_font('h', request.height)},
          wide_{find_bitmap_font('f', request.height)} {
        if (FT_Library library = nullptr; FT_Init_FreeType(&library) == 0) {
            library_.reset(library);
        }
    }

    std::optional<int> measure(char16_t character) override {
        const FT_GlyphSlotRec* glyph = render(character);
        if (glyph == nullptr) {
            return std::nullopt;
        }
        return advance(*glyph, character) + (bold_ ? 1 : 0);
    }

    void draw(char16_t character, const InkSurface& surface) override {
        const FT_GlyphSlotRec* glyph = render(character);
        if (glyph == nullptr) {
            return;
        }
        const int left = glyph->bitmap_left + (advance(*glyph, character) - own_advance(*glyph)) / 2;
        const int top = baseline(*glyph->face) - glyph->bitmap_top;
        stamp(glyph->bitmap, left, top, surface);
        if (bold_) {
            stamp(glyph->bitmap, left + 1, top, surface);
        }
    }

private:
    static int whole_pixels(FT_Pos sixty_fourths) { return static_cast<int>((sixty_fourths + 32) / 64); }
    static int own_advance(const FT_GlyphSlotRec& glyph) { return whole_pixels(glyph.advance.x); }

    static void stamp(const FT_Bitmap& bitmap, int left, int top, const InkSurface& surface) {
        const int right = std::min(left + static_cast<int>(bitmap.width), surface.width);
        const int bottom = std::min(top + static_cast<int>(bitmap.rows), surface.height);
        for (int y = std::max(top, 0); y < bottom; ++y) {
            const unsigned char* row = bitmap.buffer + (y - top) * bitmap.pitch;
            for (int x = std::max(left, 0); x < right; ++x) {
                surface.pixels[y * surface.width + x] |= row[(x - left) / 8] >> (7 - (x - left) % 8) & 1;
            }
        }
    }

    [[nodiscard]] bool is_wide(const FT_GlyphSlotRec& glyph) const {
        return own_advance(glyph) > height_ * 3 / 4;
    }

    // At a fixed pitch an outline glyph is centred in a whole or a half cell.
    [[nodiscard]] int advance(const FT_GlyphSlotRec& glyph, char16_t character) const {
        if (proportional_ || !FT_IS_SCALABLE(glyph.face)) {
            return own_advance(glyph);
        }
        return is_full_width(character) || is_wide(glyph) ? height_ : (height_ + 1) / 2;
    }

    // Japanese outline fonts put an eighth of their square below the baseline, whatever their line spacing.
    [[nodiscard]] int baseline(const FT_FaceRec& face) const {
        return FT_IS_SCALABLE(&face) ? height_ - height_ / 8 : whole_pixels(face.size->metrics.ascender);
    }

    void open(Source& source) {
        source.tried = true;
        if (source.file.path.empty() || !library_) {
            return;
        }
        FT_Face face = nullptr;
        if (source.file.bitmap) {
            source.unpacked = read_gzip_file(source.file.path, &heap);
            FT_New_Memory_Face(library_.get(), source.unpacked.data(), std::ssize(source.unpacked), 0, &face);
        } else {
            FT_New_Face(library_.get(), source.file.path.c_str(), source.file.index, &face);
        }
        source.face.reset(face);
        if (face != nullptr && FT_Set_Pixel_Sizes(face, 0, height_) != 0) {
            source.face.reset();
        }
    }

    const FT_GlyphSlotRec* render_from(Source& source, char16_t character) {
        if (!source.tried) {
            open(source);
        }
        FT_Face face = source.face.get();
        const FT_UInt index = face != nullptr ? FT_Get_Char_Index(face, character) : 0;
        if (index == 0 || FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) {
            return nullptr;
        }
        return face->glyph->bitmap.pixel_mode == FT_PIXEL_MODE_MONO ? face->glyph : nullptr;
    }

    // Valid until the next call.
    const FT_GlyphSlotRec* render(char16_t character) {
        // Japanese system fonts show the backslash as a half-width yen sign.
        const FT_GlyphSlotRec* yen = character == u'\\' ? find(u'¥') : nullptr;
        return yen != nullptr && !is_wide(*yen) ? yen : find(character);
    }

    const FT_GlyphSlotRec* find(char16_t character) {
        const FT_GlyphSlotRec* glyph = is_full_width(character) ? nullptr : render_from(narrow_, character);
        if (glyph == nullptr) {
            glyph = render_from(wide_, character);
        }
        for (std::size_t i = 0; glyph == nullptr && i < outlines().size(); ++i) {
            glyph = render_from(outlines()[i], character);
        }
        return glyph;
    }

    std::vector<Source>& outlines() {
        if (!outlines_) {
            outlines_.emplace();
            for (const FontFile& file : find_japanese_outline_fonts(face_, proportional_)) {
                outlines_->push_back({file});
            }
        }
        return *outlines_;
    }

    int height_;
    bool bold_;
    bool proportional_;
    std::string face_;
    Owned<FT_LibraryRec_, FT_Done_FreeType> library_;  // outlives the faces below
    Source narrow_;
    Source wide_;
    std::optional<std::vector<Source>> outlines_;
};

}  // namespace

std::unique_ptr<Font> open_font(const FontRequest& request) {
    return std::make_unique<FreeTypeFont>(request);
}

}  // namespace mge::platform
