// The Configure dialog. "Resume" acts at exit, everything else at the next machine reset.

#include <algorithm>
#include <array>
#include <string>

#include "core/settings/settings.h"
#include "frontend/dialogs/dialogs.h"
#include "frontend/dialogs/form.h"

namespace mge {

namespace {

using namespace form;
using enum ItemType;

enum : ItemId {
    kIdBase2MHz = 9,
    kIdBase2_5MHz,
    kIdMultiple,
    kIdMultipleText,
    kIdClockText,
    kIdModelVm,
    kIdModelVx,
    kIdModelEpson,
    kIdRate11k,
    kIdRate22k,
    kIdRate44k,
    kIdBuffer,
    kIdBufferText,
    kIdResume,
};

constexpr DialogItemTemplate kItems[] = {
    {GroupBox, kNoId, "CPU", 8, 7, 202, 69},
    {StaticText, kNoId, "Base", 20, 24, 28, 13},
    {Radio, kIdBase2MHz, "1.9968MHz", 52, 24, 78, 13, kItemNewGroup},
    {Radio, kIdBase2_5MHz, "2.4576MHz", 130, 24, 78, 13},
    {StaticText, kNoId, "Multiple", 20, 45, 64, 13},
    {Slider, kIdMultiple, SliderRange{1, 16}, 84, 45, 80, 13, kKnobPlain},
    {StaticText, kIdMultipleText, {}, 172, 45, 32, 13},
    {StaticText, kIdClockText, {}, 124, 59, 80, 13, kTextRight},

    {GroupBox, kNoId, "Architecture", 8, 83, 288, 38},
    {Radio, kIdModelVm, "PC-9801VM", 20, 100, 98, 13, kItemNewGroup},
    {Radio, kIdModelVx, "PC-9801VX", 120, 100, 98, 13},
    {Radio, kIdModelEpson, "EPSON", 220, 100, 60, 13},

    {GroupBox, kNoId, "Sound", 8, 128, 288, 60},
    {StaticText, kNoId, "Rate", 20, 145, 48, 13},
    {Radio, kIdRate11k, "11KHz", 68, 145, 66, 13, kItemNewGroup},
    {Radio, kIdRate22k, "22KHz", 134, 145, 66, 13},
    {Radio, kIdRate44k, "44KHz", 200, 145, 66, 13},
    {StaticText, kNoId, "Buffer", 20, 165, 48, 13},
    {Slider, kIdBuffer, SliderRange{100, 1000}, 68, 165, 160, 13, kKnobPlain},
    {StaticText, kIdBufferText, {}, 228, 165, 48, 13, kTextRight},

    {CheckBox, kIdResume, "Resume", 8, 197, 288, 13},
    {Button, kIdOk, "OK", 218, 13, 77, 21},
    {Button, kIdCancel, kCancelText, 218, 38, 77, 21},
};

// Each in the order of its radio buttons.
constexpr std::array<u32, 2> kBaseClocks{kBaseClock2MHz, kBaseClock2_5MHz};
constexpr std::array<std::string_view, 3> kModels{"VM", "VX", "EPSON"};
constexpr std::array<u32, 3> kRates{11025, 22050, 44100};

// Beside kMachineConfigChanged, these say what changed, until the next reset.
constexpr ConfigChangeFlags kClockChanged = 0x04;
constexpr ConfigChangeFlags kRateChanged = 0x08;
constexpr ConfigChangeFlags kBufferChanged = 0x10;

// The index of the choice that a value from the configuration file comes closest to.
s32 nearest(std::span<const u32> choices, u32 value) {
    std::size_t index = 0;
    while (index + 1 < choices.size() && value >= (choices[index] + choices[index + 1]) / 2) {
        ++index;
    }
    return static_cast<s32>(index);
}

// As the machine reads the model: anything but VM and EPSON is a VX.
ItemId model_radio(std::string_view model) {
    for (const ItemId id : {kIdModelVm, kIdModelEpson}) {
        if (str_equal_nocase(model, kModels[id - kIdModelVm])) {
            return id;
        }
    }
    return kIdModelVx;
}

// A multiple above the slider's range (the configuration file allows up to kMaxMultiple) stays as it is
// until the slider is moved; 0 while the slider's value holds.
u32 multiple_beyond_slider = 0;

u32 chosen_multiple() {
    return multiple_beyond_slider != 0 ? multiple_beyond_slider : static_cast<u32>(value_of(kIdMultiple));
}

u32 chosen_base_clock() {
    return kBaseClocks[selected_radio(kIdBase2MHz, kIdBase2_5MHz)];
}

// With four decimals, and two places before the point.
std::string megahertz_text(u32 hertz) {
    std::string digits = std::to_string(hertz / 100);
    digits.insert(digits.size() - 4, ".");
    return (hertz < 10'000'000 ? " " : "") + digits + "MHz";
}

void update_texts() {
    const u32 multiple = chosen_multiple();
    set_text(kIdMultipleText, "x" + std::to_string(multiple));
    set_text(kIdClockText, megahertz_text(chosen_base_clock() * multiple));
    set_text(kIdBufferText, std::to_string(value_of(kIdBuffer)) + "ms");
}

void cfgdlg_init() {
    dlg_add_items(kItems);
    set_checked(kIdBase2MHz + nearest(kBaseClocks, machine_config.base_clock));
    set_value(kIdMultiple, static_cast<s32>(std::min(machine_config.multiple, kMaxMultiple)));
    const bool beyond = machine_config.multiple > static_cast<u32>(value_of(kIdMultiple));
    multiple_beyond_slider = beyond && machine_config.multiple <= kMaxMultiple ? machine_config.multiple : 0;
    set_checked(model_radio(machine_config.model));
    set_checked(kIdRate11k + nearest(kRates, machine_config.sample_rate));
    set_value(kIdBuffer, machine_config.latency_ms);
    set_checked(kIdResume, host_config.resume);
    update_texts();
}

void cfgdlg_apply() {
    ConfigChangeFlags changes = 0;
    const auto note = [&](bool changed, ConfigChangeFlags flags) { changes |= changed ? flags : 0; };

    note(store(machine_config.base_clock, chosen_base_clock()), kMachineConfigChanged | kClockChanged);
    note(store(machine_config.multiple, chosen_multiple()), kMachineConfigChanged | kClockChanged);
    note(store(machine_config.sample_rate, kRates[selected_radio(kIdRate11k, kIdRate44k)]),
         kMachineConfigChanged | kRateChanged);
    note(store(machine_config.latency_ms, value_of(kIdBuffer)), kMachineConfigChanged | kBufferChanged);
    note(store(host_config.resume, is_checked(kIdResume)), kHostConfigChanged);

    const std::string_view model = kModels[selected_radio(kIdModelVm, kIdModelEpson)];
    if (!str_equal_nocase(machine_config.model, model)) {
        machine_config.model.assign(model);
        changes |= kMachineConfigChanged;
    }

    machine_sound_reinit_pending |= (changes & (kRateChanged | kBufferChanged)) != 0;
    config_changes |= changes;
}

void cfgdlg_proc(const DialogEvent& event) {
    if (event.code == DialogCode::Initialise) {
        cfgdlg_init();
    } else if (event.is_command(kIdOk)) {
        cfgdlg_apply();
        ui_close_overlay();
    } else if (event.is_cancel()) {
        ui_close_overlay();
    } else if (event.code == DialogCode::Command) {
        if (event.is_command(kIdMultiple)) {
            multiple_beyond_slider = 0;
        }
        update_texts();
    }
}

}  // namespace

void cfgdlg_open() {
    dlg_create(303, 214, "Configure", cfgdlg_proc);
}

}  // namespace mge
