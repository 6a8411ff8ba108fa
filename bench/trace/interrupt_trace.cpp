// Prints where every interrupt lands over ten emulated seconds of one scene, for comparing two builds of the
// processor: a line of (emulated time in clocks, CS:IP, vector) at each interrupt entry, and at the end a
// digest of the registers and of guest memory. tools/compare_traces.sh runs it.
//
//     mge_trace sample | freedos IMAGE | game

#include <cstdio>
#include <string_view>

#include "core/cpu/cpu.h"
#include "core/memory/memory.h"
#include "core/settings/config.h"
#include "orchestra.h"
#include "storage/disk_binding.h"
#include "support/rig.h"

namespace mge::test {
namespace {

constexpr double kSeconds = 10;
constexpr u8 kEnter = 0x0D;

void print_entry(u8 vector) {
    std::printf("%08X %04X:%04X %02X\n", cpu_now(), cpu.cs(), cpu.ip, vector);
}

// FNV-1a, enough to tell two runs apart.
u32 digest(std::span<const u8> bytes, u32 hash = 2166136261U) {
    for (const u8 byte : bytes) {
        hash = (hash ^ byte) * 16777619U;
    }
    return hash;
}

void print_end() {
    std::printf("end %08X registers %08X memory %08X\n", cpu_now(), digest(bytes_of<CpuRegisters>(cpu)),
                digest(guest_memory));
}

// Each line is typed from its own frame on, a key every three frames, so that the guest sees the same
// keys at the same emulated moments in every run.
struct TypedLine {
    int frame;
    std::string_view keys;
};

void run_typing(Rig& rig, std::span<const TypedLine> lines) {
    int frame = 0;
    for (const TypedLine& line : lines) {
        rig.run_frames(line.frame - frame);
        frame = line.frame;
        for (const char key : line.keys) {
            const auto code = static_cast<u8>(key == '\n' ? kEnter : key);
            rig.key_down(code);
            rig.run_frames(1);
            rig.key_up(code);
            rig.run_frames(2);
            frame += 3;
        }
    }
    rig.run_seconds(kSeconds - rig.seconds());
}

void sample_disk(Rig& rig) {
    machine_config.hard_disks[0].assign(rig.dir.put("sample.thd", read_file(MGE_BUILD_DIR "/sample.thd")));
    rig.power_on();
    cpu_interrupt_hook = print_entry;
    constexpr std::array<TypedLine, 1> kLines{{{300, "OXK"}}};
    run_typing(rig, kLines);
}

bool freedos(Rig& rig, const char* image) {
    const Bytes bytes = read_file(image);
    if (bytes.empty()) {
        std::fprintf(stderr, "mge_trace: cannot read %s\n", image);
        return false;
    }
    rig.power_on();
    diskbind_insert_fdd(0, rig.dir.put("freedos98.hdm", bytes));
    cpu_interrupt_hook = print_entry;
    // The prompt stands after about three seconds.
    constexpr std::array<TypedLine, 3> kLines{{{200, "VER\n"}, {260, "DIR\n"}, {360, "ECHO HELLO\n"}}};
    run_typing(rig, kLines);
    return true;
}

void game_scene(Rig& rig) {
    machine_config.sample_rate = 44100;
    machine_config.vram_waits = {};
    rig.power_on();
    cpu_interrupt_hook = print_entry;
    rig.boot_to_disk_request();
    full_orchestra().run(rig);
    rig.start_guest("game_scene");
    rig.run_seconds(kSeconds - rig.seconds());
}

int run(int argc, char** argv) {
    const std::string_view scene = argc > 1 ? argv[1] : "";
    Rig rig;
    if (scene == "sample") {
        sample_disk(rig);
    } else if (scene == "freedos" && argc > 2) {
        if (!freedos(rig, argv[2])) {
            return 1;
        }
    } else if (scene == "game") {
        game_scene(rig);
    } else {
        std::fprintf(stderr, "usage: mge_trace sample | freedos IMAGE | game\n");
        return 2;
    }
    cpu_interrupt_hook = nullptr;
    print_end();
    return 0;
}

}  // namespace
}  // namespace mge::test

int main(int argc, char** argv) {
    return mge::test::run(argc, argv);
}
