// The twelve simple controls, and the table of all fifteen.

#include "frontend/ui/controls.h"

#include "frontend/ui/drawing.h"
#include "frontend/ui/list_box.h"
#include "frontend/ui/rle_image.h"
#include "frontend/ui/slider.h"
#include "frontend/ui/tab_control.h"

namespace mge {

namespace {

// --- Labels

// What a template carries, or nothing of that type.
template <typename Value>
Value parameter_as(const ItemParameter& parameter) {
    // A template that carries another type is no error: a text comes out empty and a surface
    // pointer null.
    const Value* value = std::get_if<Value>(&parameter);
    return value != nullptr ? *value : Value{};
}

bool ctl_create_labelled(DialogItem& item, const ItemParameter& parameter) {
    item.label = ctl_new_label(parameter_as<std::string_view>(parameter));
    return true;
}

TextExtent ctl_content_size(const DialogItem& item) {
    TextExtent size = glyph_measure_text(*item.font, item.label.text);
    if (item.label.image) {
        // The image counts as a square as high as the text, whatever its own size. A text of 40 by
        // 12 grows by the gap and 12; an empty text gets no gap.
        size.width += (size.width != 0 ? kLabelImageGap : 0) + size.height;
    }
    return size;
}

void ctl_draw_content(UiSurface& surface, const DialogItem& item, Point at, const Rect& clip) {
    const Point pen = ctl_draw_label_image(surface, item.label, at);
    gfx_draw_label(surface, *item.font, item.label.text, item.enabled(), pen, clip);
}

Colour field_ground(const DialogItem& item) {
    return item.enabled() ? Colour::Window : Colour::Face;
}

Colour mark_ink(const DialogItem& item) {
    return item.enabled() ? Colour::Text : Colour::DisabledText;
}

// --- Caption: the whole window, which is dragged by its bar

constexpr Point kCaptionBarOrigin{kWindowBorder, kWindowBorder};

bool caption_create(DialogItem& item, const ItemParameter& parameter) {
    // The bar is drawn once, into a surface of its own, and caption_paint only copies it. Without
    // that surface the item cannot be created.
    OwnedSurface bar = gfx_create_surface(item.rect.width() - 2 * kCaptionBarOrigin.x, kCaptionHeight);
    if (!bar) {
        return false;
    }
    // Places the bar inside the window, both for the copying and for the hit test in
    // caption_press.
    bar->origin = kCaptionBarOrigin;
    gfx_draw_caption(*bar, bar->bounds(), ImageId::None, parameter_as<std::string_view>(parameter));
    item.state = CaptionState{std::move(bar), std::nullopt};
    return true;
}

void caption_paint(UiSurface& surface, DialogItem& item) {
    gfx_paint_window(surface);
    gfx_blit_placed(surface, kWholeSurface, *std::get<CaptionState>(item.state).bar);
}

Notice caption_press(DialogItem& item, Point point) {
    auto& caption = std::get<CaptionState>(item.state);
    // A press elsewhere on the window clears the grab, so only the bar drags. There is no release
    // handler; the grab stays until the next press replaces it.
    const bool on_bar = rect_contains(gfx_get_rect(*caption.bar), point.x, point.y);
    caption.grab = on_bar ? std::optional(point) : std::nullopt;
    return {};
}

Notice caption_move(DialogItem& item, Point point, bool /*inside*/) {
    const std::optional<Point> grab = std::get<CaptionState>(item.state).grab;
    // Points count from the window, which moves along, so the grab need not be updated. Grabbed at
    // (10, 5) and now at (14, 5), the window shifts by (4, 0), and the resting stylus is at (10,
    // 5) again.
    if (grab && point != *grab) {
        UiSurface& window = dlg_surface();
        // Erased while the origin still names the old place; after the move the window is drawn at
        // the new one.
        ui_erase_surface(window);
        window.origin = window.origin + point - *grab;
        ui_invalidate(window);
    }
    return {};
}

// --- Close box and button: down while the stylus is on them, and acting when it is lifted there

Notice push_press(DialogItem& item, Point /*point*/) {
    // For the close box and the button, value says only whether they look pressed; their paint
    // methods read it.
    ctl_show_value(item, 1);
    return {};
}

Notice push_move(DialogItem& item, Point /*point*/, bool inside) {
    ctl_show_value(item, inside ? 1 : 0);
    return {};
}

void close_box_paint(UiSurface& surface, DialogItem& item) {
    gfx_draw_close_box(surface, item.rect, item.value != 0);
}

Notice close_box_release(DialogItem& item, bool inside) {
    ctl_show_value(item, 0);
    return inside ? Notice(DialogEvent{DialogCode::CloseRequest}) : std::nullopt;
}

void button_paint(UiSurface& surface, DialogItem& item) {
    const bool pressed = item.value != 0;
    gfx_panel(surface, item.rect, pressed ? kFramePressedButton : kFrameButton, Colour::ButtonFace);
    const TextExtent content = ctl_content_size(item);
    // Odd space leaves the larger part at the right or bottom: 61 in 80 leaves 19, so 9 before and
    // 10 after. Content wider than the button gives a negative offset and starts left of it; the
    // text is then clipped to the button.
    const Point at = item.rect.top_left() + Point{(item.rect.width() - content.width) >> 1,
                                                  (item.rect.height() - content.height) >> 1};
    ctl_draw_content(surface, item, pressed ? at + kNudge : at, item.rect);
}

Notice button_release(DialogItem& item, bool inside) {
    // Raised before the command is returned, so whoever handles it finds the button up.
    ctl_show_value(item, 0);
    return inside ? command_from(item) : std::nullopt;
}

// --- Radio button and check box: they act at the press, on their mark or their text

constexpr s32 kRadioTextIndent = 17;
constexpr s32 kCheckTextIndent = 18;
constexpr s32 kCheckSquareSize = 13;

void radio_paint(UiSurface& surface, DialogItem& item) {
    const Point corner = item.rect.top_left();
    // Filling the whole item first is what removes the dot of a button that was switched off.
    gfx_fill(surface, item.rect, Colour::Face);
    gfx_draw_image_rle(surface, item.enabled() ? pictures::kRadioCircle : pictures::kDisabledRadioCircle,
                       corner);
    if (item.value != 0) {
        gfx_draw_glyph_rle(surface, pictures::kRadioDotGlyph, corner, mark_ink(item));
    }
    ctl_draw_content(surface, item, corner + Point{kRadioTextIndent, 0}, item.rect);
}

void radio_set_value(DialogItem& item, s32 value) {
    if (value != 0) {
        // Only radio buttons with the same group number in this dialog are cleared. With A on and
        // B and C off, choosing B repaints A and B; C keeps its 0 and is not repainted. Setting a
        // value of 0 skips this and can leave the group without a choice.
        chunklist_for_each(dlg_items(), [&](DialogItem& other) {
            if (&other != &item && other.type == ItemType::Radio && other.group == item.group) {
                ctl_show_value(other, 0);
            }
        });
    }
    ctl_show_value(item, value);
}

Notice radio_press(DialogItem& item, Point point) {
    // The point counts from the item's left edge. With a text 50 wide the limit is 17 + 50 = 67: a
    // press at 66 acts, one at 67 does not, even if the item is wider.
    if (point.x >= kRadioTextIndent + ctl_text_width(item, item.label)) {
        return {};
    }
    radio_set_value(item, 1);
    return command_from(item);
}

void check_box_paint(UiSurface& surface, DialogItem& item) {
    const Rect square = rect_at(item.rect.top_left(), kCheckSquareSize, kCheckSquareSize);
    gfx_fill(surface, item.rect, Colour::Face);
    gfx_panel(surface, square, kFrameSunken, field_ground(item));
    if (item.value != 0) {
        // The mark starts inside the frame, which takes 2 of the 13 pixels on each side and leaves
        // 9 by 9.
        gfx_draw_glyph_rle(surface, pictures::kCheckMarkGlyph, rect_inset(square, kFrameWidth).top_left(),
                           mark_ink(item));
    }
    ctl_draw_content(surface, item, square.top_left() + Point{kCheckTextIndent, 0}, item.rect);
}

Notice check_box_press(DialogItem& item, Point point) {
    if (point.x >= kCheckTextIndent + ctl_text_width(item, item.label)) {
        return {};
    }
    // Any value other than 0 counts as checked and turns to 0.
    ctl_show_value(item, item.value == 0 ? 1 : 0);
    return command_from(item);
}

// --- What only shows something

void group_box_paint(UiSurface& surface, DialogItem& item) {
    constexpr s32 kFrameDrop = 6;  // to the middle of the title
    constexpr s32 kGapIndent = 7;
    constexpr s32 kTitleMargin = 2;
    const Rect& rect = item.rect;
    // The frame comes first, then the gap is filled over its top line, then the title goes into
    // the gap; another order would strike the line through the title. With the item's left at 10
    // and a title 40 wide, the gap runs from 17 to 61 and the text starts at 19.
    gfx_frame4(surface, {rect.left, rect.top + kFrameDrop, rect.right, rect.bottom}, kFrameEtched);
    const Rect gap = rect_at({rect.left + kGapIndent, rect.top},
                             ctl_text_width(item, item.label) + 2 * kTitleMargin, ctl_line_height(item) + 1);
    gfx_fill(surface, gap, Colour::Face);
    ctl_draw_content(surface, item, {gap.left + kTitleMargin, gap.top}, gap);
}

void text_box_paint(UiSurface& surface, DialogItem& item) {
    gfx_panel(surface, item.rect, kFrameSunken, field_ground(item));
    const Rect inner = rect_inset(item.rect, kFrameWidth);
    // The text starts 3 pixels from the item's corner, 2 for the frame and 1 of margin, and is
    // clipped so that it cannot run over the frame. A disabled box changes its ground but keeps
    // this ink.
    gfx_draw_text(surface, *item.font, item.label.text, rgb_of(Colour::Text), rect_inset(inner, 1).top_left(),
                  inner);
}

void static_text_paint(UiSurface& surface, DialogItem& item) {
    const s32 spare = item.rect.width() - ctl_content_size(item).width;
    Point at = item.rect.top_left();
    // With 100 pixels for a content of 60, spare is 40: centred text starts at 20, right-aligned
    // text at 39, which keeps one pixel free at the edge. Centring wins if both flags are set.
    if (item.has(kTextCentred)) {
        at.x += spare >> 1;
    } else if (item.has(kTextRight)) {
        at.x += spare - 1;
    }
    gfx_fill(surface, item.rect, Colour::Face);
    ctl_draw_content(surface, item, at, item.rect);
}

void ctl_draw_image(UiSurface& surface, const DialogItem& item, const UiSurface* image) {
    // Without an image the whole item is cleared. With one, only an area of the image's own size
    // is filled, and the rest of the item is left as it was.
    if (image == nullptr) {
        gfx_fill(surface, item.rect, Colour::Face);
        return;
    }
    gfx_fill(surface, rect_at(item.rect.top_left(), image->width, image->height), Colour::Face);
    gfx_draw_image(surface, item.rect.top_left(), *image);
}

bool icon_create(DialogItem& item, const ItemParameter& parameter) {
    // The image is fetched at the item's size. Should the label end up without one, the item is
    // still created and icon_paint shows plain ground.
    ctl_set_label_image(item.label, parameter_as<ImageId>(parameter), item.rect.width(), item.rect.height());
    return true;
}

void icon_paint(UiSurface& surface, DialogItem& item) {
    ctl_draw_image(surface, item, item.label.image.get());
}

bool image_create(DialogItem& item, const ItemParameter& parameter) {
    // Only the pointer is kept, so the surface must outlive the item's use of it; new contents
    // show at the next paint.
    item.state = parameter_as<const UiSurface*>(parameter);
    return true;
}

void image_paint(UiSurface& surface, DialogItem& item) {
    ctl_draw_image(surface, item, std::get<const UiSurface*>(item.state));
}

void line_paint(UiSurface& surface, DialogItem& item) {
    const Rect& rect = item.rect;
    // The line is two pixels thick whatever the item's size: a vertical one ignores the
    // rectangle's right edge, a horizontal one its bottom.
    if (item.has(kLineVertical)) {
        gfx_vline(surface, rect.left, rect.top, rect.bottom, Colour::Shadow);
        gfx_vline(surface, rect.left + 1, rect.top, rect.bottom, Colour::Window);
    } else {
        gfx_etched_hline(surface, rect.left, rect.top, rect.right);
    }
}

void box_paint(UiSurface& surface, DialogItem& item) {
    gfx_frame4(surface, item.rect, kFrameEtched);
}

// The columns are create, paint, set value, press, move and release.
constexpr ControlClass kCaption{caption_create, caption_paint, nullptr, caption_press, caption_move};
constexpr ControlClass kCloseBox{nullptr, close_box_paint, nullptr, push_press, push_move, close_box_release};
constexpr ControlClass kButton{ctl_create_labelled, button_paint, nullptr,
                               push_press,          push_move,    button_release};
// Setting the value goes through radio_set_value, so a choice made by the program clears the rest
// of the group as a press does.
constexpr ControlClass kRadio{ctl_create_labelled, radio_paint, radio_set_value, radio_press};
constexpr ControlClass kCheckBox{ctl_create_labelled, check_box_paint, ctl_show_value, check_box_press};
constexpr ControlClass kGroupBox{ctl_create_labelled, group_box_paint};
constexpr ControlClass kTextBox{ctl_create_labelled, text_box_paint};
constexpr ControlClass kStaticText{ctl_create_labelled, static_text_paint};
constexpr ControlClass kIcon{icon_create, icon_paint};
constexpr ControlClass kImage{image_create, image_paint};
constexpr ControlClass kLine{nullptr, line_paint};
constexpr ControlClass kBox{nullptr, box_paint};

// In the order of ItemType.
constexpr std::array kControlClasses{&kCaption,    &kCloseBox, &kButton,   &kListBox,  &kSlider,
                                     &kTabControl, &kRadio,    &kCheckBox, &kGroupBox, &kTextBox,
                                     &kStaticText, &kIcon,     &kImage,    &kLine,     &kBox};
// Box must stay the last ItemType. This catches a missing or surplus entry but not two that are
// swapped, since control_class uses the type directly as the index.
static_assert(kControlClasses.size() == static_cast<std::size_t>(ItemType::Box) + 1);

}  // namespace

const ControlClass& control_class(ItemType type) {
    return *kControlClasses[static_cast<std::size_t>(type)];
}

DialogLabel ctl_new_label(std::string_view text) {
    DialogLabel label;
    label.text.assign(text);
    return label;
}

void ctl_set_label_image(DialogLabel& label, ImageId image, s32 width, s32 height) {
    // The old image is given back before the new one is fetched, so a label holds one at most,
    // however often it is changed.
    img_release(label.image);
    label.image = img_get_scaled(image, width, height);
}

Point ctl_draw_label_image(UiSurface& surface, const DialogLabel& label, Point at) {
    if (!label.image) {
        return at;
    }
    gfx_draw_image(surface, at, *label.image);
    // The text moves right by the image's real width and the gap; without an image it starts at
    // the given point.
    return {at.x + label.image->width + kLabelImageGap, at.y};
}

s32 ctl_line_height(const DialogItem& item) {
    return item.font->size;
}

// Leaves out the label's image, unlike ctl_content_size, so the hit tests of radio buttons and
// check boxes reach as far as mark and text alone.
s32 ctl_text_width(const DialogItem& item, const DialogLabel& label) {
    return glyph_measure_text(*item.font, label.text).width;
}

void ctl_show_value(DialogItem& item, s32 value) {
    // push_move calls this for each movement of the stylus; the comparison limits repainting to
    // the moments when it crosses the control's edge.
    if (item.value != value) {
        item.value = value;
        dlg_invalidate(&item);
    }
}

}  // namespace mge
