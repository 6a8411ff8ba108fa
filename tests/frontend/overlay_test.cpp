// Menus and dialogs over a running guest.

#include <random>
#include <set>

#include "core/cpu/cpu.h"
#include "frontend/ui_test.h"
#include "platform/memory/audio.h"
#include "support/audio.h"

namespace mge::test {
namespace {

namespace memory = platform::memory;
using platform::MessageKind;

constexpr Rect kArea{0, 0, Picture::kWidth, Picture::kHeight};
constexpr ItemId kIdCaption = 0x7FFD;

class Overlay : public UiTest {
protected:
    // The screen is resized while the power is off, so the machine comes up on the new size. Two
    // frames then run before a test takes its first picture.
    void start_guest(Point screen = {640, 480}) {
        rig.power_off();
        memory::set_screen(screen.x, screen.y);
        rig.power_on();
        rig.start_guest("busy_screen");
        rig.run_frames(2);
    }

    // How many pixels show something else than the overlay's own or, around those, `behind`.
    int wrong_pixels(const Picture& behind) {
        const Picture shown = rig.picture();
        const UiSurface* overlay = ui_overlay();
        int wrong = 0;
        // A pixel inside the overlay's mask must show the overlay's own colour, and one outside it
        // must show `behind`. With no overlay at all, the whole screen must equal `behind`, which
        // is how leftovers of a closed one are found.
        for_each_point(kArea, [&](s32 x, s32 y) {
            const bool covered = overlay != nullptr && overlay->mask[overlay->index(x, y)] == kMaskUi;
            wrong += shown.at(x, y) != (covered ? overlay->rgb565(x, y) : behind.at(x, y)) ? 1 : 0;
        });
        return wrong;
    }

    // Needs an open overlay, since the pointer is used unchecked.
    static s64 covered_pixels() { return std::ranges::count(ui_overlay()->mask, kMaskUi); }
};

TEST_F(Overlay, TheGuestAnimatesAroundItAndNothingIsLeftBehindInBothPrograms) {
    const std::function<void()> steps[] = {
        [&] {
            choose_menu(rig, {"Device", "SoundBoard"});
        },
        [&] { rig.key_down(kF11); },
        [&] {
            choose_menu(rig, {"Screen", "Screen option..."});
        },
        [&] {
            const Rect before = item_place(kIdCaption);
            // This drag starts 25 pixels down and must move nothing. Only the next one counts:
            // from (200, 10) to (50, 310) is a shift of (-150, 300), the whole difference expected
            // from `before`.
            drag(rig, on(kIdCaption, 200, 25), on(kIdCaption, 100, 50));  // below the bar
            drag(rig, on(kIdCaption, 200, 10), on(kIdCaption, 50, 310));
            EXPECT_EQ(item_place(kIdCaption), rect_moved(before, {-150, 300}));
            // The window now hangs over the edge of the screen, and the mask must count only the
            // part that is still on it.
            const Rect visible = rect_intersection(item_place(kIdCaption), kArea);
            EXPECT_EQ(covered_pixels(), visible.width() * visible.height());
        },
        [&] { tap_item(rig, kIdCloseBox); },
    };
    start_guest();
    // Six pictures for five steps, taken with no overlay: one before the first step and one after
    // each three frames. A guest that stood still would match any of them, so each must differ
    // from the one before.
    std::vector<Picture> undisturbed{rig.picture()};
    while (undisturbed.size() <= std::size(steps)) {
        rig.run_frames(3);
        ASSERT_FALSE(rig.picture() == undisturbed.back());
        undisturbed.push_back(rig.picture());
    }

    for (const Point screen : {Point{640, 480}, Point{480, 640}}) {
        start_guest(screen);
        for (std::size_t step = 0; step < std::size(steps); ++step) {
            steps[step]();
            // Opening, moving or closing an overlay must cost the guest no time: right after the
            // step the guest's picture is still number `step`, and three frames later it is the
            // next. The pictures come from the 640x480 run and must hold for 480x640 too.
            EXPECT_EQ(wrong_pixels(undisturbed[step]), 0) << step;
            rig.run_frames(3);
            EXPECT_EQ(wrong_pixels(undisturbed[step + 1]), 0) << step;
        }
        EXPECT_FALSE(ui_is_open());
    }
}

TEST_F(Overlay, WhatChangedWhileTheWindowWasInactiveShowsOnItsReturn) {
    start_guest();
    const Picture behind = rig.picture();
    choose_menu(rig, {"Device"});
    rig.send({MessageKind::Deactivate});
    tap(menu_route({"Emulate"})[0]);
    rig.send({MessageKind::Activate});
    EXPECT_EQ(wrong_pixels(behind), 0);
}

TEST_F(Overlay, TheGuestStandsStillAndIsSilentUnderTheFileSelector) {
    start_guest();
    const u32 clock = cpu_now();
    // Set up before the menu is used, because choosing "Open..." does not return until the
    // selector is closed. The idle callback keeps it open for a second of host time, then cancels
    // it.
    when_modal([&] {
        std::vector<s16> samples;
        memory::pull_audio_block(samples);
        // Each(0) also holds for an empty block, hence the check that there are samples.
        EXPECT_THAT(samples, testing::AllOf(testing::Not(testing::IsEmpty()), testing::Each(0)));
        memory::on_idle([&, until = platform::tick_ms() + 1000] {
            if (platform::tick_ms() >= until && ui_is_open()) {
                tap_item(rig, kIdCancel);
            }
        });
    });
    choose_menu(rig, {"FDD1", "Open..."});
    EXPECT_EQ(cpu_now(), clock);
    // The guest's tone is heard again, which shows that the silence above was not simply a guest
    // without sound.
    EXPECT_NEAR(record_audio(rig, 0.2).left.pitch(), 1000, 5);
}

// A user who taps, drags and presses F11 at random, mostly where something is.
class Monkey {
public:
    Monkey(const Rig& rig, unsigned seed) : rig_(rig), random_(seed) {}

    void act() {
        // One number decides the whole act. With an overlay open, 0 and 1 press F11, 2 to 29 may
        // drag, and 99 leaves the stylus down; with none open, four in five acts press F11 and the
        // rest never drag.
        const int choice = pick(100);
        if (choice < (ui_is_open() ? 2 : 80)) {
            memory::post_message({MessageKind::KeyDown, kF11});
            return;
        }
        Point point = somewhere();
        post(MessageKind::StylusDown, point);
        for (int moves = choice < 30 ? pick(4) : 0; moves > 0; --moves) {
            point = point + Point{pick(161) - 80, pick(161) - 80};
            post(MessageKind::StylusMove, point);
        }
        if (choice != 99) {
            post(MessageKind::StylusUp, point);
        }
    }

    int pick(int count) { return static_cast<int>(random_() % count); }

private:
    Point somewhere() {
        Point point{};
        // Gives up after 50 misses and returns the last point, so a small overlay is sometimes
        // missed.
        for (int tries = 0; tries < 50; ++tries) {
            point = {pick(Picture::kWidth), pick(Picture::kHeight)};
            if (!ui_is_open() || ui_overlay()->mask[ui_overlay()->index(point.x, point.y)] == kMaskUi) {
                break;
            }
        }
        return point;
    }

    void post(MessageKind kind, Point point) const {
        memory::post_message(rig_.stylus_message(kind, point.x, point.y));
    }

    const Rig& rig_;
    std::mt19937 random_;
};

TEST_F(Overlay, ALongRunOfRandomTapsKeepsTheScreenInOrderInBothPrograms) {
    constexpr int kTurns = 20000;
    for (int file = 0; file < 30; ++file) {
        rig.dir.put("sub" + std::to_string(file % 3) + "/" + std::to_string(file) + ".d88", "no image");
    }
    std::set<s32> dialog_widths;
    int turns = 0;
    // Now and then the user hits Exit, and starts the program again.
    while (turns < kTurns) {
        // An emptied settings file and a seed taken from `turns` make each run start afresh yet
        // repeatably. The parity of `turns` at that moment picks the orientation.
        memory::set_screen(turns % 2 == 0 ? 640 : 480, turns % 2 == 0 ? 480 : 640);
        rig.dir.put(edition.config_file, "");
        Monkey monkey(rig, turns);
        memory::on_idle([&] {
            if (ui_mode() == UiMode::Dialog) {
                dialog_widths.insert(dlg_surface().width - 6);
                // Whatever is selected above the test's own folder is none of its business.
                if (dlg_surface().width == 499 + 6 && text_of(9) == rig.dir.path().parent_path().filename()) {
                    rig.key_down(kF11);
                }
            }
            if (ui_is_open() && turns % 64 == 0) {
                // The picture is compared with itself outside the mask, so only the overlay's own
                // pixels can count as wrong here.
                EXPECT_EQ(wrong_pixels(rig.picture()), 0);
                EXPECT_EQ(std::ranges::count(ui_overlay()->mask, kMaskGivenBack), 0);
            }
            if (++turns >= kTurns) {
                memory::post_message({MessageKind::Quit});
            }
            monkey.act();
        });
        rig.run_program();
    }
    // The set is sorted, so the widths are listed in rising order. All four must have come up,
    // which also shows that the random taps really reached the dialogs.
    EXPECT_THAT(dialog_widths, testing::ElementsAre(303, 342, 393, 499));
}

}  // namespace
}  // namespace mge::test
