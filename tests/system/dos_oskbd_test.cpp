// The on-screen keyboard as a program under the real DOS reads it: every key tapped with the stylus must
// reach the keyboard BIOS as the host key of the same place does, with the same shift state, and leave
// nothing down behind it, on an upright screen and a turned one.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "core/memory/memory.h"
#include "core/settings/config.h"
#include "devices/key_state.h"
#include "frontend/host/screen_keyboard.h"
#include "platform/memory/host.h"
#include "support/dos_console.h"
#include "support/rig.h"
#include "support/virtual_keys.h"

namespace mge::test {
namespace {

using platform::MessageKind;

constexpr u8 kSignalEnd = 0xFF;  // any other signal asks the program for its next report

// The key codes of the modifiers and of the two locks as the on-screen keyboard sends them.
constexpr u8 kShift = 0x70;
constexpr u8 kGrph = 0x73;
constexpr u8 kCtrl = 0x74;
constexpr u8 kCaps = 0xF1;
constexpr u8 kKana = 0xF2;
constexpr u8 kKeyA = 0x1D;
constexpr u8 kKeyS = 0x1E;
constexpr u8 kStop = 0x60;  // a break key, which DOS takes for itself

// Where a PC-98 key is on a Japanese host keyboard: its virtual key, whether it is one of the extended
// keys, and the "F12_bind" that makes F12 send it. The host's key mapping, written out independently.
struct HostKey {
    u8 virtual_key;
    bool extended = false;
    u8 f12_binding = 0;
};

const std::map<u8, HostKey>& host_keys() {
    static const std::map<u8, HostKey> keys = [] {
        std::map<u8, HostKey> keys;
        const char* letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
        const u8 letter_codes[] = {0x1D, 0x2D, 0x2B, 0x1F, 0x12, 0x20, 0x21, 0x22, 0x17,
                                   0x23, 0x24, 0x25, 0x2F, 0x2E, 0x18, 0x19, 0x10, 0x13,
                                   0x1E, 0x14, 0x16, 0x2C, 0x11, 0x2A, 0x15, 0x29};
        for (int i = 0; i < 26; ++i) {
            keys[letter_codes[i]] = {static_cast<u8>(letters[i])};
        }
        for (u8 digit = 1; digit <= 9; ++digit) {
            keys[digit] = {static_cast<u8>('0' + digit)};
        }
        keys[0x0A] = {'0'};
        for (u8 f = 0; f < 10; ++f) {
            keys[0x62 + f] = {static_cast<u8>(0x70 + f)};
        }
        // clang-format off
        const std::pair<u8, HostKey> others[] = {
            {0x00, {0x1B}}, {0x0B, {0xBD}}, {0x0C, {0xDE}}, {0x0D, {0xDC}},
            {0x0E, {0x08}}, {0x0F, {0x09}}, {0x1A, {0xC0}}, {0x1B, {0xDB}},
            {0x1C, {0x0D}}, {0x26, {0xBB}}, {0x27, {0xBA}}, {0x28, {0xDD}},
            {0x30, {0xBC}}, {0x31, {0xBE}}, {0x32, {0xBF}}, {0x33, {0xE2}},
            {0x34, {0x20}}, {0x35, {0x1C}}, {0x36, {0x22, true}}, {0x37, {0x21, true}},
            {0x38, {0x2D, true}}, {0x39, {0x2E, true}}, {0x3A, {0x26, true}}, {0x3B, {0x25, true}},
            {0x3C, {0x27, true}}, {0x3D, {0x28, true}}, {0x3E, {0x24, true}}, {0x3F, {0x23, true}},
            {0x40, {0x6D}}, {0x41, {0x6F}}, {0x42, {0x67}}, {0x43, {0x68}},
            {0x44, {0x69}}, {0x45, {0x6A}}, {0x46, {0x64}}, {0x47, {0x65}},
            {0x48, {0x66}}, {0x49, {0x6B}}, {0x4A, {0x61}}, {0x4B, {0x62}},
            {0x4C, {0x63}}, {0x4D, {0x92}}, {0x4E, {0x60}}, {0x4F, {kVirtualF12, false, 4}},
            {0x50, {0x6E}}, {0x51, {0x1D}}, {0x61, {kVirtualF12, false, 1}}, {kShift, {0x10}},
            {kCtrl, {0x11}}, {kGrph, {0x12}}, {kCaps, {0x14}}, {kKana, {0x15}},
        };
        // clang-format on
        keys.insert(std::begin(others), std::end(others));
        return keys;
    }();
    return keys;
}

// The key words that the BIOS holds, the shift state and the key groups, as the program reports them.
struct Report {
    std::string words;
    std::string state;
};

std::ostream& operator<<(std::ostream& out, const Report& report) {
    return out << '"' << report.words << "|" << report.state << '"';
}

bool operator==(const Report& a, const Report& b) {
    return a.words == b.words && a.state == b.state;
}

// Nothing down, no lock on.
const std::string kAllUp = "00:" + std::string(32, '0');

struct Screen {
    int width;
    int height;
};

class DosScreenKeyboard : public DosTest, public testing::WithParamInterface<Screen> {
protected:
    void SetUp() override {
        DosTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        platform::memory::set_screen(GetParam().width, GetParam().height);
        ASSERT_TRUE(boot_dos(rig, dos_floppy_with({{"dos_oskbd", "OSKBD"}}))) << screen_text();
        type_line(rig, "OSKBD");
        ASSERT_TRUE(rig.run_until([] { return screen_text().find("\n[") != std::string::npos; }, 5))
            << screen_text();
        rig.run_frames(5);
        find_keys();
    }

    void TearDown() override {
        if (!IsSkipped()) {
            mem_write8(kSignal, kSignalEnd);
            EXPECT_TRUE(rig.run_until(at_prompt, 5)) << screen_text();
        }
    }

public:
    // A point inside each key of the picture, in the area's coordinates.
    void find_keys() {
        const auto size = skbd_get_size();
        ASSERT_TRUE(size);
        const s32 top = 480 - size->y;
        std::map<u8, std::vector<Point>> points;
        for (s32 y = 0; y < size->y; ++y) {
            for (s32 x = 0; x < size->x; ++x) {
                if (const auto code = skbd_key_at({x, y})) {
                    points[*code].push_back({x, y + top});
                }
            }
        }
        for (const auto& [code, inside] : points) {
            places[code] = inside[inside.size() / 2];
        }
    }

    Point place_of(u8 code) { return places.at(code); }

    void tap(u8 code) {
        const Point point = place_of(code);
        rig.tap(point.x, point.y);
        rig.run_frames(1);
    }

    void stylus(MessageKind kind, Point point) {
        rig.stylus(kind, point.x, point.y);
        rig.run_frames(2);
    }

    void host_down(u8 code) {
        const HostKey& key = host_keys().at(code);
        host_config.f12_binding = key.f12_binding;
        rig.key_down(key.virtual_key, key.extended);
        rig.run_frames(1);
    }

    void host_up(u8 code) {
        const HostKey& key = host_keys().at(code);
        host_config.f12_binding = key.f12_binding;
        rig.key_up(key.virtual_key, key.extended);
        rig.run_frames(1);
    }

    void host_stroke(u8 code) {
        host_down(code);
        host_up(code);
    }

    // What the BIOS holds now; the program empties its buffer.
    Report report() {
        ++reports;
        char head[8];
        std::snprintf(head, sizeof head, "<%02X", reports);
        mem_write8(kSignal, 1);
        std::string line;
        const auto arrived = [&] {
            for (const std::string& row : screen_lines()) {
                if (row.starts_with(head) && row.ends_with('>')) {
                    line = row;
                }
            }
            return !line.empty();
        };
        EXPECT_TRUE(rig.run_until(arrived, 2)) << head << '\n' << screen_text();
        const std::size_t bar = line.find('|');
        if (bar == std::string::npos) {
            return {};
        }
        return {line.substr(3, bar - 3), line.substr(bar + 1, line.size() - bar - 2)};
    }

    Rig rig;
    std::map<u8, Point> places;
    int reports = 0;
};

// Every key but the modifiers, the locks and STOP, a few at a time: tapped, then typed on the host. VF1 to
// VF5 have no host key; the BIOS keeps no word for them, so they must leave nothing either.
TEST_P(DosScreenKeyboard, EveryKeyArrivesAsItsHostKeyDoes) {
    std::vector<u8> keys;
    for (const auto& [code, point] : places) {
        if (code != kStop && code < kShift) {
            keys.push_back(code);
        }
    }
    EXPECT_EQ(keys.size(), 82U + 5 + 1 + 10) << "ESC to NFER, VF1 to VF5, COPY, f1 to f10";
    constexpr std::size_t kBatch = 7;  // a report stays on one line
    for (std::size_t first = 0; first < keys.size(); first += kBatch) {
        const std::span batch = std::span(keys).subspan(first, std::min(kBatch, keys.size() - first));
        std::string names;
        for (const u8 code : batch) {
            names += hex(code, 2) + ' ';
            tap(code);
        }
        SCOPED_TRACE(names);
        const Report tapped = report();
        for (const u8 code : batch) {
            if (host_keys().contains(code)) {
                host_stroke(code);
            }
        }
        const Report typed = report();
        EXPECT_EQ(tapped, typed);
        EXPECT_EQ(tapped.state, kAllUp);
    }
}

// A sequence of stylus actions and the host keys that should give DOS the same.
struct Scenario {
    const char* name;
    u8 mechanical_keys;  // for the stylus; the host keys are played with none locking
    std::function<void(DosScreenKeyboard&, std::string&)> tapped;
    std::function<void(DosScreenKeyboard&, std::string&)> typed;
};

TEST_P(DosScreenKeyboard, ModifiersLocksAndHeldKeysAsOnTheHost) {
    using T = DosScreenKeyboard;
    const auto add = [](T& t, std::string& out) {
        const Report r = t.report();
        out += r.words + '|' + r.state + '\n';
    };
    // SHIFT, CTRL and GRPH on the host, each held over a key: what the held ones and the locking ones give.
    const auto held_on_host = [&](T& t, std::string& out) {
        for (const u8 modifier : {kShift, kCtrl, kGrph}) {
            t.host_down(modifier);
            t.host_stroke(kKeyA);
            add(t, out);
            t.host_up(modifier);
            add(t, out);
        }
    };
    const Scenario scenarios[] = {
        {"CAPS and KANA lock on a tap, and come off on the next", 0,
         [&](T& t, std::string& out) {
             for (const u8 lock : {kCaps, kKana}) {
                 t.tap(lock);
                 t.tap(kKeyA);
                 add(t, out);
                 t.tap(lock);
                 t.tap(kKeyA);
                 add(t, out);
             }
         },
         [&](T& t, std::string& out) {
             for (const u8 lock : {kCaps, kKana}) {
                 t.host_stroke(lock);
                 t.host_stroke(kKeyA);
                 add(t, out);
                 t.host_stroke(lock);
                 t.host_stroke(kKeyA);
                 add(t, out);
             }
         }},
        {"SHIFT, CTRL and GRPH held by the stylus while a host key goes down", 0,
         [&](T& t, std::string& out) {
             for (const u8 modifier : {kShift, kCtrl, kGrph}) {
                 t.stylus(MessageKind::StylusDown, t.place_of(modifier));
                 t.host_stroke(kKeyA);
                 add(t, out);
                 t.stylus(MessageKind::StylusUp, t.place_of(modifier));
                 add(t, out);
             }
         },
         held_on_host},
        {"SHIFT, CTRL and GRPH that lock, each tapped before a key and after it",
         kMechanicalShift | kMechanicalCtrl | kMechanicalGrph,
         [&](T& t, std::string& out) {
             for (const u8 modifier : {kShift, kCtrl, kGrph}) {
                 t.tap(modifier);
                 t.tap(kKeyA);
                 add(t, out);
                 t.tap(modifier);
                 add(t, out);
             }
         },
         held_on_host},
        {"a key held while the stylus slides onto another key, off the picture and out of the area", 0,
         [&](T& t, std::string& out) {
             t.stylus(MessageKind::StylusDown, t.place_of(kKeyA));
             t.stylus(MessageKind::StylusMove, t.place_of(kKeyS));
             add(t, out);
             t.stylus(MessageKind::StylusMove, {320, 200});
             t.stylus(MessageKind::StylusMove, {700, 500});
             t.stylus(MessageKind::StylusUp, {700, 500});
             add(t, out);
             // Lifted on another key, and on the emulated screen.
             t.stylus(MessageKind::StylusDown, t.place_of(kKeyA));
             t.stylus(MessageKind::StylusUp, t.place_of(kKeyS));
             t.stylus(MessageKind::StylusDown, t.place_of(kKeyS));
             t.stylus(MessageKind::StylusUp, {320, 200});
             add(t, out);
         },
         [&](T& t, std::string& out) {
             t.host_down(kKeyA);
             add(t, out);
             t.host_up(kKeyA);
             add(t, out);
             t.host_stroke(kKeyA);
             t.host_stroke(kKeyS);
             add(t, out);
         }},
        {"one key held by the stylus and the host's keyboard at once, either first", 0,
         [&](T& t, std::string& out) {
             t.host_down(kKeyA);
             t.tap(kKeyA);
             t.host_up(kKeyA);
             add(t, out);
             t.stylus(MessageKind::StylusDown, t.place_of(kKeyA));
             t.host_down(kKeyA);
             t.stylus(MessageKind::StylusUp, t.place_of(kKeyA));
             add(t, out);
             t.host_up(kKeyA);
             add(t, out);
         },
         [&](T& t, std::string& out) {
             t.host_stroke(kKeyA);
             t.host_stroke(kKeyA);
             add(t, out);
             t.host_down(kKeyA);
             t.host_up(kKeyA);
             t.host_down(kKeyA);
             add(t, out);
             t.host_up(kKeyA);
             add(t, out);
         }},
    };
    for (const Scenario& scenario : scenarios) {
        SCOPED_TRACE(scenario.name);
        std::string tapped;
        std::string typed;
        machine_config.mechanical_keys = scenario.mechanical_keys;
        scenario.tapped(*this, tapped);
        machine_config.mechanical_keys = 0;
        scenario.typed(*this, typed);
        EXPECT_EQ(tapped, typed);
        EXPECT_TRUE(tapped.ends_with("|" + kAllUp + "\n")) << tapped;
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, DosScreenKeyboard, testing::Values(Screen{640, 480}, Screen{480, 640}),
                         [](const testing::TestParamInfo<Screen>& info) {
                             return info.param.width > info.param.height ? "Upright" : "Turned";
                         });

}  // namespace
}  // namespace mge::test
