// Settings that belong to the host alone, as sessions under the real DOS see them: each session runs once
// with the defaults and once with one such setting changed, through the front end's own frame loop, and the
// guest must notice nothing. Compared are where every interrupt entered, at which clock; guest memory; the
// floppy; and what the programs printed.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "core/cpu/cpu.h"
#include "core/memory/memory.h"
#include "core/settings/config.h"
#include "core/settings/settings.h"
#include "frontend/host/frame_batches.h"
#include "machine/machine.h"
#include "platform/clock.h"
#include "platform/memory/audio.h"
#include "platform/memory/host.h"
#include "sound/stream/sound_stream.h"
#include "storage/disk_binding.h"
#include "support/dos_console.h"
#include "support/rig.h"

namespace mge::test {
namespace {

class DosHostSettings : public DosTest {};

struct Entry {
    u32 clock;
    u16 cs;
    u16 ip;
    u8 vector;
    bool operator==(const Entry&) const = default;
};

std::vector<Entry>* entries_seen;

void note_entry(u8 vector) {
    entries_seen->push_back({cpu_now(), cpu.cs(), cpu.ip, vector});
}

// How the host runs the frames.
struct HostCase {
    const char* what;
    std::function<void()> set;  // before the power goes on
    // Host milliseconds for each emulated one while frames run: 0 is a host that takes no time for them and
    // waits for real time; 0.25 a host four times as fast as the machine, under "s_NOWAIT".
    double host_pace = 0;
    bool never_drawn = false;  // the machine's draw flag stays off
};

struct Outcome {
    std::vector<Entry> entries;
    std::vector<std::string> answers;
    Bytes memory;
    Bytes floppy;
};

// The front end's loop, on a host whose audio output takes a block whenever the host's clock has played one.
class HostLoop {
public:
    explicit HostLoop(const HostCase& host) : host_(host) {}

    void frame() {
        for (;;) {
            const u32 before = cpu.total_clocks;
            const u32 now_before = cpu_now();
            if (host_.never_drawn) {
                machine_run_frame(false);
            } else {
                app_run_turn();
            }
            const u32 clocks = cpu_now() - now_before;
            if (cpu.total_clocks != before || clocks != 0) {
                const double ms = 1000.0 * clocks / machine_settings.real_clock;
                host_ms_ += ms * host_.host_pace;
                const u32 whole = static_cast<u32>(host_ms_);
                host_ms_ -= whole;
                platform::memory::advance_clock(whole);
                drain();
                ++frames_;
                return;
            }
            drain();
        }
    }
    void frames(int count) {
        for (int i = 0; i < count; ++i) {
            frame();
        }
    }
    bool until(const std::function<bool()>& condition, int max_frames) {
        for (int i = 0; i < max_frames; ++i) {
            frame();
            if (condition()) {
                return true;
            }
        }
        return false;
    }
    std::string run(std::string_view command, int max_frames = 1200) {
        type_line(rig(), command, [this](int count) { frames(count); });
        EXPECT_TRUE(until(at_prompt, max_frames)) << command << "\n" << screen_text();
        return answer_to(command);
    }
    void set_rig(Rig& rig) { rig_ = &rig; }

private:
    Rig& rig() { return *rig_; }

    // The output asks for a block each time the host's clock has played one, once the emulation has made it:
    // a host that keeps the emulation ahead of its output.
    void drain() {
        const u32 rate = platform::memory::audio_rate();
        const std::size_t block = platform::memory::audio_block_frames();
        if (rate == 0 || block == 0) {
            return;
        }
        const u32 now = platform::tick_ms();
        if (!started_) {
            started_ = true;
            played_ms_ = now;
        }
        const double block_ms = 1000.0 * static_cast<double>(block) / rate;
        while (now - played_ms_ >= block_ms && snd_frames_ready() >= block) {
            played_ms_ += block_ms;
            samples_.clear();
            platform::memory::pull_audio_block(samples_);
        }
    }

    const HostCase& host_;
    Rig* rig_ = nullptr;
    double host_ms_ = 0;
    bool started_ = false;
    double played_ms_ = 0;
    int frames_ = 0;
    std::vector<s16> samples_;
};

struct Scenario {
    const char* what;
    u8 sound_board;
    std::function<Bytes()> floppy;
    std::vector<const char*> commands;
    int settle_frames;  // between the commands
    const char* count;  // of the last answer, which the program's work makes more than 0
};

Outcome run_session(const Scenario& scenario, const HostCase& host) {
    Rig rig;
    machine_config.sound_board = scenario.sound_board;
    machine_config.seek_sound = false;
    host.set();
    const Bytes floppy = scenario.floppy();
    const std::string path = rig.dir.put(kDosFloppy, floppy);
    Outcome outcome;
    entries_seen = &outcome.entries;
    rig.power_on();
    cpu_interrupt_hook = note_entry;
    diskbind_insert_fdd(0, path);
    HostLoop loop(host);
    loop.set_rig(rig);
    EXPECT_TRUE(loop.until(at_prompt, 30 * 60)) << screen_text();
    for (const char* command : scenario.commands) {
        outcome.answers.push_back(loop.run(command));
        loop.frames(scenario.settle_frames);
    }
    cpu_interrupt_hook = nullptr;
    const auto memory = guest_area(0, 0x100000);
    outcome.memory.assign(memory.begin(), memory.end());
    rig.power_off();
    outcome.floppy = read_file(rig.dir / kDosFloppy);
    return outcome;
}

std::string first_difference(const Outcome& a, const Outcome& b) {
    for (std::size_t i = 0; i < std::min(a.answers.size(), b.answers.size()); ++i) {
        if (a.answers[i] != b.answers[i]) {
            return "answer " + std::to_string(i) + ": [" + a.answers[i] + "] vs [" + b.answers[i] + "]";
        }
    }
    const std::size_t n = std::min(a.entries.size(), b.entries.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (!(a.entries[i] == b.entries[i])) {
            char text[200];
            std::snprintf(text, sizeof text,
                          "entry %zu of %zu/%zu: %08X %04X:%04X %02X vs %08X %04X:%04X %02X", i,
                          a.entries.size(), b.entries.size(), a.entries[i].clock, a.entries[i].cs,
                          a.entries[i].ip, a.entries[i].vector, b.entries[i].clock, b.entries[i].cs,
                          b.entries[i].ip, b.entries[i].vector);
            return text;
        }
    }
    if (a.entries.size() != b.entries.size()) {
        return "entries " + std::to_string(a.entries.size()) + " vs " + std::to_string(b.entries.size());
    }
    for (std::size_t i = 0; i < a.memory.size(); ++i) {
        if (a.memory[i] != b.memory[i]) {
            char text[80];
            std::snprintf(text, sizeof text, "memory at %05zX: %02X vs %02X", i, a.memory[i], b.memory[i]);
            return text;
        }
    }
    if (a.floppy != b.floppy) {
        return "floppy";
    }
    return "";
}

const HostCase kHostCases[] = {
    {"no sound output (48000)", [] { machine_config.sample_rate = 48000; }},
    {"latency 100 ms", [] { machine_config.latency_ms = 100; }},
    {"volumes 0",
     [] {
         machine_config.fm_volume = machine_config.psg_volume = machine_config.adpcm_volume = 0;
         machine_config.pcm_volume = machine_config.rhythm_volume = 0;
         machine_config.seek_volume = 0;
     }},
    {"LCD greys, reversed", [] { machine_config.lcd_mode = kLcdGreys | kLcdReversed; }},
    {"skipped lines at 200",
     [] {
         machine_config.skip_line = true;
         machine_config.skip_line_light = 200;
     }},
    {"real palettes, timing 80",
     [] {
         machine_config.real_palette = true;
         machine_config.real_palette_timing = 80;
     }},
    {"drawn at the end of the retrace", [] { machine_config.display_sync = false; }},
    {"the screen turned", [] { platform::memory::set_screen(480, 640); }},
    {"a frame drawn in four", [] { host_config.skip_frames = 4; }},
    {"never drawn, the output taking nothing meanwhile", [] {}, 0, true},
    {"NOWAIT on a host four times as fast", [] { host_config.no_wait = true; }, 0.25},
    {"NOWAIT, a frame in three drawn, host as fast",
     [] {
         host_config.no_wait = true;
         host_config.skip_frames = 3;
     },
     1},
};

const Scenario kScenarios[] = {
    {"the ADPCM player, the counter and a copy",
     0x14,
     [] {
         return dos_floppy_for_disk_work({{"dos_adpcm_tsr", "ADPCMTSR"},
                                          {"dos_adpcm_off", "ADPCMOFF"},
                                          {"dos_tsr_count", "TSRCOUNT"},
                                          {"dos_tsr_ask", "ASKTSR"}});
     },
     {"ADPCMTSR", "TSRCOUNT", "COPY A:\\BIG.DAT A:\\BIG2.DAT", "ASKTSR", "ADPCMOFF"},
     30,
     "PASSES="},
    {"the codec player and a copy",
     0x08,
     [] {
         return dos_floppy_for_disk_work({{"dos_codec_tsr", "CODECTSR"}, {"dos_codec_off", "CODECOFF"}});
     },
     {"CODECTSR 1", "COPY A:\\BIG.DAT A:\\BIG2.DAT", "CODECOFF"},
     30,
     "CHUNKS="},
};

void expect_unseen(std::span<const HostCase> cases) {
    for (const Scenario& scenario : kScenarios) {
        SCOPED_TRACE(scenario.what);
        const Outcome base = run_session(scenario, {"defaults", [] {}});
        ASSERT_FALSE(base.answers.empty());
        ASSERT_GT(number_after(base.answers.back(), scenario.count), 0) << base.answers.back();
        for (const HostCase& host : cases) {
            SCOPED_TRACE(host.what);
            EXPECT_EQ(first_difference(base, run_session(scenario, host)), "");
        }
    }
}

TEST_F(DosHostSettings, TheGuestSeesNothingOfTheScreenTheFramesOrTheSoundOutput) {
    expect_unseen(kHostCases);
}

}  // namespace
}  // namespace mge::test
