// The numbered images of the toolkit, and a small cache of their scaled copies.

#pragma once

#include <memory>
#include <span>

#include "frontend/ui/surface.h"

namespace mge {

// The numbers above these, up to 15, are free.
enum class ImageId : u8 {
    None,
    Error,
    Question,
    Warning,
    Information,
    Folder,
    ParentFolder,
    File,
    Application
};

// Both streams are packed for lz_unpack_into.
struct ImageDesc {
    s32 width;
    s32 height;
    std::span<const u8> colours;  // blue, green and red for each pixel
    std::span<const u8> mask;     // 0 or kOpaque for each pixel; may be absent
};

// The marigold, for the application to register.
const ImageDesc& img_application_icon();

// At its own size, 24 bits deep.
OwnedSurface img_decode(const ImageDesc& image);

// Empties the cache and leaves the seven built-in images alone registered.
void img_init();
void img_register(ImageId id, const ImageDesc* image);

// A cached copy stays while anybody holds it. Null when there is no such image.
using SharedImage = std::shared_ptr<const UiSurface>;
SharedImage img_get_scaled(ImageId id, s32 width, s32 height, s32 bits_per_pixel = kRgb565Depth);
void img_release(SharedImage& image);
void img_free_cache();

}  // namespace mge
