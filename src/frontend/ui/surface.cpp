// Making, filling and copying surfaces.

#include "frontend/ui/surface.h"

#include <algorithm>

#include "base/image_scaler.h"
#include "core/host.h"

namespace mge {

namespace {

// Creates, scales, fills and copies surfaces, which are rows of pixels with an optional mask of
// one byte per pixel. Each copy first clips the rectangle it will write on the destination, then
// finds the source pixel for every target pixel by subtracting one common shift. The copies do not
// convert between formats: where the two surfaces do not suit each other, they leave the
// destination as it is.
constexpr s64 kMaxPixelCount = 0x1000000;
constexpr s32 kMaxBytesPerPixel = 4;

// The destination pixels that `part` of the source covers when it is moved by `shift`.
Rect covered_by(const UiSurface& destination, const UiSurface& source, const Area& part, Point shift) {
    // Clipping on both sides keeps reads and writes within their surfaces. Source columns 10 to 20
    // moved by -15 become -5 to 5, of which 0 to 5 remain.
    return gfx_clip_rect(destination, rect_moved(gfx_clip_rect(source, part), shift));
}

Point shift_to(Point at, const Area& part) {
    // Uses the corner of `part` before clipping, so a part that begins outside the source still
    // lands with its visible pixels in the right place.
    return part ? at - part->top_left() : at;
}

void copy_rows(UiSurface& destination, const Rect& target, const UiSurface& source, Point shift) {
    // An empty target must not reach the loop, since its corner need not be a valid pixel.
    if (target.empty() || destination.bits_per_pixel != source.bits_per_pixel) {
        return;
    }
    const s32 pixel_size = source.bytes_per_pixel;
    for (s32 y = target.top; y < target.bottom; ++y) {
        std::copy_n(&source.pixels[source.index(target.left - shift.x, y - shift.y) * pixel_size],
                    target.width() * pixel_size,
                    &destination.pixels[destination.index(target.left, y) * pixel_size]);
    }
}

// Indexes by pixel, not by byte, so `plane` must hold one byte per pixel: a mask, or the pixels of
// an 8-bit surface.
void fill_bytes(const UiSurface& surface, std::vector<u8>& plane, const Rect& rect, u8 value) {
    if (rect.empty()) {
        return;
    }
    for (s32 y = rect.top; y < rect.bottom; ++y) {
        std::fill_n(&plane[surface.index(rect.left, y)], rect.width(), value);
    }
}

}  // namespace

OwnedSurface gfx_create_surface(s32 width, s32 height, MaskPlane mask, s32 bits_per_pixel) {
    // Multiplied in 64 bits, so that a huge size cannot overflow and slip under the limit.
    const s64 pixel_count = s64{width} * height;
    // Rounds up to whole bytes: 15 and 16 bits both take 2.
    const s32 bytes_per_pixel = (bits_per_pixel + 7) / 8;
    if (width <= 0 || height <= 0 || pixel_count > kMaxPixelCount || bytes_per_pixel < 1 ||
        bytes_per_pixel > kMaxBytesPerPixel) {
        return nullptr;
    }
    auto surface = std::make_unique<UiSurface>();
    surface->width = width;
    surface->height = height;
    surface->bits_per_pixel = bits_per_pixel;
    surface->bytes_per_pixel = bytes_per_pixel;
    surface->pitch = width * bytes_per_pixel;
    // Resizing fills with zeros. In the overlay's mask zero is kMaskScreen, so a new overlay hides
    // nothing until something is drawn.
    surface->pixels.resize(pixel_count * bytes_per_pixel);
    surface->mask.resize(mask == MaskPlane::Present ? pixel_count : 0);
    return surface;
}

void gfx_free_surface(OwnedSurface& surface) {
    surface.reset();
}

OwnedSurface gfx_create_scaled(const UiSurface& source, s32 width, s32 height, s32 bits_per_pixel) {
    OwnedSurface scaled = gfx_create_surface(width, height, MaskPlane{source.has_mask()}, bits_per_pixel);
    auto scaler = imgscale_create({width, height}, {source.width, source.height});
    if (!scaled || !scaler) {
        return nullptr;
    }
    scaler->run(*scaler, imgscale_kind(bits_per_pixel, source.bits_per_pixel),
                {scaled->pixels, scaled->pitch}, {source.pixels, source.pitch});
    if (source.has_mask()) {
        // The mask is scaled on its own as plain bytes. Its pitch is the width in pixels, whatever
        // the pixel format.
        scaler->run(*scaler, ImageScaleKind::Bytes, {scaled->mask, width}, {source.mask, source.width});
    }
    return scaled;
}

Rect gfx_get_rect(const UiSurface& surface) {
    return rect_at(surface.origin, surface.width, surface.height);
}

Rect gfx_clip_rect(const UiSurface& surface, const Area& area) {
    return area ? rect_intersection(*area, surface.bounds()) : surface.bounds();
}

void gfx_fill(UiSurface& surface, const Area& area, u32 rgb) {
    const Rect rect = gfx_clip_rect(surface, area);
    // A one-byte surface takes the low byte of `rgb` as the pixel value itself; RGB565 gets a
    // converted colour, and other formats are left alone.
    if (surface.bytes_per_pixel == 1) {
        fill_bytes(surface, surface.pixels, rect, low_byte(rgb));
    } else if (surface.is_rgb565()) {
        const u16 pixel = hostscr_to_rgb565(rgb);
        for_each_point(rect, [&](s32 x, s32 y) { surface.set_rgb565(x, y, pixel); });
    }
}

void gfx_fill_mask(UiSurface& surface, const Area& area, u8 value) {
    if (surface.has_mask()) {
        fill_bytes(surface, surface.mask, gfx_clip_rect(surface, area), value);
    }
}

void gfx_blit(UiSurface& destination, Point at, const UiSurface& source, const Area& part) {
    const Point shift = shift_to(at, part);
    copy_rows(destination, covered_by(destination, source, part, shift), source, shift);
}

void gfx_blit_transparent(UiSurface& destination, Point at, const UiSurface& source, const Area& part) {
    if (!destination.is_rgb565() || !source.is_rgb565()) {
        return;
    }
    const Point shift = shift_to(at, part);
    for_each_point(covered_by(destination, source, part, shift), [&](s32 x, s32 y) {
        const Point from = Point{x, y} - shift;
        const u16 pixel = source.rgb565(from.x, from.y);
        // Without a mask the pixel value 0 serves as the transparent key.
        const u8 keyed = pixel != 0 ? kOpaque : 0;
        const u8 opacity = source.has_mask() ? source.mask[source.index(from.x, from.y)] : keyed;
        if (opacity != 0) {
            // The added 1 makes an opacity of 255 weigh 256 of 256, which yields the source pixel
            // exactly. Opacity 0 is skipped above, as it would otherwise still mix in a little.
            destination.set_rgb565(x, y, gfx_blend(destination.rgb565(x, y), pixel, opacity + 1, 8));
        }
    });
}

Rect gfx_blit_placed(UiSurface& destination, const Area& clip, const UiSurface& source, Point offset) {
    const Point shift = source.origin + offset;
    // The source's own origin decides the place. The rectangle is returned so that a caller can
    // mark the same pixels in the mask.
    const Rect target =
        rect_intersection(gfx_clip_rect(destination, clip), rect_moved(source.bounds(), shift));
    copy_rows(destination, target, source, shift);
    return target;
}

void gfx_blit_placed_mark(UiSurface& destination, const Area& clip, const UiSurface& source, u8 mark,
                          Point offset) {
    // The formats are compared here because gfx_blit_placed returns its rectangle even when it
    // copied nothing; the mask would then mark pixels that were never drawn.
    if (destination.has_mask() && destination.bits_per_pixel == source.bits_per_pixel) {
        gfx_fill_mask(destination, gfx_blit_placed(destination, clip, source, offset), mark);
    }
}

u16 gfx_blend(u16 from, u16 to, s32 weight, s32 weight_bits) {
    u16 blended = 0;
    // Each channel is blended in its place within the pixel, and the mask drops the fraction that
    // would spill into the channel below. Half way from 0 to 0xFFFF, with weight 128 of 8 bits,
    // gives 0x000F, 0x03E0 and 0x7800, together 0x7BEF.
    for (const s32 channel : {0x001F, 0x07E0, 0xF800}) {
        const s32 start = from & channel;
        blended |= (start + ((((to & channel) - start) * weight) >> weight_bits)) & channel;
    }
    return blended;
}

}  // namespace mge
