// The layout and the drawing of the menu bar and the popups.

#include "frontend/ui/menu_view.h"

#include <algorithm>

#include "frontend/ui/drawing.h"
#include "frontend/ui/rle_image.h"

namespace mge {

namespace {

// Lays out the bar and the popups, draws their items, and finds a popup's place on the screen.
// Building a level makes its surface, writes each placed item's rectangle into its node in the
// coordinates of that surface, and lists the item as shown. Hit testing and menu_draw_item rely on
// those rectangles later, so a level must be built before its items are redrawn. The sizes come
// from the overlay, which therefore has to be open.
constexpr s32 kBarBorder = 4;  // with a row of texts; a caption alone has the usual one
constexpr s32 kBarItemHeight = 18;
constexpr Point kBarTextOffset{7, 2};
constexpr s32 kCaptionBoxMargin = 2;

constexpr s32 kPopupItemHeight = 16;
constexpr s32 kSeparatorHeight = 9;
constexpr s32 kSeparatorLineTop = 3;  // the etched line takes rows 3 and 4, about the middle of the nine
// Covers both borders, the space before the text and the space behind it. A text of 50 makes a
// window of 88 with items of 82: 13 before the text and 19 behind, where the submenu arrow goes.
constexpr s32 kPopupWidthBesideText = 38;
constexpr Point kPopupTextOffset{13, 1};
constexpr s32 kMarkMargin = 3;

Rect screen() {
    return ui_overlay()->bounds();
}

s32 text_width(const MenuNode& node) {
    return glyph_measure_text(ui_font(), node.text).width;
}

void draw_bar_item(UiSurface& bar, const MenuNode& node, MenuLook look) {
    const Point pen = node.rect.top_left() + kBarTextOffset;
    // The fill also wipes out the bevel of an earlier look, since the Normal look draws none.
    gfx_fill(bar, node.rect, Colour::Face);
    gfx_draw_label(bar, ui_font(), node.text, node.enabled(), look == MenuLook::Normal ? pen : pen + kNudge,
                   node.rect);
    if (look != MenuLook::Normal) {
        gfx_frame2(bar, node.rect, look == MenuLook::Open ? kSunkenBevel : kRaisedBevel);
    }
}

// The text, with the check mark before it and the submenu arrow behind.
void draw_popup_content(UiSurface& popup, const MenuNode& node, Colour ink, Point shift) {
    const Rect place = rect_moved(node.rect, shift);
    // The text moves with the shift, but the clip stays on the item, so a nudged copy cannot spill
    // into the next row.
    gfx_draw_text(popup, ui_font(), node.text, rgb_of(ink), place.top_left() + kPopupTextOffset, node.rect);
    if (node.has(kMenuChecked)) {
        gfx_draw_glyph_rle(popup, pictures::kMenuCheckGlyph, {place.left + kMarkMargin, place.top}, ink);
    }
    if (!node.children.empty()) {
        const RleImage& arrow = pictures::kSubmenuArrowGlyph;
        gfx_draw_glyph_rle(popup, arrow, {place.right - kMarkMargin - arrow.width, place.top}, ink);
    }
}

void draw_popup_item(UiSurface& popup, const MenuNode& node, bool highlighted) {
    gfx_fill(popup, node.rect, highlighted ? Colour::Highlight : Colour::Face);
    // Tested before enabled(), so a separator is drawn as a line whatever its other flags are.
    if (node.has(kMenuSeparator)) {
        gfx_etched_hline(popup, node.rect.left + 1, node.rect.top + kSeparatorLineTop, node.rect.right - 1);
    } else if (node.enabled()) {
        draw_popup_content(popup, node, highlighted ? Colour::HighlightText : Colour::Text, {});
    } else {
        // The light copy goes first, so that the grey text lies over it. On the highlight colour
        // it is left out.
        if (!highlighted) {
            draw_popup_content(popup, node, Colour::Emboss, kNudge);
        }
        draw_popup_content(popup, node, Colour::DisabledText, {});
    }
}

// The caption's boxes stand in a row from its right end; 0 is the outermost.
Rect caption_box(const Rect& caption, s32 position) {
    // With the caption ending at 236, box 0 takes 218 to 234 and box 1 takes 200 to 216, so a
    // margin of 2 stands to the right of each.
    const s32 left = caption.right - (position + 1) * (kCaptionBoxMargin + kCaptionBoxWidth);
    return rect_at({left, caption.top + kCaptionBoxMargin}, kCaptionBoxWidth, kCaptionBoxHeight);
}

bool has_kind(std::span<MenuNode* const> nodes, BarItemKind kind) {
    // Items that cannot be selected do not count. Without a selectable text the bar is a caption
    // alone, and without a selectable close box the minimise box moves to the outer place.
    return std::ranges::any_of(
        nodes, [&](const MenuNode* node) { return node->selectable() && node->kind == kind; });
}

}  // namespace

MenuLevel menu_build_bar(std::span<MenuNode* const> nodes, ImageId icon, std::string_view title) {
    const bool has_texts = has_kind(nodes, BarItemKind::Text);
    const s32 border = has_texts ? kBarBorder : kWindowBorder;
    const Rect caption = rect_at({border, border}, screen().width() - 2 * border, kCaptionHeight);
    // With texts this is 4 + 18 + 1 + 18 + 4 = 45, for a caption alone 3 + 18 + 3 = 24.
    const s32 height = caption.bottom + (has_texts ? 1 + kBarItemHeight : 0) + border;

    MenuLevel level{gfx_create_window(screen().width(), height), true, {}};
    UiSurface& bar = *level.surface;
    gfx_draw_caption(bar, caption, icon, title);

    // Without an icon the system item gets an empty rectangle and cannot be hit.
    const s32 icon_size = icon == ImageId::None ? 0 : kCaptionIconSize;
    Point next_text{border, caption.bottom + 1};
    for (MenuNode* node : nodes) {
        if (!node->selectable()) {
            continue;
        }
        switch (node->kind) {
            case BarItemKind::Context:
                // Still listed as shown below, because menu_open_default looks for it there.
                node->rect = {};
                break;
            case BarItemKind::System:
                node->rect = rect_at(caption.top_left() + kCaptionIconOffset, icon_size, icon_size);
                break;
            case BarItemKind::MinimizeBox:
                node->rect = caption_box(caption, has_kind(nodes, BarItemKind::CloseBox) ? 1 : 0);
                gfx_draw_minimize_box(bar, node->rect, false);
                break;
            case BarItemKind::CloseBox:
                node->rect = caption_box(caption, 0);
                gfx_draw_close_box(bar, node->rect, false);
                break;
            case BarItemKind::Text:
                node->rect = rect_at(next_text, text_width(*node) + 2 * kBarTextOffset.x, kBarItemHeight);
                // The first text that reaches the right end of the caption ends the bar: it and
                // all nodes after it are left out. The caption's own items come first in the root,
                // so they are already placed.
                if (node->rect.right >= caption.right) {
                    return level;
                }
                next_text.x = node->rect.right;
                draw_bar_item(bar, *node, MenuLook::Normal);
                break;
        }
        level.shown.push_back(node);
    }
    return level;
}

MenuLevel menu_build_popup(std::span<MenuNode* const> nodes) {
    MenuLevel level;
    s32 bottom = kWindowBorder;
    s32 widest = 0;
    for (MenuNode* node : nodes) {
        if (node->has(kMenuHidden)) {
            continue;
        }
        const s32 height = node->has(kMenuSeparator) ? kSeparatorHeight : kPopupItemHeight;
        // Items that would push the lower border off the screen are left out, with all that
        // follow. On a screen 240 high, 14 plain items fit: they end at 227, and the border at
        // 230.
        if (bottom + height + kWindowBorder > screen().height()) {
            break;
        }
        // The width stays 0 until the widest text is known; the second loop sets the right edges
        // and draws.
        node->rect = rect_at({kWindowBorder, bottom}, 0, height);
        bottom += height;
        widest = std::max(widest, text_width(*node));
        level.shown.push_back(node);
    }

    level.surface =
        gfx_create_window(std::min(widest + kPopupWidthBesideText, screen().width()), bottom + kWindowBorder);
    for (MenuNode* node : level.shown) {
        node->rect.right = level.surface->width - kWindowBorder;
        draw_popup_item(*level.surface, *node, false);
    }
    return level;
}

// Below a bar item and to the right of a popup's, or on the other side when only that has room.
Point menu_place_popup(const UiSurface& popup, const MenuLevel& parent, const MenuNode& node,
                       Point invocation) {
    // From the coordinates of the parent's surface to those of the screen.
    const Rect anchor = rect_moved(node.rect, parent.surface->origin);
    // The furthest corner at which the whole popup is still on the screen. Popups are built no
    // larger than the screen, so neither part is negative.
    const Point last{screen().width() - popup.width, screen().height() - popup.height};
    Point at{};
    if (!parent.is_bar) {
        // On a screen 240 wide, a popup of 100 has its last place at 140. For an item from 110 to
        // 200 the right side is too narrow, but 110 pixels on the left are enough, and the popup
        // starts at 10.
        const bool leftwards = anchor.right >= last.x && anchor.left >= popup.width;
        // An upward popup ends level with the bottom of its item, so the two stay side by side.
        const bool upwards = anchor.top > last.y && anchor.bottom >= popup.height;
        at = {leftwards ? anchor.left - popup.width : anchor.right,
              upwards ? anchor.bottom - popup.height : anchor.top};
    } else if (node.kind == BarItemKind::Context) {
        // Opens where the menu was called for, but no higher than the height of the bar.
        at = {invocation.x, std::max(invocation.y, parent.surface->height)};
    } else {
        const bool upwards = anchor.bottom >= last.y && anchor.top >= popup.height;
        at = {anchor.left, upwards ? anchor.top - popup.height : anchor.bottom};
    }
    // When neither side has room, the popup is pushed back onto the screen and may cover its
    // parent.
    return {std::min(at.x, last.x), std::min(at.y, last.y)};
}

void menu_draw_item(MenuLevel& level, const MenuNode& node, MenuLook look) {
    if (!level.is_bar) {
        // Popups have one highlighted look, so Hover and Open are drawn alike there.
        draw_popup_item(*level.surface, node, look != MenuLook::Normal);
    } else if (node.kind == BarItemKind::Text) {
        draw_bar_item(*level.surface, node, look);
    }
    // Only marks the area as changed; the caller has to flush. Caption items keep the drawing they
    // got when the bar was built.
    ui_invalidate(*level.surface, node.rect);
}

}  // namespace mge
