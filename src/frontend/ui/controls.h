// What several controls have in common: labels, and a value that shows.

#pragma once

#include "frontend/ui/dialog_item.h"

namespace mge {

// Between a label's image and its text.
constexpr s32 kLabelImageGap = 2;

DialogLabel ctl_new_label(std::string_view text);
void ctl_set_label_image(DialogLabel& label, ImageId image, s32 width, s32 height);

// Draws the label's image, if it has one, and returns where its text begins.
Point ctl_draw_label_image(UiSurface& surface, const DialogLabel& label, Point at);

// In the item's font.
s32 ctl_line_height(const DialogItem& item);
s32 ctl_text_width(const DialogItem& item, const DialogLabel& label);

// Stores the value and has the item painted again, when it differs.
void ctl_show_value(DialogItem& item, s32 value);

}  // namespace mge
