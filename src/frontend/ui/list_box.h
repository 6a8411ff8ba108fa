// The list box: rows of an image and a text, one of them selected, and a scroll bar once they overflow.

#pragma once

#include "frontend/ui/dialog_item.h"

namespace mge {

extern const ControlClass kListBox;

void list_box_empty(DialogItem& item);
void list_box_set_row(DialogItem& item, const ListRow& row);
// Makes that row the first one shown, as far as the rows reach, and returns the one that was.
s32 list_box_scroll_to(DialogItem& item, s32 row);

}  // namespace mge
