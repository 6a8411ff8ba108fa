// The screen update on a 640x400 picture in 16 colours under a screen full of text.

#include <benchmark/benchmark.h>

#include <random>

#include "core/memory/memory.h"
#include "support/rig.h"
#include "video/font/font_files.h"
#include "video/gdc/gdc.h"
#include "video/render/layers.h"
#include "video/render/screen_update.h"

namespace mge {
namespace {

void show_picture(test::Rig& rig) {
    rig.power_on();
    rig.start_guest("colour_picture");
    rig.run_until_done();
    // Left at its default seed, so that every run puts the same text on the screen.
    std::mt19937 random;
    for (u32 cell = 0; cell < 80 * 25; ++cell) {
        // A cell takes two bytes here, and the codes run from 21h to 7Eh, the printable ASCII
        // characters without the space.
        mem_write16(kTextVram + 2 * cell, '!' + random() % 94);
    }
    rig.run_frames(1);
}

void render_changed_frame(benchmark::State& state, bool rotated) {
    test::Rig rig;
    if (rotated) {
        // The host screen is turned before the machine is powered on in `show_picture`.
        platform::memory::set_screen(480, 640);
    }
    show_picture(rig);
    for ([[maybe_unused]] auto frame : state) {
        // All marks and both layer flags are set anew for each update, so that no pass depends on
        // what the one before left of them.
        vram_dirty_map.fill(page_mark(0));
        text_dirty_map.fill(1);
        gdc_flags.graphics |= kLayerWritten;
        gdc_flags.text |= kLayerWritten;
        render_update_screen();
    }
}
BENCHMARK_CAPTURE(render_changed_frame, upright, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(render_changed_frame, rotated, true)->Unit(benchmark::kMillisecond);

void render_unchanged_frame(benchmark::State& state) {
    test::Rig rig;
    show_picture(rig);
    for ([[maybe_unused]] auto frame : state) {
        // The guest does not run between these updates and nothing is marked, so this times an
        // update that has no new picture to show.
        render_update_screen();
    }
}
BENCHMARK(render_unchanged_frame)->Unit(benchmark::kMicrosecond);

void generate_font(benchmark::State& state) {
    const test::TempDir dir;
    for ([[maybe_unused]] auto run : state) {
        // Every run gets the same path in one directory, whose creation stays outside the timing.
        fontrom_make_tmp(test::internal_path(dir / "font.tmp"));
    }
}
BENCHMARK(generate_font)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mge
