// The real executables, worked with the mouse as a new user would.

#include <gtest/gtest.h>

#include "support/disk_images.h"
#include "support/program.h"
#include "support/stylus.h"

namespace mge::test {
namespace {

constexpr u16 kFace = 0xC618;
constexpr Point kOnTheBar{600, 465};
constexpr Point kOnTheFileSelector{90, 354};
constexpr Point kFirstListRow{200, 174};

class RealMenu : public testing::TestWithParam<Deliverable> {
protected:
    bool comes_to_show(Point point, u16 colour) const {
        return eventually([&] { return x.screenshot().at(point.x, point.y) == colour; });
    }

    bool comes_to_show(const Picture& picture) const {
        return eventually([&] { return x.screenshot() == picture; });
    }

    // Without a window manager, the keys go to the window under the pointer.
    Process& start() {
        Process& process = program.start(x.environment());
        EXPECT_TRUE(comes_to_show(disk_request)) << program.output();
        x.xdotool({"mousemove", "320", "100"});
        return process;
    }

    void open_menu() const {
        x.xdotool({"key", "F11"});
        ASSERT_TRUE(comes_to_show(kOnTheBar, kFace));
    }

    void choose(const MenuPath& path) const {
        open_menu();
        for (const Point point : menu_route(path)) {
            x.tap(point.x, point.y);
        }
    }

    XServer x;
    Program program{GetParam()};
    const Picture disk_request = disk_request_picture();
};

TEST_P(RealMenu, ANewUserPicksAFloppyResetsAndExits) {
    // The boot sector copies sector 2 of cylinder 1, head 1 over sector 3 of head 0, and here stays on.
    Bytes code = patched(guest_program("boot_copy"), 2, Bytes{0x00, 0x04, 1, 3, 2, 1, 3, 0});
    code.back() = '?';
    const Bytes contents = disk_contents(kFloppy2HD, code);
    const Bytes written = make_d88(kFloppy2HD, patched(contents, kFloppy2HD.offset(1, 0, 2),
                                                       slice(contents, kFloppy2HD.offset(1, 1, 1), 1024)));
    const auto image = program.dir / "ソフト/system.d88";
    write_file(image, make_d88(kFloppy2HD, code));

    Process& process = start();
    choose({"FDD1", "Open..."});
    ASSERT_TRUE(comes_to_show(kOnTheFileSelector, kFace));
    for (int tap = 0; tap < 4; ++tap) {  // twice on the folder, twice on the image
        x.tap(kFirstListRow.x, kFirstListRow.y);
    }
    ASSERT_TRUE(comes_to_show(disk_request));

    choose({"Emulate", "Reset"});
    EXPECT_TRUE(eventually([&] { return read_file(image) == written; }));
    EXPECT_TRUE(process.running());
    choose({"Emulate", "Exit"});
    EXPECT_EQ(process.wait(), 0) << program.output();
}

TEST_P(RealMenu, MinimisingComesBackWithoutAWindowManager) {
    Process& process = start();
    open_menu();
    x.tap(608, 448);
    ASSERT_TRUE(comes_to_show(disk_request));

    // Only an active window draws.
    open_menu();
    x.tap(626, 448);
    EXPECT_EQ(process.wait(), 0) << program.output();
}

INSTANTIATE_TEST_SUITE_P(Programs, RealMenu, testing::ValuesIn(kBothPrograms),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mge::test
