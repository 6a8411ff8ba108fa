// Keys and taps, from the window procedure to the bytes that a guest's keyboard handler reads.

#include <gmock/gmock.h>

#include <algorithm>
#include <vector>

#include "core/settings/config.h"
#include "devices/key_state.h"
#include "frontend/host/host_keys.h"
#include "frontend/host/screen_keyboard.h"
#include "support/rig.h"
#include "support/virtual_keys.h"

namespace mge::test {
namespace {

using platform::kHandheldKeys;
using platform::MessageKind;

class HostInput : public testing::Test {
protected:
    void start(int width = 640, int height = 480) {
        platform::memory::set_screen(width, height);
        rig.power_on();
        rig.boot_to_disk_request();
        rig.start_guest("key_recorder");
        ASSERT_TRUE(rig.run_until_done());
        seen_ = 0;
    }

    // What has arrived since the last call.
    Bytes received() {
        rig.run_frames(4);
        const u8 before = std::exchange(seen_, rig.result8(0));
        return rig.results(1 + before, seen_ - before);
    }

    Bytes stroke(u8 virtual_key, bool extended = false) {
        rig.key_down(virtual_key, extended);
        rig.key_up(virtual_key, extended);
        return received();
    }

    Rig rig;

private:
    u8 seen_ = 0;
};

TEST_F(HostInput, VirtualKeysBecomePc98Keys) {
    start();
    EXPECT_EQ(stroke('A'), (Bytes{0x1D, 0x9D}));
    EXPECT_EQ(stroke(0x25, true), (Bytes{0x3B, 0xBB}));
    EXPECT_EQ(stroke(0x25), (Bytes{0x70, 0x46, 0xF0, 0xC6}));
    EXPECT_EQ(stroke(0x0C), (Bytes{0x70, 0x47, 0xF0, 0xC7}));
    for (const auto& [binding, bytes] : {std::pair<u8, Bytes>{0, {}}, {2, {0x60, 0xE0}}, {5, {}}}) {
        host_config.f12_binding = binding;
        EXPECT_EQ(stroke(0x7B), bytes);
    }
}

// The SHIFT that goes with a keypad key is held for that key alone, even where the user's SHIFT locks.
TEST_F(HostInput, AKeypadKeysShiftEndsWithIt) {
    start();
    machine_config.mechanical_keys = kMechanicalShift;
    EXPECT_EQ(stroke(0x25), (Bytes{0x70, 0x46, 0xF0, 0xC6}));
    EXPECT_EQ(stroke(0x10), Bytes{0x70}) << "the user's SHIFT locks";
    EXPECT_EQ(stroke(0x25), (Bytes{0x46, 0xC6})) << "and stays locked";
    EXPECT_EQ(stroke(0x10), Bytes{0xF0});
}

// The host repeats a held key; where the user's definition puts a modifier that locks on that key, the
// repeats strike its other keys again and leave the modifier as the press left it.
TEST_F(HostInput, AHeldKeyRepeatsWithoutFlippingTheModifierThatItsDefinitionLocks) {
    rig.dir.put("key.txt", "F1 = CTRL C\n");
    start();
    machine_config.mechanical_keys = kMechanicalCtrl;
    for (int press = 0; press < 3; ++press) {
        rig.key_down(kVirtualF1);
    }
    rig.key_up(kVirtualF1);
    EXPECT_EQ(received(), (Bytes{0x74, 0x2B, 0xAB, 0x2B, 0xAB, 0x2B, 0xAB})) << "CTRL stays locked";
    EXPECT_EQ(stroke(kVirtualF1), (Bytes{0xF4, 0x2B, 0xAB})) << "until F1 is struck again";
}

TEST_F(HostInput, BindingsChangeTheControlsAndLeaveNoKeyDown) {
    host_config.dpad_binding = 1;
    host_config.button_binding = 1;
    start();
    EXPECT_EQ(stroke(kHandheldKeys.up), (Bytes{0x70, 0x3A, 0xF0, 0xBA}));
    hostkey_bind_dpad(0);
    EXPECT_EQ(stroke(kHandheldKeys.up), (Bytes{0x70, 0x43, 0xF0, 0xC3}));

    rig.key_down(kHandheldKeys.a);
    hostkey_bind_buttons(2);
    EXPECT_EQ(received(), (Bytes{0x1C, 0x9C}));
    EXPECT_EQ(stroke(kHandheldKeys.a), (Bytes{0x29, 0xA9}));
}

// The release of a control that was rebound while it was held asks the new binding; whatever the old one
// pressed must go up with the binding: the codes of its definition, or its joystick button.
TEST_F(HostInput, ARebindingUnderAHeldButtonLeavesNothingOfItDown) {
    host_config.button_binding = 1;
    rig.dir.put("key.txt", "RET = CTRL M\n");
    start();
    rig.key_down(kHandheldKeys.a);
    EXPECT_EQ(received(), (Bytes{0x74, 0x2F}));
    hostkey_bind_buttons(0);
    rig.key_up(kHandheldKeys.a);
    EXPECT_EQ(received(), (Bytes{0xF4, 0xAF})) << "the definition";

    hostkey_bind_buttons(1);
    machine_config.input_mode = InputMode::JoyKey1;
    rig.key_down(kHandheldKeys.a);
    rig.run_frames(1);
    EXPECT_EQ(keys_read_joystick(), 0xEF);
    hostkey_bind_buttons(0);
    rig.key_up(kHandheldKeys.a);
    rig.run_frames(1);
    EXPECT_EQ(keys_read_joystick(), 0xFF) << "the stick button";
    EXPECT_EQ(received(), Bytes{});
}

TEST_F(HostInput, TheDpadTurnsWithTheScreen) {
    host_config.dpad_binding = 1;
    start(480, 640);
    EXPECT_EQ(stroke(kHandheldKeys.left), (Bytes{0x70, 0x3A, 0xF0, 0xBA})) << "up";
    EXPECT_EQ(stroke(kHandheldKeys.down), (Bytes{0x70, 0x3B, 0xF0, 0xBB})) << "left";
    EXPECT_EQ(stroke(kHandheldKeys.right), (Bytes{0x70, 0x3D, 0xF0, 0xBD})) << "down";
    EXPECT_EQ(stroke(kHandheldKeys.up), (Bytes{0x70, 0x3C, 0xF0, 0xBC})) << "right";
}

TEST_F(HostInput, TapsPlayTheKeyboardOnEveryScreen) {
    for (const auto& [width, height] : {std::pair{640, 480}, {480, 640}, {800, 480}, {600, 800}}) {
        start(width, height);
        rig.tap(391, 422);
        EXPECT_EQ(received(), (Bytes{0x01, 0x81}));
        rig.tap(390, 422);
        EXPECT_EQ(received(), (Bytes{0x00, 0x80})) << "the last dot of the key beside it";

        // A second press releases the first key, and so does lifting the stylus outside the area.
        rig.stylus(MessageKind::StylusDown, 391, 422);
        rig.stylus(MessageKind::StylusDown, 403, 422);
        rig.stylus(MessageKind::StylusUp, 650, 422);
        EXPECT_EQ(received(), (Bytes{0x01, 0x81, 0x02, 0x82}));
    }
}

TEST(ScreenKeyboard, KeysEndWhereTheirNeighboursBegin) {
    constexpr std::optional<u8> kNoKey;
    // From the left edge of the keys, 376 dots into the picture.
    const std::tuple<s32, s32, std::optional<u8>> cases[] = {
        {-1, 20, kNoKey},  {0, 1, kNoKey},   {11, 2, 0x60},     {12, 2, kNoKey}, {104, 13, 0x66},
        {105, 13, kNoKey}, {185, 2, 0x6B},   {186, 2, 0x52},    {263, 2, 0x56},  {50, 14, kNoKey},
        {14, 16, 0x00},    {170, 27, 0x0D},  {171, 27, 0x0E},   {164, 28, 0x1B}, {165, 28, 0x1C},
        {11, 40, 0x74},    {12, 40, 0xF1},   {167, 40, 0x28},   {168, 51, 0x1C}, {161, 52, 0x33},
        {162, 52, 0x70},   {23, 64, kNoKey}, {24, 64, 0xF2},    {143, 75, 0x34}, {162, 75, kNoKey},
        {197, 52, 0x3B},   {209, 40, 0x3A},  {210, 40, kNoKey}, {250, 64, 0x1C}, {262, 64, kNoKey},
    };
    for (const auto& [x, y, code] : cases) {
        EXPECT_EQ(skbd_key_at({376 + x, y}), code) << x << ',' << y;
    }
}

// Every function key is lettered alike: f6 to f9 in the small lettering of f1 to f5, five dots high.
TEST(ScreenKeyboard, FunctionKeysShareOneLettering) {
    skbd_init();
    const auto size = skbd_get_size();
    ASSERT_TRUE(size);
    std::vector<u16> pixels(static_cast<std::size_t>(size->x * size->y));
    const ScreenLock target{reinterpret_cast<u8*>(pixels.data()), 2, size->x * 2, size->x, size->y, 16};
    skbd_draw(target);

    constexpr u16 kLabelInk = 0xFFFF;  // the white lettering of the dark keys
    const auto inked_rows = [&](s32 left, s32 width) {
        int rows = 0;
        for (s32 y = 2; y < 14; ++y) {
            const auto* row = pixels.data() + y * size->x;
            rows += std::any_of(row + left, row + left + width, [](u16 dot) { return dot == kLabelInk; });
        }
        return rows;
    };
    // Number, x and width of f1 to f9 in the picture.
    const std::tuple<int, s32, s32> keys[] = {{1, 406, 15}, {2, 421, 15}, {3, 436, 15},
                                              {4, 451, 15}, {5, 466, 15}, {6, 484, 17},
                                              {7, 501, 17}, {8, 518, 17}, {9, 535, 17}};
    for (const auto& [number, left, width] : keys) {
        EXPECT_EQ(inked_rows(left, width), 5) << "f" << number;
    }
    skbd_free();
}

}  // namespace
}  // namespace mge::test
