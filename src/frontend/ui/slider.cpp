// The slider. Everything is measured along it, so that one text serves the horizontal and the vertical.

#include "frontend/ui/slider.h"

#include <algorithm>
#include <cstdlib>

#include "frontend/ui/controls.h"
#include "frontend/ui/drawing.h"
#include "frontend/ui/rle_image.h"

namespace mge {

namespace {

constexpr s32 kKnobShapes = 3;
constexpr s32 kMediumKnobThickness = 13;
constexpr s32 kLargeKnobThickness = 21;
constexpr s32 kTapsForWholeRange = 16;

const SliderState& slider_of(const DialogItem& item) {
    return std::get<SliderState>(item.state);
}

s32 along(const DialogItem& item, Point point) {
    return item.has(kSliderVertical) ? point.y : point.x;
}

s32 span_of(SliderRange range) {
    return std::abs(range.maximum - range.minimum);
}

s32 direction_of(SliderRange range) {
    return range.maximum < range.minimum ? -1 : 1;
}

// 0 points down or right, toward the marks; 1 is plain; 2 points away. Each step moves the middle of the
// knob's body one pixel further down or right within its picture.
s32 knob_shape(const DialogItem& item) {
    if (item.has(kKnobPlain) == item.has(kKnobPointsBack)) {
        return 0;
    }
    return item.has(kKnobPlain) ? 1 : 2;
}

// The knobs stand by size, then horizontal before vertical, then by shape, each normal before lit.
const RleImage& knob_picture(const DialogItem& item) {
    const bool vertical = item.has(kSliderVertical);
    const s32 thickness = vertical ? item.rect.width() : item.rect.height();
    const s32 size = (thickness >= kMediumKnobThickness ? 1 : 0) + (thickness >= kLargeKnobThickness ? 1 : 0);
    const bool lit = slider_of(item).grab || !item.enabled();
    const s32 size_and_orientation = size * 2 + (vertical ? 1 : 0);
    return pictures::kKnobs[(size_and_orientation * kKnobShapes + knob_shape(item)) * 2 + (lit ? 1 : 0)];
}

s32 knob_length(const DialogItem& item) {
    const RleImage& knob = knob_picture(item);
    return along(item, {knob.width, knob.height});
}

s32 knob_travel(const DialogItem& item) {
    return std::max(along(item, {item.rect.width(), item.rect.height()}) - knob_length(item), 0);
}

s32 knob_position(const DialogItem& item) {
    const SliderRange range = slider_of(item).range;
    const s32 span = span_of(range);
    return span == 0 ? 0 : knob_travel(item) * std::abs(item.value - range.minimum) / span;
}

s32 within_range(SliderRange range, s32 value) {
    return std::clamp<s32>(value, std::min(range.minimum, range.maximum),
                           std::max(range.minimum, range.maximum));
}

void slider_set(DialogItem& item, s32 value) {
    const SliderRange range = slider_of(item).range;
    if (span_of(range) != 0) {
        ctl_show_value(item, within_range(range, value));
    }
}

void set_grab(DialogItem& item, std::optional<s32> grab) {
    std::get<SliderState>(item.state).grab = grab;
    dlg_invalidate(&item);
}

bool slider_create(DialogItem& item, const ItemParameter& parameter) {
    const auto* range = std::get_if<SliderRange>(&parameter);
    if (range == nullptr) {
        return false;
    }
    item.state = SliderState{*range, std::nullopt};
    item.value = within_range(*range, 0);
    return true;
}

// The groove lies under the knob's body, which a point shifts away from the middle.
void slider_paint(UiSurface& surface, DialogItem& item) {
    const RleImage& knob = knob_picture(item);
    const Rect& rect = item.rect;
    Point knob_corner = rect.top_left();
    Rect groove = rect;
    if (item.has(kSliderVertical)) {
        groove.left += knob.width / 2 + knob_shape(item) - kFrameWidth;
        groove.right = groove.left + 2 * kFrameWidth;
        knob_corner.y += knob_position(item);
    } else {
        groove.top += knob.height / 2 + knob_shape(item) - kFrameWidth;
        groove.bottom = groove.top + 2 * kFrameWidth;
        knob_corner.x += knob_position(item);
    }
    gfx_fill(surface, rect, Colour::Face);
    gfx_frame4(surface, groove, kFrameSunken);
    gfx_draw_image_rle(surface, knob, knob_corner);
}

Notice slider_press(DialogItem& item, Point point) {
    const s32 from_knob = along(item, point) - knob_position(item);
    if (from_knob >= -1 && from_knob <= knob_length(item)) {
        set_grab(item, from_knob);
        return {};
    }
    const SliderRange range = slider_of(item).range;
    const s32 step = std::max(span_of(range) / kTapsForWholeRange, 1) * direction_of(range);
    slider_set(item, from_knob < 0 ? item.value - step : item.value + step);
    return command_from(item);
}

Notice slider_move(DialogItem& item, Point point, bool /*inside*/) {
    const auto [range, grab] = slider_of(item);
    if (!grab || span_of(range) == 0) {
        return {};
    }
    const s32 travel = knob_travel(item);
    const s32 position = std::clamp(along(item, point) - *grab, 0, travel);
    // Where a pixel stands for several values, the knob's own pixel may lead to another of them.
    if (position == knob_position(item)) {
        return {};
    }
    const s32 offset = travel == 0 ? 0 : (span_of(range) * position + travel / 2) / travel;
    slider_set(item, range.minimum + direction_of(range) * offset);
    return command_from(item);
}

Notice slider_release(DialogItem& item, bool /*inside*/) {
    set_grab(item, std::nullopt);
    return {};
}

}  // namespace

const ControlClass kSlider{slider_create, slider_paint, slider_set,
                           slider_press,  slider_move,  slider_release};

}  // namespace mge
