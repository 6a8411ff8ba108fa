// The About dialog: the program's icon, name and version.

#include <string>

#include "frontend/dialogs/dialogs.h"
#include "frontend/dialogs/form.h"
#include "frontend/host/shell.h"

namespace mge {

namespace {

constexpr std::string_view kVersion = "ver.0.81a";

enum : ItemId { kIdIcon = 9, kIdVersion };

constexpr DialogItemTemplate kItems[] = {
    {ItemType::Icon, kIdIcon, ImageId::Application, 14, 12, 32, 32},
    {ItemType::StaticText, kIdVersion, {}, 64, 24, 180, 13},
    {ItemType::Button, kIdOk, "OK", 258, 12, 70, 21},
};

void about_init() {
    dlg_add_items(kItems);
    form::set_text(kIdVersion, std::string(kProductName) + " " + std::string(kVersion));
}

void about_proc(const DialogEvent& event) {
    if (event.code == DialogCode::Initialise) {
        about_init();
    } else if (event.is_command(kIdOk) || event.is_cancel()) {
        ui_close_overlay();
    }
}

}  // namespace

void about_open() {
    dlg_create(342, 58, "About", about_proc);
}

}  // namespace mge
