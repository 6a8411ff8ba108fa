// What the rows of the application menu do, and which of them are checked. One table for each kind of row
// serves both.

#include "frontend/host/app_menu.h"

#include <array>

#include "core/settings/config.h"
#include "devices/key_state.h"
#include "devices/rs232c.h"
#include "frontend/dialogs/dialogs.h"
#include "frontend/dialogs/file_selector.h"
#include "frontend/host/app_menu_tree.h"
#include "frontend/host/host_keys.h"
#include "frontend/host/shell.h"
#include "machine/machine.h"
#include "sound/boards/mpu98.h"
#include "sound/boards/sound_board.h"
#include "sound/generators/beeper.h"
#include "storage/disk_binding.h"

namespace mge {

namespace {

using namespace app_menu;

// --- Rows that do something

struct Action {
    MenuId id;
    // A plain function pointer, so a lambda in the table cannot capture anything. That is why each
    // drive and unit has a lambda of its own.
    void (*perform)();
};

void reset_machine() {
    // Saved before the reset, while the machine is still in the state the user leaves.
    machine_save_memswitch();
    machine_reset();
}

void silence_midi() {
    rs232c_reset_device();
    mpu_reset_device();
}

// Ejecting and removing go through the same diskbind calls that the file selector uses for a
// chosen image.
constexpr Action kActions[] = {
    {kReset, reset_machine},
    {kConfigure, cfgdlg_open},
    {kExit, app_request_exit},
    {kOpenFdd1, [] { filedlg_pick_floppy(0); }},
    {kOpenFdd2, [] { filedlg_pick_floppy(1); }},
    {kEjectFdd1, [] { diskbind_change_fdd(0, ""); }},
    {kEjectFdd2, [] { diskbind_change_fdd(1, ""); }},
    {kOpenSasi1, [] { filedlg_pick_hdd(0); }},
    {kOpenSasi2, [] { filedlg_pick_hdd(1); }},
    {kRemoveSasi1, [] { diskbind_set_hdd_file(0, ""); }},
    {kRemoveSasi2, [] { diskbind_set_hdd_file(1, ""); }},
    {kScreenOption, scrdlg_open},
    {kMidiPanic, silence_midi},
    {kAbout, about_open},
    {kMenuMinimize, app_minimize_and_wait},
    {kMenuClose, app_request_exit},
};

// --- Rows that turn a setting on and off

struct Switch {
    MenuId id;
    // A reference to the setting itself, so one entry serves both for flipping it and for its
    // check mark. The table can be constexpr because both configurations are static objects.
    bool& setting;
    // Given for each row, as it does not follow from where the setting lives: no_wait is in
    // host_config but raises kMachineConfigChanged.
    ConfigChangeFlags change;
};

constexpr Switch kSwitches[] = {
    {kDisplaySync, machine_config.display_sync, kMachineConfigChanged},
    {kRealPalettes, machine_config.real_palette, kMachineConfigChanged},
    {kNoWait, host_config.no_wait, kMachineConfigChanged},
    {kPrinterSound, host_config.printer_sound, kHostConfigChanged},
    {kSeekSound, machine_config.seek_sound, kMachineConfigChanged},
    {kJoyReverse, machine_config.joystick_button_mode, kMachineConfigChanged},
    {kJoyRapid, machine_config.joystick_rapid, kMachineConfigChanged},
    {kMouseRapid, machine_config.mouse_rapid, kMachineConfigChanged},
};

struct LockingKey {
    MenuId id;
    u8 bit;  // of MachineConfig::mechanical_keys
    // The key that is released whenever its locking is switched.
    u8 key;
};

constexpr LockingKey kLockingKeys[] = {
    {kLockingShift, kMechanicalShift, kKeyShift},
    {kLockingCtrl, kMechanicalCtrl, kKeyCtrl},
    {kLockingGrph, kMechanicalGrph, kKeyGrph},
};

// --- Sets of rows of which one is chosen

struct Choice {
    // The row with id first + n stands for values[n], so the ids must be consecutive and the
    // values in the order of the rows.
    MenuId first;
    std::span<const u8> values;  // one for each row
    // The lambda must return exactly u8 to convert to this pointer. The beep volume's spells out
    // its type because the & would make it an int.
    u8 (*current)();
    void (*choose)(u8 value);
    ConfigChangeFlags change;
};

// Each list becomes a static array of its own, so the span in a Choice stays valid. The cast lets
// enumerators and plain numbers share one form.
template <auto... Values>
constexpr std::array<u8, sizeof...(Values)> kValues{static_cast<u8>(Values)...};

using enum SoundBoardType;
using enum InputMode;

constexpr u8 kBeepVolumeMask = 0x03;

void choose_dpad_binding(u8 binding) {
    hostkey_bind_dpad(binding);
    host_config.dpad_binding = binding;
}

void choose_button_binding(u8 binding) {
    hostkey_bind_buttons(binding);
    host_config.button_binding = binding;
}

// Keys that the stick holds down under the old mode are let go, so that none stays pressed when
// the mapping changes.
void choose_input_mode(u8 mode) {
    machine_config.input_mode = static_cast<InputMode>(mode);
    keys_release_stick_keys();
}

// The configuration keeps the volume for the check mark, and the beeper is told separately, so the
// change is heard without a reset.
void choose_beep_volume(u8 volume) {
    machine_config.beep_volume = volume;
    buzz_set_volume(volume);
}

constexpr Choice kChoices[] = {
    {kFrameSkip, kValues<0, 1, 2, 3, 4>, [] { return host_config.skip_frames; },
     [](u8 frames) { host_config.skip_frames = frames; }, kMachineConfigChanged},
    {kDpadBinding, kValues<0, 1, 2>, [] { return host_config.dpad_binding; }, choose_dpad_binding,
     kHostConfigChanged},
    {kButtonBinding, kValues<0, 1, 2>, [] { return host_config.button_binding; }, choose_button_binding,
     kHostConfigChanged},
    {kInputMode, kValues<Keyboard, JoyKey1, JoyKey2, MouseKey>,
     [] { return static_cast<u8>(machine_config.input_mode); }, choose_input_mode, kMachineConfigChanged},
    {kBeepVolume, kValues<0, 1, 2, 3>, []() -> u8 { return machine_config.beep_volume & kBeepVolumeMask; },
     choose_beep_volume, kMachineConfigChanged},
    // These two act at the next reset.
    {kSoundBoard,
     kValues<None, Board14, Board26, Board86, Board26And86, Board86Adpcm, Board118, Speak, Spark, Amd98>,
     [] { return machine_config.sound_board; }, [](u8 board) { machine_config.sound_board = board; },
     kMachineConfigChanged},
    {kMemory, kValues<0, 1, 3, 7>, [] { return machine_config.ext_mb; },
     [](u8 megabytes) { machine_config.ext_mb = megabytes; }, kMachineConfigChanged},
};

// Looks through all four tables. The ids in the menu tree do not overlap, so a row acts in one
// table at most, and an id found in none does nothing.
void appmenu_on_command(MenuId id) {
    for (const Action& action : kActions) {
        if (action.id == id) {
            // No change flag is raised here for an action.
            action.perform();
        }
    }
    for (const Switch& row : kSwitches) {
        if (row.id == id) {
            row.setting = !row.setting;
            config_changes |= row.change;
        }
    }
    for (const LockingKey& row : kLockingKeys) {
        if (row.id == id) {
            machine_config.mechanical_keys ^= row.bit;
            // Done when locking is switched on as well as off. Otherwise a key that was locked
            // down could stay down with nothing left to release it.
            keys_force_release(row.key);
            config_changes |= kMachineConfigChanged;
        }
    }
    for (const Choice& choice : kChoices) {
        // Id 73 is 2 past kMemory, 71, and picks values[2], which is 3 megabytes. Id 75 is 4 past
        // it, outside the four values, and does not match.
        if (id >= choice.first && id - choice.first < std::ssize(choice.values)) {
            choice.choose(choice.values[id - choice.first]);
            // Raised even if the row chosen was already the current one.
            config_changes |= choice.change;
        }
    }
}

// Works out every mark from the present settings, so changes made outside the menu show as well.
void set_check_marks() {
    const auto check = [](MenuId id, bool checked) {
        menu_item_state(MenuItemCode::SetChecked, id, checked);
    };
    for (const Switch& row : kSwitches) {
        check(row.id, row.setting);
    }
    for (const LockingKey& row : kLockingKeys) {
        check(row.id, (machine_config.mechanical_keys & row.bit) != 0);
    }
    for (const Choice& choice : kChoices) {
        // The id moves along with the values. If the current value is not in the list, no row of
        // the set is checked.
        for (MenuId id = choice.first; const u8 value : choice.values) {
            check(id++, value == choice.current());
        }
    }
}

}  // namespace

// The toolkit is started first, and the icon is registered before the menu refers to it by its id.
void appmenu_create() {
    ui_init();
    img_register(ImageId::Application, &img_application_icon());
    menu_create(kBar, appmenu_on_command, ImageId::Application, kProductName);
    menu_set_flags(kMenuBarAtBottom);
}

void appmenu_destroy() {
    // An open dialog is closed first, while the toolkit is still running.
    ui_close_overlay();
    ui_term();
    menu_free();
}

void appmenu_open(Point point) {
    // Choosing a row updates no mark by itself, so this must run before each opening.
    set_check_marks();
    menu_open(point);
}

}  // namespace mge
