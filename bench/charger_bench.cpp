// What the graphic chargers cost: a whole 640x400 screen, word by word through the memory map.

#include <benchmark/benchmark.h>

#include "core/memory/memory.h"
#include "core/settings/config.h"
#include "support/rig.h"
#include "support/video_ports.h"

namespace mge::test {
namespace {

// A plane holds one bit for each pixel: 640 / 8 = 80 bytes a row, times 400 rows.
constexpr u32 kScreenBytes = 32000;

template <typename Access>
void whole_screens(benchmark::State& state, Access access) {
    for ([[maybe_unused]] auto _ : state) {
        // Set back before every pass, so that whatever the accesses take from the count cannot add
        // up over the run.
        cpu.remaining_clocks = 0;
        for (u32 address = kPlaneB; address < kPlaneB + kScreenBytes; address += 2) {
            access(address);
        }
    }
}

void grcg_screen(benchmark::State& state, int mode) {
    Rig rig;
    rig.power_on();
    out_each(kGrcgMode, {mode});
    whole_screens(state, [](u32 address) { mem_write16(address, 0x5AA5); });
}

void egc_shifted_copy_of_the_screen(benchmark::State& state) {
    Rig rig;
    machine_config.charger_level = 3;
    rig.power_on();
    switch_egc_on();
    program_egc({.ope = 0x28F0, .shift = 0x0030, .length = 636});
    // A row is 80 bytes, so each word is read one row below the place it is written to. The last
    // row reads past the 32000 bytes, up to the word at offset 32078.
    whole_screens(state, [](u32 address) { mem_write16(address, mem_read16(address + 80)); });
}

BENCHMARK_CAPTURE(grcg_screen, tiles, 0x80)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(grcg_screen, read_modify_write, 0xC0)->Unit(benchmark::kMillisecond);
BENCHMARK(egc_shifted_copy_of_the_screen)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mge::test
