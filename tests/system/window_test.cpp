// The real executables and their window.

#include <gmock/gmock.h>

#include <csignal>

#include "support/disk_images.h"
#include "support/program.h"

namespace mge::test {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

// The tests take font.tmp in the program's folder as the sign of a successful start. Delete it
// before waiting for another start, or the old file answers at once.
bool has_started(const Program& program) {
    return eventually([&] { return fs::exists(program.dir / "font.tmp"); });
}

TEST(Window, BothProgramsShowTheRequestForADisk) {
    const Picture expected = disk_request_picture();
    // A blank expected picture would match a window that shows nothing, so more than 1000 pixels
    // of FFFFh must stand in its top 400 lines first.
    ASSERT_GT(std::count(expected.pixels.begin(), expected.pixels.begin() + 640 * 400, 0xFFFF), 1000);

    for (const Deliverable& which : kBothPrograms) {
        const XServer x;
        Program program(which);
        Process& process = program.start(x.environment());
        EXPECT_TRUE(eventually([&] { return x.screenshot() == expected; })) << which.name << program.output();
        process.signal(which.shift_jis ? SIGINT : SIGTERM);
        EXPECT_EQ(process.wait(), 0) << program.output();
    }
}

TEST(Window, RealKeysAndTapsReachTheGuest) {
    const XServer x;
    Program program;
    const fs::path image = program.dir / "keys.thd";
    write_file(image, make_thd(kSmallHardDisk, guest_program("boot_key_log")));
    program.configure("ITF_WORK=false\nHDD1FILE=" + image.string());

    Bytes log{0};  // the count, then the bytes
    // Reads as many bytes as are expected so far from the ninth sector of the first track, behind
    // the THD header. A surplus byte lies past that length but still shows, because the count in
    // front then differs from log[0].
    const auto logged = [&] {
        return slice(read_file(image), kThdHeaderSize + kSmallHardDisk.offset(0, 0, 8), log.size());
    };
    program.start(x.environment());
    ASSERT_TRUE(eventually([&] { return logged() == log; })) << program.output();

    // X's key 83 is the keypad's 4, and 62 the right Shift. A held key repeats within a second.
    const std::pair<std::vector<std::string>, Bytes> steps[] = {
        {{"mousemove", "391", "422", "click", "1"}, {0x01, 0x81}},
        {{"key", "a"}, {0x1D, 0x9D}},
        {{"key", "Left"}, {0x3B, 0xBB}},
        {{"key", "83"}, {0x70, 0x46, 0xF0, 0xC6}},
        {{"key", "Num_Lock", "keydown", "83", "key", "Num_Lock", "keyup", "83"}, {0x46, 0xC6}},
        {{"keydown", "Shift_L", "key", "62", "key", "z", "keyup", "Shift_L"}, {0x70, 0x29, 0xA9, 0xF0}},
        {{"keydown", "Caps_Lock", "sleep", "1", "keyup", "Caps_Lock", "key", "Escape"}, {0x71, 0x00, 0x80}},
    };
    // A release is the press code plus 80h: 1Dh, then 9Dh. Before Num Lock is pressed the keypad's
    // 4 comes wrapped in Shift, 70h and F0h; afterwards it comes bare, and its release stays C6h
    // although Num Lock changes while it is held. The right Shift adds nothing while the left is
    // down, and a held Caps Lock gives one 71h with neither repeat nor release.
    for (const auto& [command, bytes] : steps) {
        x.xdotool(command);
        log.insert(log.end(), bytes.begin(), bytes.end());
        log[0] += bytes.size();
        eventually([&] { return logged() == log; });
        ASSERT_EQ(logged(), log) << testing::PrintToString(command);
    }
}

// On a desktop with room to spare the window opens at the largest whole multiple of 640x480 that fits
// beside its frame, and a window made larger still shows whole dots, centred.
TEST(Window, OpensAsLargeAsTheDesktopHasRoomForAndKeepsEveryDotSquare) {
    const Picture expected = disk_request_picture();
    // Height decides the scale in both cases: 1080 / 480 is 2.25, giving 2, and 768 / 480 is 1.6,
    // giving 1, although 1366 is wide enough for two.
    const struct {
        int width;
        int height;
        int scale;
    } cases[] = {{1920, 1080, 2}, {1366, 768, 1}};
    // The pointer starts in the middle of the screen, and Xvfb draws it into the picture. The window
    // appears before it has its place and size.
    const auto shown_at = [&](const XServer& x, int scale, std::optional<Rect>& window) {
        // Place and picture are read afresh at each try, and the last place read stays in window
        // for the caller's size checks.
        return eventually([&] {
            window = x.program_window();
            return window && x.screenshot(window->top_left(), scale) == expected;
        });
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + 'x' + std::to_string(c.height));
        const XServer x(c.width, c.height);
        x.xdotool({"mousemove", "0", "0"});
        Program program;
        program.start(x.environment());
        std::optional<Rect> window;
        ASSERT_TRUE(shown_at(x, c.scale, window)) << program.output();
        EXPECT_EQ(window->width(), 640 * c.scale);
        EXPECT_EQ(window->height(), 480 * c.scale);
    }

    const XServer x(1920, 1080);
    x.xdotool({"mousemove", "0", "0"});
    Program program;
    program.start(x.environment());
    std::optional<Rect> window;
    ASSERT_TRUE(shown_at(x, 2, window));
    x.xdotool({"search", "--name", "Marigold Engine", "windowsize", "1500", "1000"});
    ASSERT_TRUE(eventually([&] { return (window = x.program_window()) && window->width() == 1500; }));
    // At 1500x1000 the scale stays 2, since 1000 / 480 is 2.08. The picture takes 1280x960, and
    // half of the 220 and 40 pixels left over gives the offset of 110 and 20.
    EXPECT_TRUE(eventually([&] { return x.screenshot(window->top_left() + Point{110, 20}, 2) == expected; }));
}

TEST(Window, ATapInALargerWindowPlaysTheKeyUnderItAndTheBorderNone) {
    const XServer x(1920, 1080);
    Program program;
    const fs::path image = program.dir / "keys.thd";
    write_file(image, make_thd(kSmallHardDisk, guest_program("boot_key_log")));
    program.configure("ITF_WORK=false\nHDD1FILE=" + image.string());
    const auto logged = [&] {
        return slice(read_file(image), kThdHeaderSize + kSmallHardDisk.offset(0, 0, 8), 5);
    };
    program.start(x.environment());
    std::optional<Rect> window;
    ASSERT_TRUE(eventually([&] { return (window = x.program_window()) && window->width() == 1280; }))
        << program.output();
    ASSERT_TRUE(eventually([&] { return logged()[0] == 0; })) << program.output();
    x.xdotool({"search", "--name", "Marigold Engine", "windowsize", "1500", "1000"});
    ASSERT_TRUE(eventually([&] { return (window = x.program_window()) && window->width() == 1500; }));

    // The picture stands 110 pixels from the left, two to a dot: the keys 1 and 2 at dots (391, 422) and
    // (403, 422), and the border beside the keyboard.
    const Point picture = window->top_left() + Point{110, 20};
    // The added 1 hits the lower right pixel of the dot's 2x2 block, while the tap on key 2 hits
    // the upper left of its own; either must find the key.
    x.tap(picture.x + 391 * 2 + 1, picture.y + 422 * 2 + 1);
    // 50 lies within the 110 pixels of border. A code from this tap would stand between those of
    // the two keys and raise the count above 4.
    x.tap(window->left + 50, picture.y + 422 * 2);
    x.tap(picture.x + 403 * 2, picture.y + 422 * 2);
    EXPECT_TRUE(eventually([&] { return logged() == Bytes{4, 0x01, 0x81, 0x02, 0x82}; }));
    EXPECT_EQ(logged(), (Bytes{4, 0x01, 0x81, 0x02, 0x82}));
}

TEST(Window, ASecondStartLeavesTheFirstAloneAndACrashFreesTheClaim) {
    Program program;
    Process& first = program.start();
    ASSERT_TRUE(has_started(program));
    // With the file gone, its return would show that the second start got as far as the first.
    fs::remove(program.dir / "font.tmp");

    EXPECT_EQ(program.start_another().wait(), 0);
    EXPECT_FALSE(fs::exists(program.dir / "font.tmp"));
    EXPECT_TRUE(first.running());

    // SIGKILL cannot be caught, so the program has no chance to give up its claim itself. The wait
    // makes sure it has ended before the next start.
    first.signal(SIGKILL);
    first.wait();
    program.start();
    EXPECT_TRUE(has_started(program));
}

TEST(Window, AStartThatCannotWorkSaysWhy) {
    const std::pair<const char*, const char*> cases[] = {
        {"SDL_VIDEODRIVER", "cannot open a window"},
        {"MARIGOLD_SCREEN=320x240", "Required 640x480..."},
    };
    for (const auto& [setting, reason] : cases) {
        Program program;
        // The exit status is 0 even when the start fails, so only the output tells the reason.
        EXPECT_EQ(program.start({setting}).wait(), 0);
        EXPECT_THAT(program.output(), HasSubstr(reason));
    }
}

TEST(Window, AProgramPathThatCannotBeHeldIsRefused) {
    const Program program(kShiftJisProgram);
    // The first folder name is valid by itself but makes the whole path longer than 250 bytes; the
    // second is a Hangul syllable, which Shift-JIS cannot express.
    for (const std::string& folder : {std::string(250, 'd'), std::string("한")}) {
        const fs::path moved = program.dir / folder / kShiftJisProgram.name;
        fs::create_directory(moved.parent_path());
        fs::copy_file(program.dir / kShiftJisProgram.name, moved);
        const fs::path output = moved.parent_path() / "output";
        Process process(program_command(moved),
                        {"DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR=" + program.dir.path().string()},
                        output);
        EXPECT_EQ(process.wait(), 0);
        EXPECT_THAT(read_text(output), HasSubstr("Please move the program"));
    }
}

}  // namespace
}  // namespace mge::test
