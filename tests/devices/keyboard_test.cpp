// The keyboard and its 8251 at ports 41h and 43h: codes at the cable's rate into a queue of its own, host
// keys made into the machine's, commands and resets, the stick keys, and key definitions.

#include "devices/keyboard.h"

#include <functional>

#include "device_test.h"
#include "devices/key_state.h"
#include "support/virtual_keys.h"

namespace mge::test {
namespace {

constexpr u8 kA = 0x1D;
constexpr u8 kF1 = 0x62;
constexpr u8 kCursorUp = 0x3A;
constexpr u8 kCursorRight = 0x3C;

class Keyboard : public PoweredDeviceTest {
protected:
    static constexpr s32 kBytePeriod = 5120;

    // All that the keyboard has to send.
    static Bytes receive() {
        Bytes bytes;
        for (pass_clocks(kBytePeriod); in(0x43) & 0x02; pass_clocks(kBytePeriod)) {
            bytes.push_back(in(0x41));
        }
        return bytes;
    }

    static Bytes host_keys(const Bytes& codes) {
        std::ranges::for_each(codes, keys_host_key);
        return receive();
    }

    static void host_keys_held(const Bytes& codes) { std::ranges::for_each(codes, keys_host_key); }

    static Bytes command(u8 byte) {
        out(0x43, 0x17);
        out(0x41, byte);
        return receive();
    }

    static Bytes reset_keyboard() {
        out(0x43, {0x3A, 0x32, 0x16});
        return receive();
    }

    void define(std::string_view text) {
        rig.dir.put("key.txt", text);
        keys_init();
    }
};

TEST_F(Keyboard, BytesComeAtTheCablesRateAndWaitToBeRead) {
    keys_host_key(1);
    keys_host_key(2);
    EXPECT_TRUE(request_comes_after(kIrqKeyboard, kBytePeriod));
    EXPECT_TRUE(request_comes_after(kIrqKeyboard, kBytePeriod)) << "a reminder";
    EXPECT_EQ(in(0x43), 0x87);
    EXPECT_EQ(in(0x41), 1);
    EXPECT_EQ(in(0x4F), 0x85);
    pass_clocks(kBytePeriod);
    EXPECT_EQ(in(0x41), 2);
    EXPECT_FALSE(take_request(kIrqKeyboard)) << "reading withdraws it";
}

TEST_F(Keyboard, AFullQueueDropsTheNewestCodeAndSaysSo) {
    Bytes first;
    for (u8 code = 0; code < 129; ++code) {
        kbd_push_key(code);
        first.push_back(code);
    }
    first.pop_back();
    EXPECT_EQ(receive(), first);
    EXPECT_EQ(in(0x43), 0x95);
    out(0x43, 0x10);
    EXPECT_EQ(in(0x43), 0x85);
}

TEST_F(Keyboard, HostKeysRepeatLockOrAreIgnored) {
    const struct {
        const char* what;
        u8 mechanical_keys;
        Bytes host;
        Bytes sent;
    } cases[] = {
        {"a repeat", 0, {kA, kA, 0x9D, 0x9D}, {kA, 0x9D, kA, 0x9D}},
        {"function keys do not repeat",
         0,
         {kF1, kF1, 0x6B, 0x6B, 0x52, 0x52, 0x56, 0x56, 0xE2},
         {kF1, 0x6B, 0x52, 0x56, 0xE2}},
        {"the two SHIFT keys are one", 0, {0x7D, 0x70, 0xF0, 0x7D, 0xFD}, {0x70, 0xF0, 0x70, 0xF0}},
        {"CAPS and KANA lock", 0, {0x71, 0xF1, 0x72, 0xF2, 0x71, 0xF1}, {0x71, 0x72, 0xF1}},
        {"their momentary forms", 0, {0x79, 0xF9, 0x7A, 0xFA}, {0x71, 0xF1, 0x72, 0xF2}},
        {"a mechanical CTRL", kMechanicalCtrl, {0x74, 0xF4, 0x73, 0xF3, 0x74}, {0x74, 0x73, 0xF3, 0xF4}},
        {"no such keys", 0, {0x75, 0x76, 0x78, 0x7F}, {}},
    };
    for (const auto& c : cases) {
        keys_init();
        machine_config.mechanical_keys = c.mechanical_keys;
        EXPECT_EQ(host_keys(c.host), c.sent) << c.what;
    }
}

// While the guest reads nothing (a program with the keyboard masked, or the machine standing still for the
// file selector) a held key's repeats fill the queue. Keys pressed then, by the host, the user keys or the
// on-screen keyboard, must not take the room that the releases need: whatever reaches the guest goes up
// again.
TEST_F(Keyboard, KeysPressedIntoAFullQueueLeaveNothingDownForTheGuest) {
    constexpr u8 kB = 0x2D;
    const struct {
        const char* what;
        std::function<void()> press;
        std::function<void()> release;
    } cases[] = {
        {"a key and a SHIFT",
         [] {
             host_keys_held({0x70, kB});
         },
         [] {
             host_keys_held({kB | 0x80, 0xF0});
         }},
        {"a key struck again and again",
         [] {
             host_keys_held({kB, kB | 0x80, kB, kB | 0x80, kB});
         },
         [] { keys_host_key(kB | 0x80); }},
        {"the on-screen keyboard", [] { keys_press(std::array{kB}, kKeyOwnerScreenKeyboard); },
         [] { keys_release(std::array{kB}, kKeyOwnerScreenKeyboard); }},
        {"a keypad key's own SHIFT",
         [] {
             keys_hold_shift(true);
             keys_host_key(0x46);
         },
         [] {
             keys_hold_shift(false);
             keys_host_key(0xC6);
         }},
    };
    // A's first code leaves the queue for the port, or does not: the repeats' pairs then fill it to its last
    // slot, or to the one before it.
    for (const bool first_sent : {false, true}) {
        for (const auto& c : cases) {
            restart();
            keys_init();
            keys_host_key(kA);
            if (first_sent) {
                pass_clocks(kBytePeriod);
            }
            for (int repeat = 0; repeat < 100; ++repeat) {
                keys_host_key(kA);
            }
            for (int press = 0; press < 2; ++press) {
                c.press();
            }
            c.release();
            keys_host_key(kA | 0x80);
            std::array<bool, 128> down{};
            for (const u8 code : receive()) {
                down[code & 0x7F] = (code & 0x80) == 0;
            }
            EXPECT_EQ(std::ranges::count(down, true), 0) << c.what << (first_sent ? ", one code sent" : "");
        }
    }
}

// A definition's repeats strike its keys as the definition has them. Where its modifier is not down at a
// repeat (its press was lost to a full queue, or the user's own key of it let it go), the repeat presses it
// again, so that F1 = CTRL C never reaches the guest as a bare C; a modifier that locks stays as it is.
TEST_F(Keyboard, ARepeatedDefinitionHoldsItsModifierAgain) {
    constexpr u8 kCtrl = 0x74;
    constexpr u8 kC = 0x2B;
    const struct {
        const char* what;
        u8 mechanical_keys;
        std::function<void()> before;
        Bytes sent;  // from the repeat to the release
    } cases[] = {
        {"a press lost to a full queue",
         0,
         [] {
             keys_host_key(kA);
             for (int repeat = 0; repeat < 100; ++repeat) {
                 keys_host_key_repeat(kA);
             }
             keys_host_key(kF1);
             keys_host_key(kA | 0x80);
             receive();
         },
         {kCtrl, kC, kCtrl | 0x80, kC | 0x80}},
        {"the user's CTRL let go",
         0,
         [] {
             host_keys({kF1, kCtrl, kCtrl | 0x80});
         },
         {kCtrl, kC | 0x80, kC, kCtrl | 0x80, kC | 0x80}},
        {"a CTRL that locks, struck off",
         kMechanicalCtrl,
         [] {
             host_keys({kF1, kCtrl});
         },
         {kC | 0x80, kC, kC | 0x80}},
    };
    for (const auto& c : cases) {
        restart();
        define("F1 = CTRL C\n");
        machine_config.mechanical_keys = c.mechanical_keys;
        c.before();
        keys_host_key_repeat(kF1);
        keys_host_key(kF1 | 0x80);
        EXPECT_EQ(receive(), c.sent) << c.what;
    }
    machine_config.mechanical_keys = 0;
}

TEST_F(Keyboard, OnlyTheLastToPressAKeyReleasesIt) {
    keys_host_key(kA);
    keys_press(std::array{kA}, kKeyOwnerScreenKeyboard);
    EXPECT_EQ(host_keys({0x9D}), (Bytes{kA, 0x9D, kA}));
    keys_release(std::array{kA}, kKeyOwnerScreenKeyboard);
    EXPECT_EQ(receive(), Bytes{0x9D});
}

TEST_F(Keyboard, AForcedReleaseLiftsThatKeyAndNoOther) {
    define("userkey1 = CTRL C");
    host_keys({0x01, 0x10, kA, kKeyCaps, kHostKeyUser1});
    for (const u8 code : {kKeyCaps, kHostKeyMomentaryCaps, kHostKeyUser1, kA, kA}) {
        keys_force_release(code);
    }
    EXPECT_EQ(receive(), (Bytes{0xF4, 0xAB, 0x9D}));
}

TEST_F(Keyboard, AnswersCommandsBeforeItSendsKeys) {
    out(0x41, 0x9F);
    EXPECT_EQ(receive(), Bytes{}) << "the transmitter is off";

    keys_host_key(kKeyCaps);
    EXPECT_EQ(command(0x9F), (Bytes{0xFA, 0xA0, 0x80, kKeyCaps}));
    out(0x41, 0x9F);
    EXPECT_EQ(command(0x95), Bytes{0xFC}) << "a new answer supersedes the last";

    const struct {
        u8 command;
        u8 parameter;
        Bytes answer;
    } cases[] = {
        {0x9C, 0x9F, {0xFA}}, {0x9D, 0x60, {0xFA, 0x74}}, {0x9D, 0x78, {0xFA}},
        {0x9D, 0x12, {}},     {0x9D, 0x60, {0xFA, 0x78}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(command(c.command), Bytes{0xFA});
        EXPECT_EQ(command(c.parameter), c.answer);
    }
    EXPECT_EQ(host_keys({kKeyKana}), Bytes{0xF2}) << "the host undoes the guest's lock";
}

TEST_F(Keyboard, AResetSendsTheHeldKeysAndTheRestoredLocks) {
    for (const u8 code : {0x70, 0x2F, 0xAF, 0x1D}) {
        keys_host_key(code);
    }
    saved_key_state.kana_owner = kKeyOwnerGuest;  // as a loaded state leaves it
    EXPECT_EQ(reset_keyboard(), (Bytes{kA, 0x70, kKeyKana}));
}

// A masked handler must not find the byte from before the reset waiting.
TEST_F(Keyboard, AResetWithdrawsTheRequestOfAByteNotRead) {
    keys_host_key(kA);
    keys_host_key(kA | 0x80);
    pass_clocks(kBytePeriod);
    ASSERT_EQ(in(0x43) & 0x02, 0x02);
    out(0x43, {0x3A, 0x32, 0x16});
    EXPECT_FALSE(take_request(kIrqKeyboard));
    EXPECT_EQ(receive(), Bytes{});
}

// Programs that take the keyboard over reset its 8251 with three harmless bytes and an internal reset; the
// byte after that is a mode word, whose bit 3 (a data length bit) is not the break that resets the keyboard.
TEST_F(Keyboard, TheModeWordAfterAnInternalResetIsNotACommand) {
    const struct {
        const char* what;
        Bytes writes;
        Bytes sent;
    } cases[] = {
        {"mode, then a command", {0x00, 0x00, 0x00, 0x40, 0x5E, 0x16}, {0x2F}},
        {"from the mode state: a synchronous mode and its two characters",
         {0x40, 0x00, 0x00, 0x00, 0x40, 0x4E, 0x16},
         {0x2F}},
        {"one synchronous character", {0x40, 0x80, 0x00, 0x40, 0x5E, 0x16}, {0x2F}},
        {"then a real pulse on the reset line", {0x00, 0x00, 0x00, 0x40, 0x5E, 0x3A, 0x32, 0x16}, {kA, 0x2F}},
    };
    for (const auto& c : cases) {
        restart();
        EXPECT_EQ(host_keys({kA}), Bytes{kA});
        keys_host_key(0x2F);
        for (const u8 byte : c.writes) {
            out(0x43, byte);
        }
        EXPECT_EQ(receive(), c.sent) << c.what;
        out(0x43, 0x17);
        EXPECT_EQ(command(0x9F), (Bytes{0xFA, 0xA0, 0x80})) << c.what << ": commands are taken again";
    }
}

TEST_F(Keyboard, StickKeysSendNoCodesButCapsAndKanaStillDo) {
    EXPECT_EQ(host_keys({kCursorRight}), Bytes{kCursorRight});
    for (const InputMode mode : {InputMode::JoyKey1, InputMode::JoyKey2, InputMode::MouseKey}) {
        machine_config.input_mode = mode;
        keys_release_stick_keys();
        EXPECT_EQ(receive(), mode == InputMode::JoyKey1 ? Bytes{0xBC} : Bytes{});
        EXPECT_EQ(keys_read_joystick(), 0xFF);
        EXPECT_EQ(host_keys({kCursorUp, 0x2A, 0x71, 0x72, 0x71, 0x72}), (Bytes{0x71, 0x72, 0xF1, 0xF2}));
        EXPECT_EQ(keys_read_joystick(), 0xDE);
        keys_release_stick_keys();
        host_keys({0x29, 0x4B});  // Z and the ten-key's 2: the first button and down
        EXPECT_EQ(keys_read_joystick(), 0xED);
    }
}

TEST_F(Keyboard, DefinitionsAreReadInBothPrograms) {
    const struct {
        const char* text;
        u8 host_key;
        Bytes sent;
    } cases[] = {
        {"  f1 is = ctrl nonsense  C", kF1, {0x74, 0x2B}},
        {"HOME=[7] [8] [9] [4]", 0x3E, {0x42, 0x43, 0x44}},
        {"[=]\t[=] \\", 0x4D, {0x4D, 0x0D}},
        {"A = B\r\nA = userkey1", kA, {}},
        {"A B\nNOKEY = B\n= B", kA, {kA}},
        {"userkey2 = ESC 1 2 3 4 5 6 7 8 9 0 - ^ \\ BS TAB Q",
         kHostKeyUser2,
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}},
        {"userkey1 = END HMCR ENTER [EQU] ALT", kHostKeyUser1, {0x3F, 0x3E, 0x1C, 0x4D, 0x73}},
    };
    for (const auto& c : cases) {
        define(c.text);
        EXPECT_EQ(host_keys({c.host_key}), c.sent) << c.text;
    }
}

TEST(KeyboardGuest, ReceivesHostKeysAndAChord) {
    Rig rig;
    rig.dir.put("key.txt", "F1 = CTRL C\n");
    rig.power_on();
    rig.start_guest("keyboard_bytes");
    for (const u8 key : {u8{'A'}, kVirtualF1}) {
        rig.key_down(key);
        rig.key_up(key);
    }
    rig.run_frames(2);
    EXPECT_EQ(rig.results(2, rig.result16(0)), (Bytes{0x1D, 0x9D, 0x74, 0x2B, 0xF4, 0xAB}));
}

}  // namespace
}  // namespace mge::test
