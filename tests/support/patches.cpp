/*
 * Assembles GF1 patch files in memory and puts a bank of them, with its configuration, into a
 * test's folder. patch_file lays down a fixed header, then appends for each sample a 96-byte
 * header and its data; put_sine_bank writes out such a file made from sine_sample.
 * put_freepats_bank instead has a Python script make the configuration.
 */
#include "support/patches.h"

#include <algorithm>
#include <cstdlib>

#include "support/wav.h"
#include "synth/gf1_patch.h"

namespace mge::test {

Bytes patch_file(const std::vector<PatchSample>& samples) {
    using namespace std::string_view_literals;
    Bytes file(239);
    // The sv literal keeps the zero byte inside the text, where a plain C string would end.
    std::ranges::copy("GF1PATCH110\0ID#000002"sv, file.begin());
    file[82] = 1;   // instruments
    file[151] = 1;  // layers
    // The count is a single byte, so at most 255 samples can be described.
    file[198] = samples.size();
    for (const PatchSample& sample : samples) {
        std::array<u8, 96> header{};
        header[7] = sample.fractions;
        store_le<u32>(&header[8], sample.data.size());
        store_le<u32>(&header[12], sample.loop_start);
        store_le<u32>(&header[16], sample.loop_end);
        store_le<u16>(&header[20], sample.rate);
        store_le<u32>(&header[22], sample.low_frequency);
        store_le<u32>(&header[26], sample.high_frequency);
        store_le<u32>(&header[30], sample.root_frequency);
        header[36] = sample.panning;
        std::ranges::copy(sample.envelope_rates, &header[37]);
        std::ranges::copy(sample.envelope_offsets, &header[43]);
        header[55] = sample.modes;
        file.insert(file.end(), header.begin(), header.end());
        file.insert(file.end(), sample.data.begin(), sample.data.end());
    }
    return file;
}

Bytes pcm16_bytes(std::span<const s16> values) {
    return pcm16_wav(values, 0).data;
}

PatchSample sine_sample() {
    constexpr u16 kRate = 44100;
    // One second holds 440 whole cycles, so the loop over all 2 * 44100 = 88200 bytes joins its
    // end to its start without a jump.
    return {.data = pcm16_bytes(sine_wave(440, 32000, kRate, kRate)),
            .modes = kMode16Bit | kModeLooping | kModeEnvelope,
            .loop_end = 2 * kRate,
            .rate = kRate,
            .envelope_rates = {0x64, 0x64, 0x64, 0x64, 0x64, 0x64},
            .envelope_offsets = {255, 255, 255, 0, 0, 0}};
}

void put_sine_bank(const TempDir& dir) {
    dir.put("sine.pat", patch_file({sine_sample()}));
    dir.put("timidity.cfg", "bank 0\n0 sine\ndrumset 0\n69 sine\n");
}

bool put_freepats_bank(const TempDir& dir) {
    const std::string script = "python3 '" MGE_SOURCE_DIR "/tools/make_timidity_cfg.py' ";
    return std::system((script + kFreepats + " '" + (dir / "timidity.cfg").string() + "'").c_str()) == 0;
}

}  // namespace mge::test
