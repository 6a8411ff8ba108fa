// Shorthand for dialogs that edit settings: reading and filling controls, and noticing what changed.

#pragma once

#include <utility>

#include "frontend/ui/dialog.h"

namespace mge::form {

inline s32 value_of(ItemId id) {
    return dlg_send_item(DLGMSG_GET_VALUE, id);
}

inline bool is_checked(ItemId id) {
    return value_of(id) != 0;
}

inline void set_value(ItemId id, s32 value) {
    dlg_send_item(DLGMSG_SET_VALUE, id, value);
}

inline void set_checked(ItemId id, bool checked = true) {
    set_value(id, checked ? 1 : 0);
}

inline void set_text(ItemId id, std::string_view text) {
    dlg_send_item(DLGMSG_SET_TEXT, id, text);
}

// Which of the radio buttons `first` to `last` is selected, counted from 0; the last one when none is.
inline s32 selected_radio(ItemId first, ItemId last) {
    ItemId id = first;
    while (id < last && !is_checked(id)) {
        ++id;
    }
    return id - first;
}

// Stores the value, and tells whether that changed the setting.
template <typename Setting, typename Value>
bool store(Setting& setting, Value value) {
    return std::exchange(setting, static_cast<Setting>(value)) != static_cast<Setting>(value);
}

}  // namespace mge::form
