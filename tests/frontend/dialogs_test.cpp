// The About, Configure and Screen Option dialogs.

#include "core/iobus/iobus.h"
#include "frontend/ui_test.h"

namespace mge::test {
namespace {

using namespace form;
using testing::ElementsAre;

constexpr ItemId kBase2MHz = 9;
constexpr ItemId kMultiple = 11;
constexpr ItemId kMultipleText = 12;
constexpr ItemId kClockText = 13;
constexpr ItemId kModelVmRadio = 14;
constexpr ItemId kEpson = 16;
constexpr ItemId kRate44k = 19;
constexpr ItemId kBuffer = 20;
constexpr ItemId kBufferText = 21;
constexpr ItemId kResume = 22;

// Sends the command to port 0x07EF byte by byte, then reads the same port until it gives a zero,
// which ends the reply and is not part of it. The answer comes from the running machine, so it can
// differ from what the settings already say.
std::string ask_control_port(std::string_view command) {
    for (const char c : command) {
        ioport_write8(0x07EF, c);
    }
    std::string reply;
    while (const u8 c = ioport_read8(0x07EF)) {
        reply += static_cast<char>(c);
    }
    return reply;
}

class Configure : public UiTest {
protected:
    void open() { choose_menu(rig, {"Emulate", "Configure..."}); }

    // Leaves the dialog open with six settings changed, so that the caller chooses the way out and
    // can see whether anything was stored.
    void change_everything() {
        for (const ItemId id : {kBase2MHz, kEpson, kRate44k, kResume}) {
            tap_item(rig, id);
        }
        // A tap beside the thumb moves this slider by one step, here from 2 to 3.
        tap(on(kMultiple, 70, 6));
        tap(on(kBuffer, 0, 6));
    }
};

TEST_F(Configure, AMultipleOfEightActsAtTheResetAndIsSavedAtExitInBothPrograms) {
    when_modal([&] {
        open();
        EXPECT_EQ(text_of(kClockText), " 4.9152MHz");
        // Thirty dots carry the slider six steps, from 2 to 8, which is five dots a step. The
        // clock text follows at once: 2457600 Hz x 8 = 19.6608 MHz.
        drag(rig, on(kMultiple, 7, 6), on(kMultiple, 37, 6));
        EXPECT_EQ(text_of(kMultipleText), "x8");
        EXPECT_EQ(text_of(kClockText), "19.6608MHz");
        tap_item(rig, kIdOk);
        // OK has stored the new multiple, but the machine still runs at 4.9152 MHz, reported as
        // 5MHz, until the reset below.
        EXPECT_EQ(ask_control_port("clock"), "5MHz");

        choose_menu(rig, {"Emulate", "Reset"});
        EXPECT_EQ(ask_control_port("clock"), "20MHz");
        choose_menu(rig, {"Emulate", "Exit"});
    });
    rig.run_program();
    EXPECT_THAT(read_text(rig.dir / edition.config_file), testing::HasSubstr("\r\nclk_mult=8\r\n"));
}

// A setting of the front end's own is saved at exit though the machine's settings are unchanged.
TEST_F(Configure, TheResumeChoiceAloneIsSavedAtExit) {
    when_modal([&] {
        open();
        tap_item(rig, kResume);
        tap_item(rig, kIdOk);
        choose_menu(rig, {"Emulate", "Exit"});
    });
    rig.run_program();
    EXPECT_THAT(read_text(rig.dir / edition.config_file), testing::HasSubstr("\r\ne_resume=true\r\n"));
}

TEST_F(Configure, OnlyOkChangesAnything) {
    // kNoId is no item here: it stands for leaving with the F11 key.
    for (const ItemId way_out : {kIdCancel, kIdCloseBox, kNoId}) {
        open();
        change_everything();
        way_out == kNoId ? rig.key_down(kF11) : tap_item(rig, way_out);
        ASSERT_FALSE(ui_is_open());
    }
    open();
    tap_item(rig, kIdOk);
    // The flags are not cleared after the three ways out above, so the zero covers them as well as
    // this OK on an untouched dialog.
    EXPECT_EQ(config_changes, 0U);
    EXPECT_FALSE(machine_sound_reinit_pending);

    open();
    change_everything();
    EXPECT_EQ(text_of(kBufferText), "444ms");
    tap_item(rig, kIdOk);
    const MachineConfig& config = machine_config;
    EXPECT_EQ(std::tuple(config.base_clock, config.multiple, config.model.view(), config.sample_rate,
                         config.latency_ms, host_config.resume),
              std::tuple(kBaseClock2MHz, 3U, "EPSON", 44100, 444, true));
    EXPECT_EQ(config_changes, 0x1FU);
    EXPECT_TRUE(machine_sound_reinit_pending);
}

// Values that no control can show are replaced when OK is pressed: a rate of 16537 becomes 22050,
// a latency of 5 becomes 100, and the largest unsigned multiple becomes 16, the slider's top. The
// model "vm" is recognised in lower case and keeps its spelling.
TEST_F(Configure, OkBringsOddSettingsIntoRange) {
    MachineConfig& config = machine_config;
    config.base_clock = 2227199;
    config.multiple = 0xFFFFFFFF;
    config.sample_rate = 16537;
    config.latency_ms = 5;
    config.model.assign("vm");
    open();
    EXPECT_TRUE(is_checked(kModelVmRadio));
    tap_item(rig, kIdOk);
    EXPECT_EQ(std::tuple(config.base_clock, config.multiple, config.model.view(), config.sample_rate,
                         config.latency_ms),
              std::tuple(kBaseClock2MHz, 16U, "vm", 22050, 100));
}

// The slider reaches 16, the configuration file 32.
TEST_F(Configure, AMultipleBeyondTheSliderStaysUntilTheSliderMoves) {
    machine_config.multiple = 32;
    open();
    EXPECT_EQ(text_of(kMultipleText), "x32");
    EXPECT_EQ(text_of(kClockText), "78.6432MHz");
    tap_item(rig, kIdOk);
    EXPECT_EQ(machine_config.multiple, 32U);
    EXPECT_EQ(config_changes, 0U);

    open();
    // The slider counts from its own top, not from the 32 in the settings, so one step down gives
    // 15 and not 31.
    tap(on(kMultiple, 2, 6));
    EXPECT_EQ(text_of(kMultipleText), "x15");
    tap_item(rig, kIdOk);
    EXPECT_EQ(machine_config.multiple, 15U);
}

class ScreenOption : public UiTest {
protected:
    static constexpr ItemId kTabs = 9;
    static constexpr ItemId kLcd = 10;
    static constexpr ItemId kReverse = 11;

    void open() { choose_menu(rig, {"Screen", "Screen option..."}); }
};

TEST_F(ScreenOption, ThePaletteChangesAtOnce) {
    rig.start_guest("busy_screen");
    rig.run_frames(3);
    ASSERT_EQ(rig.picture().at(0, 0), 0x07E0);
    open();
    tap_item(rig, kReverse);
    // The reverse box takes taps only once the LCD box is checked, hence the same tap again below.
    EXPECT_FALSE(is_checked(kReverse)) << "it is disabled";
    tap_item(rig, kLcd);
    tap_item(rig, kReverse);
    tap_item(rig, kIdOk);
    EXPECT_EQ(machine_config.lcd_mode, 3);
    const u16 grey = rig.picture().at(0, 0);
    // In a 16-bit 5-6-5 pixel, red is the top five bits and green the next six. Shifting by 6
    // drops green's lowest bit, so equal results mean equal red and green. The pure green 0x07E0
    // from before would give 0 and 31.
    EXPECT_EQ(grey >> 11, (grey & 0x07E0) >> 6);
}

TEST_F(ScreenOption, EachPageShowsAndStoresItsOwnSettings) {
    open();
    tap_item(rig, kIdOk);
    EXPECT_EQ(config_changes, 0U);

    // This is out of range on purpose: after OK the level is 3.
    machine_config.charger_level = 7;
    open();
    tap_item(rig, 16);  // on a hidden page
    EXPECT_FALSE(is_checked(16));
    tap_item(rig, 12);
    tap(on(13, 150, 5));

    tap(on(kTabs, 60, 8));
    tap_item(rig, 16);
    tap_item(rig, 21);

    tap(on(kTabs, 100, 8));
    // The drag ends left of the slider, which must stop at its lowest value instead of going below
    // it.
    drag(rig, on(22, 4, 5), on(22, -20, 5));
    tap(on(26, 120, 5));
    drag(rig, on(28, 64, 5), on(28, -20, 5));
    EXPECT_THAT((std::array{text_of(14), text_of(23), text_of(25), text_of(27), text_of(29)}),
                ElementsAre("79", "0", "6", "11", "-32"));
    // OK stores all the pages, including the first, which is hidden by now.
    tap_item(rig, kIdOk);

    const MachineConfig& config = machine_config;
    EXPECT_EQ(std::tuple(config.skip_line, config.skip_line_light, config.upd72020, config.charger_level,
                         config.color16, config.real_palette_timing),
              std::tuple(true, 79, true, 3, false, 0));
    // The three sliders' values 0, 6 and 11 stand at the even places. The number after each is 0
    // for a wait of 0 and 1 for the others.
    EXPECT_THAT(config.vram_waits, ElementsAre(0, 0, 6, 1, 11, 1));
    EXPECT_EQ(config_changes, kMachineConfigChanged);
}

using About = UiTest;

TEST_F(About, NamesTheProgram) {
    choose_menu(rig, {"Other", "About..."});
    EXPECT_EQ(text_of(10), "Marigold Engine ver.0.81a");
    tap_item(rig, kIdOk);
    EXPECT_FALSE(ui_is_open());
}

}  // namespace
}  // namespace mge::test
