// The image registry and its cache. The built-in images are drawn in assets/ui/icons.

#include "frontend/ui/images.h"

#include <algorithm>
#include <array>
#include <functional>

#include "base/lz.h"

namespace mge {

namespace {

#include "ui_icons.inc"

// Hands out scaled images by number and keeps up to eight of the copies for later requests. A
// request finds the image in the registry, then looks in the cache for a copy of the same size and
// depth, and failing that decodes the packed image and scales it. Cache and callers share
// ownership of a copy, and its reference count tells which entries may be replaced.
constexpr std::size_t kImageIdCount = 16;
constexpr std::size_t kCacheSize = 8;
constexpr s32 kStoredDepth = 24;

struct CacheEntry {
    ImageId id = ImageId::None;
    SharedImage surface;

    // The cache holds one reference itself, so a count above one means a holder outside it. An
    // empty entry counts zero and may be taken.
    [[nodiscard]] bool in_use() const { return surface.use_count() > 1; }
};

std::array<const ImageDesc*, kImageIdCount> registry;
std::array<CacheEntry, kCacheSize> cache;  // the newest first

bool is_valid(ImageId id) {
    return id != ImageId::None && static_cast<u8>(id) < kImageIdCount;
}

// Takes the place of the oldest entry that nobody holds, if there is one.
void remember(ImageId id, const SharedImage& surface) {
    const auto victim = std::find_if_not(cache.rbegin(), cache.rend(), std::mem_fn(&CacheEntry::in_use));
    if (victim != cache.rend()) {
        // The base of the reverse iterator is one past the victim. With the victim at index 3,
        // entries 0 to 2 move to 1 to 3 and the front becomes free. When all eight are held, the
        // new image is not cached.
        std::shift_right(cache.begin(), victim.base(), 1);
        cache.front() = {id, surface};
    }
}

}  // namespace

const ImageDesc& img_application_icon() {
    return kApplicationIcon;
}

OwnedSurface img_decode(const ImageDesc& image) {
    OwnedSurface surface =
        gfx_create_surface(image.width, image.height, MaskPlane{!image.mask.empty()}, kStoredDepth);
    if (surface) {
        lz_unpack_into(surface->pixels, image.colours);
        lz_unpack_into(surface->mask, image.mask);
    }
    return surface;
}

void img_init() {
    img_free_cache();
    registry = {};
    img_register(ImageId::Error, &kErrorIcon);
    img_register(ImageId::Question, &kQuestionIcon);
    img_register(ImageId::Warning, &kWarningIcon);
    img_register(ImageId::Information, &kInformationIcon);
    img_register(ImageId::Folder, &kFolderIcon);
    img_register(ImageId::ParentFolder, &kParentFolderIcon);
    img_register(ImageId::File, &kFileIcon);
}

void img_register(ImageId id, const ImageDesc* image) {
    if (is_valid(id)) {
        registry[static_cast<u8>(id)] = image;
    }
}

SharedImage img_get_scaled(ImageId id, s32 width, s32 height, s32 bits_per_pixel) {
    const ImageDesc* image = is_valid(id) ? registry[static_cast<u8>(id)] : nullptr;
    if (image == nullptr) {
        return nullptr;
    }
    for (const auto& [cached_id, surface] : cache) {
        // The number is compared first: empty entries carry None, which is_valid has refused, so
        // their null surface is not read. A hit leaves the order as it is.
        if (cached_id == id && surface->width == width && surface->height == height &&
            surface->bits_per_pixel == bits_per_pixel) {
            return surface;
        }
    }
    const OwnedSurface decoded = img_decode(*image);
    SharedImage scaled = decoded ? gfx_create_scaled(*decoded, width, height, bits_per_pixel) : nullptr;
    if (scaled) {
        remember(id, scaled);
    }
    return scaled;
}

void img_release(SharedImage& image) {
    image.reset();
}

void img_free_cache() {
    cache = {};
}

}  // namespace mge
