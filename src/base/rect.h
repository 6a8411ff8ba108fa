// Rectangles with exclusive right and bottom edges, and an accumulator of dirty regions.

#pragma once

#include <algorithm>
#include <optional>

#include "base/types.h"

namespace mge {

// Integer rectangles with half-open edges: a width is right - left, and two that merely share an
// edge do not intersect. The helpers return new values and let edges cross, so a result may need a
// test with empty(). RectUnion grows one bounding box over the rectangles added since the last
// clear; its count, not its bounds, tells whether the box means anything.
struct Point {
    s32 x;
    s32 y;

    bool operator==(const Point&) const = default;
    constexpr Point operator+(Point other) const { return {x + other.x, y + other.y}; }
    constexpr Point operator-(Point other) const { return {x - other.x, y - other.y}; }
};

struct Rect {
    s32 left;
    s32 top;
    s32 right;
    s32 bottom;

    [[nodiscard]] constexpr s32 width() const { return right - left; }
    [[nodiscard]] constexpr s32 height() const { return bottom - top; }
    [[nodiscard]] constexpr bool empty() const { return right <= left || bottom <= top; }
    [[nodiscard]] constexpr Point top_left() const { return {left, top}; }
    bool operator==(const Rect&) const = default;
};

constexpr Rect rect_at(Point top_left, s32 width, s32 height) {
    return {top_left.x, top_left.y, top_left.x + width, top_left.y + height};
}

constexpr Rect rect_moved(const Rect& rect, Point by) {
    return rect_at(rect.top_left() + by, rect.width(), rect.height());
}

// A negative `by` grows the rectangle. Too large an inset crosses the edges: 0..10 inset by 6
// becomes 6..4, which empty() reports.
constexpr Rect rect_inset(const Rect& rect, s32 by) {
    return {rect.left + by, rect.top + by, rect.right - by, rect.bottom - by};
}

constexpr bool rect_contains(const Rect& rect, s32 x, s32 y) {
    return rect.left <= x && x < rect.right && rect.top <= y && y < rect.bottom;
}

constexpr bool rect_intersects(const Rect& a, const Rect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// What both cover; may be empty.
constexpr Rect rect_intersection(const Rect& a, const Rect& b) {
    // Disjoint inputs give crossed edges, not zeros: 0..10 and 20..30 give left 20 and right 10.
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
}

// Calls `visit(x, y)` for every point inside, row by row.
template <typename Visitor>
constexpr void for_each_point(const Rect& rect, Visitor visit) {
    for (s32 y = rect.top; y < rect.bottom; ++y) {
        for (s32 x = rect.left; x < rect.right; ++x) {
            visit(x, y);
        }
    }
}

struct RectUnion {
    static constexpr s32 kEverything = -1;

    s32 count = 0;  // rectangles added, or kEverything
    Rect bounds{};
};

constexpr void rect_union_clear(RectUnion& region) {
    // The old bounds stay behind; the next add ignores them because the count is 0.
    region.count = 0;
}

// No rectangle stands for everything.
constexpr void rect_union_add(RectUnion& region, const std::optional<Rect>& rect) {
    // Once everything is covered, further rectangles change nothing until a clear.
    if (!rect || region.count == RectUnion::kEverything) {
        region.count = RectUnion::kEverything;
        return;
    }
    // The first rectangle serves as its own old bounds, so that zeroed or stale ones cannot
    // stretch the box.
    const Rect old = region.count++ == 0 ? *rect : region.bounds;
    region.bounds = {std::min(old.left, rect->left), std::min(old.top, rect->top),
                     std::max(old.right, rect->right), std::max(old.bottom, rect->bottom)};
}

// No bounds when the region is empty or covers everything.
constexpr std::optional<Rect> rect_union_get(const RectUnion& region) {
    return region.count > 0 ? std::optional(region.bounds) : std::nullopt;
}

}  // namespace mge
