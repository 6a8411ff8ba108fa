// Programs under a real DOS saved at the awkward instants of the machine, each picked by what the machine is
// doing at the end of a frame, and resumed in a fresh process: the resumed machine must run on exactly as one
// that never stopped, frame by frame, to the same answer on the screen.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/cpu/cpu.h"
#include "core/memory/memory.h"
#include "core/scheduler/scheduler.h"
#include "devices/dmac.h"
#include "devices/system_port.h"
#include "firmware/rom_layout.h"
#include "machine/statefile/continuity.h"
#include "platform/memory/audio.h"
#include "sound/stream/sound_stream.h"
#include "storage/disk_binding.h"
#include "storage/fdc.h"
#include "storage/seek_sound.h"
#include "support/disk_images.h"
#include "support/dos_console.h"
#include "support/fat12.h"
#include "video/gdc/gdc.h"

namespace mge::test {
namespace {

using testing::HasSubstr;

constexpr u8 kOpcodeHlt = 0xF4;

// What the machine is doing at the end of a frame, for a save to fall there.
struct Moment {
    const char* name;
    std::function<bool()> holds;
    int every = 1;  // a save at every so many frames at whose end it holds
};

// Keys that go down or come up at the start of a frame.
using KeyScript = std::multimap<int, std::pair<bool, KeyStroke>>;

// A program, the moments at which it is to be saved, and what it must answer.
struct HardSession {
    DosProgram program = {};                           // none when the guest is empty
    Bytes big = {};                                    // BIG.DAT on the floppy, when there is one
    std::function<void(StateRig&)> insert_disks = {};  // after the boot
    std::string command;
    int frames;  // run after the command is typed
    std::vector<Moment> moments;
    std::string answer;  // on the screen at the end
    bool heard = false;  // what the resumed run plays is compared too
    // After each frame of the uninterrupted run: keys to type from the next frame on.
    std::function<void(int frame, KeyScript& keys)> react = {};
    // At the end of the uninterrupted run.
    std::function<void(const StateRig& rig)> check_outcome = {};
};

void boot_and_type(StateRig& rig, const HardSession& session) {
    Bytes floppy = session.program.guest.empty() ? dos_floppy_with({}) : dos_floppy_with({session.program});
    ASSERT_TRUE(session.big.empty() || fat12_add_root_file(floppy, "BIG.DAT", session.big));
    ASSERT_TRUE(boot_dos(rig, floppy)) << screen_text();
    if (session.insert_disks) {
        session.insert_disks(rig);
    }
    type_line(rig, session.command);
}

// A frame, and a line for it with all that the guest and the user can see after it, and what it played in a
// file of its own.
void trace_frame(StateRig& rig, std::string_view name) {
    rig.run_frames(1);
    std::vector<s16> played;
    while (snd_frames_ready() >= platform::memory::audio_block_frames()) {
        platform::memory::pull_audio_block(played);
    }
    std::ofstream(rig.dir / (std::string(name) + ".pcm"), std::ios::app | std::ios::binary)
        .write(reinterpret_cast<const char*>(played.data()), static_cast<std::streamsize>(2 * played.size()));
    const Picture picture = rig.picture();
    std::ofstream(rig.dir / name, std::ios::app)
        << "clock " << cpu_now() << " cs " << cpu.segments[kCs] << " ip " << cpu.ip << " memory "
        << digest(guest_area(0, kRomShadow)) << " page "
        << digest(guest_area(kSecondPage + kPlaneE, kPlaneSize)) << " extended "
        << digest({cpu.extmem, cpu.extmem_size}) << " disk " << digest(read_file(rig.dir / kDosFloppy))
        << " picture "
        << digest({reinterpret_cast<const u8*>(picture.pixels.data()), 2 * picture.pixels.size()}) << '\n';
}

// Outside the gaps the resumed run plays the samples of the uninterrupted one. The beeper's phase within a
// step of its tone is not in the file, so that a sample at an edge of the wave may differ by a step, a
// quarter of the swing.
void expect_same_samples(const StateRig& rig) {
    const std::vector<s16> uninterrupted = recorded_samples(rig, "uninterrupted.pcm");
    const std::vector<s16> resumed = recorded_samples(rig, "resumed.pcm");
    const std::vector<std::pair<std::size_t, std::size_t>> gaps = recorded_gaps(rig);
    const auto [low, high] = std::ranges::minmax(uninterrupted);
    const int slack = (high - low) / 4;
    const std::size_t frames = std::min(uninterrupted.size(), resumed.size()) / 2;
    std::size_t loud = 0;
    std::size_t differing = 0;
    std::string first;
    for (std::size_t frame = 0, gap = 0; frame < frames; ++frame) {
        while (gap < gaps.size() && gaps[gap].second <= frame) {
            ++gap;
        }
        if (gap < gaps.size() && gaps[gap].first <= frame) {
            continue;
        }
        loud += std::abs(uninterrupted[2 * frame]) > 1000 ? 1 : 0;
        if (std::abs(uninterrupted[2 * frame] - resumed[2 * frame]) > slack && ++differing <= 5) {
            first += " " + std::to_string(frame) + " (" +
                     std::to_string(gap > 0 ? frame - gaps[gap - 1].second : frame) +
                     " after a load): " + std::to_string(uninterrupted[2 * frame]) + "/" +
                     std::to_string(resumed[2 * frame]);
        }
    }
    EXPECT_GT(loud, 5000U) << "nothing much was heard";
    EXPECT_EQ(differing, 0U) << first;
}

// Frames from `first` to `end` after the command, each traced, with the keys of the script.
void run_after_command(StateRig& rig, const KeyScript& keys, int first, int end, std::string_view trace_name,
                       const std::function<void(int)>& after_frame = {}) {
    for (int frame = first; frame < end; ++frame) {
        const auto [from, to] = keys.equal_range(frame);
        for (auto key = from; key != to; ++key) {
            (key->second.first ? stroke_down : stroke_up)(rig, key->second.second);
        }
        trace_frame(rig, trace_name);
        if (after_frame) {
            after_frame(frame);
        }
    }
}

void write_keys(const StateRig& rig, const KeyScript& keys) {
    std::ofstream file(rig.dir / "keys");
    for (const auto& [frame, key] : keys) {
        file << frame << ' ' << key.first << ' ' << int{key.second.virtual_key} << ' ' << key.second.shift
             << '\n';
    }
}

KeyScript read_keys(const StateRig& rig) {
    std::ifstream file(rig.dir / "keys");
    KeyScript keys;
    int frame = 0;
    bool down = false;
    int key = 0;
    bool shift = false;
    while (file >> frame >> down >> key >> shift) {
        keys.insert({frame, {down, {static_cast<u8>(key), shift}}});
    }
    return keys;
}

// A save before frame `end` with a key down would lift it: the host holds none after a load.
bool key_held_before(const KeyScript& keys, int end) {
    int held = 0;
    for (const auto& [frame, key] : keys) {
        if (frame < end || (frame == end && !key.first)) {
            held += key.first ? 1 : -1;
        }
    }
    return held > 0;
}

// The frames before which to save: each after which a moment held. Each moment has to come up.
std::vector<int> pick_saves(const StateRig& rig, const HardSession& session, const KeyScript& keys) {
    std::ifstream file(rig.dir / "moments");
    std::vector<int> seen(session.moments.size());
    std::set<int> saves;
    for (std::size_t moment = 0, end = 0; file >> moment >> end;) {
        if (!key_held_before(keys, static_cast<int>(end)) &&
            seen[moment]++ % session.moments[moment].every == 0) {
            saves.insert(static_cast<int>(end));
        }
    }
    for (std::size_t moment = 0; moment < seen.size(); ++moment) {
        EXPECT_GT(seen[moment], 0) << "no frame ended " << session.moments[moment].name;
    }
    return {saves.begin(), saves.end()};
}

// Runs the session uninterrupted, then again from the same start, saved and resumed in a fresh process before
// each frame that follows a moment; the two runs agree frame by frame and end on the same screen.
void expect_resumed_at_hard_moments(const HardSession& session) {
    StateRig rig;
    in_fresh_process([&] {
        boot_and_type(rig, session);
        std::ofstream moments(rig.dir / "moments");
        KeyScript keys;
        for (int frame = 0; frame < session.frames; ++frame) {
            run_after_command(rig, keys, frame, frame + 1, "uninterrupted");
            for (std::size_t moment = 0; moment < session.moments.size(); ++moment) {
                if (session.moments[moment].holds()) {
                    moments << moment << ' ' << frame + 1 << '\n';
                }
            }
            if (session.react) {
                session.react(frame, keys);
            }
        }
        write_keys(rig, keys);
        EXPECT_THAT(screen_text(), HasSubstr(session.answer));
        if (session.check_outcome) {
            session.check_outcome(rig);
        }
        std::ofstream(rig.dir / "screen") << screen_text();
    });
    if (testing::Test::HasFailure()) {
        return;
    }
    const KeyScript keys = read_keys(rig);
    std::vector<int> ends = pick_saves(rig, session, keys);
    ends.push_back(session.frames);
    run_in_pieces(
        rig, ends, [&] { boot_and_type(rig, session); },
        [&](int first, int end) {
            run_after_command(rig, keys, first, end, "resumed");
            if (end == session.frames) {
                std::ifstream file(rig.dir / "screen");
                const std::string expected((std::istreambuf_iterator<char>(file)), {});
                EXPECT_EQ(screen_text(), expected);
            }
        });
    expect_same_traces(rig, session.frames);
    if (session.heard) {
        expect_same_samples(rig);
    }
}

const Moment kWaitingForAKey{"in INT 18h waiting for a key",
                             [] { return cpu.cs() == rom::kBiosSegment && cpu.ip == rom::kCellInt18; }};

// Types X a while after the program has said that it waits for a key.
std::function<void(int, KeyScript&)> key_when_waiting() {
    return [typed = false](int frame, KeyScript& keys) mutable {
        if (!typed && screen_text().find("\nWAITING\n") != std::string::npos) {
            typed = true;
            const KeyStroke x = strokes_for("x").front();
            keys.insert({frame + 12, {true, x}});
            keys.insert({frame + 12 + kFramesDown, {false, x}});
        }
    };
}

class DosStateHard : public DosTest {};

// A long ENTER often takes the frame's last clocks, so that the frame ends between it and the HLT behind it
// with the timer's request waiting: the handler must return to the HLT, which has not run yet, and the HLT
// wait for the next.
TEST_F(DosStateHard, SavedBetweenAnInstructionAndTheHltBehindIt) {
    expect_resumed_at_hard_moments({
        .program = {"dos_haltenter", "HALTENTR"},
        .command = "HALTENTR",
        .frames = 150,
        .moments = {{"before a HLT that has not run",
                     [] {
                         const u32 at = cpu.cs_base + cpu.ip;
                         return mem_read8(at) == kOpcodeHlt && cpu.interpreter.halted_at != at;
                     }}},
        .answer = "ROUNDS=24000 TICKS=",
    });
}

// Saves with a segment's hidden base apart from its selector, in the middle of a REP MOVSW with a segment
// override, while the graphic GDC draws figures given one after another, with the beeper sounding,
// and inside the BIOS while it waits for a key.
TEST_F(DosStateHard, SavedInLoadallMovsGdcAndKeyWaits) {
    expect_resumed_at_hard_moments({
        .program = {"dos_hardmix", "HARDMIX"},
        .command = "HARDMIX",
        .frames = 500,
        .moments =
            {
                {"with DS's base apart", [] { return cpu.ds_base != cpu.ds() * 16U; }},
                {"inside REP MOVSW",
                 [] {
                     return mem_read16(cpu.cs_base + cpu.ip) == 0x2EF3 && cpu.cx() != 0 && cpu.cx() != 0x7000;
                 }},
                {"while the GDC draws", [] { return (gdc.busy_status & kGdcStatusDrawing) != 0; }, 3},
                {"with the beeper on", [] { return (sysport_port_c & kSysportBeeperOff) == 0; }, 5},
                kWaitingForAKey,
            },
        .answer = "\nLOADALL BAD=0 MOVS BAD=0 KEY=2A78\n",
        .heard = true,
        .react = key_when_waiting(),
    });
}

// Saves in the middle of a REPE CMPSB, a REPNE SCASB and a REP OUTSB into the 86 board's PCM FIFO, each cut
// short at the end of a slice and resumed from its first prefix, with the timer's interrupts coming in
// between its elements.
TEST_F(DosStateHard, SavedInsideRepeatedComparesScansAndOutputs) {
    machine_config.sound_board = 4;
    const auto inside = [](u16 opcode) {
        return [opcode] {
            return mem_read16(cpu.cs_base + cpu.ip) == opcode && cpu.cx() != 0 && cpu.cx() != 60000;
        };
    };
    constexpr int kRounds = 6;
    // Behind each of the three CX is 0 and SI and DI are at 60000; and the FIFO is full.
    constexpr int kRoundSum = 3 * (60000 + 60000) + 1;
    expect_resumed_at_hard_moments({
        .program = {"dos_repcut", "REPCUT"},
        .command = "REPCUT S",
        .frames = 400,
        .moments = {{"inside REPE CMPSB", inside(0xA6F3), 2},
                    {"inside REPNE SCASB", inside(0xAEF2), 2},
                    {"inside REP OUTSB", inside(0x6EF3), 2}},
        .answer = "\nSUM=" + std::to_string((kRounds * kRoundSum) & 0xFFFF) + "\n",
    });
}

// Floppy work with saves with the controller between a command and its result, with a DMA transfer in
// flight, with a seek under way and with the controller's interrupt still to come: DOS copying a large file
// through the disk BIOS, saved inside INT 1Bh too as it waits for the interrupt; and a loader that drives
// the controller and the DMA controller itself.
TEST_F(DosStateHard, SavedInTheMiddleOfFloppyTransfers) {
    Bytes big(150000);
    for (std::size_t i = 0; i < big.size(); ++i) {
        big[i] = static_cast<u8>(i * 7 + (i >> 10));
    }
    const Moment between{"between a command and its result", [] { return fdc.phase != FdcPhase::Idle; }};
    const Moment before_interrupt{"before the controller's interrupt",
                                  [] { return sched_is_armed(EventId::FdcInterrupt); }};
    {
        SCOPED_TRACE("copy");
        expect_resumed_at_hard_moments({
            .big = big,
            .command = "COPY A:\\BIG.DAT A:\\BIG2.DAT",
            .frames = 500,
            .moments =
                {
                    between,
                    before_interrupt,
                    {"inside a seek", [] { return seeksnd_is_busy(); }},
                    {"in INT 1Bh waiting for the controller",
                     [] { return cpu.cs() == rom::kBiosSegment && cpu.ip == rom::kCellFloppyWait; }},
                },
            .answer = "=>> A:\\BIG2.DAT\nA:\\>",
            .check_outcome =
                [&](const StateRig& rig) {
                    const auto copied = fat12_root_file(read_file(rig.dir / kDosFloppy), "BIG2.DAT");
                    ASSERT_TRUE(copied.has_value());
                    EXPECT_TRUE(*copied == big);
                },
        });
    }
    if (HasFailure()) {
        return;
    }
    SCOPED_TRACE("loader");
    constexpr DosProgram kLoader{"dos_fdcdma", "FDCDMA"};
    constexpr std::size_t kCylinderBytes = 2 * 8 * 1024;
    const Bytes floppy = dos_floppy_with({kLoader});
    u16 sum = 0;
    for (std::size_t i = 0; i < 6 * kCylinderBytes; ++i) {
        sum = static_cast<u16>(sum + floppy[i]);
    }
    expect_resumed_at_hard_moments({
        .program = kLoader,
        .command = "FDCDMA",
        .frames = 300,
        .moments = {between, {"with a DMA transfer in flight", [] { return dmac.working != 0; }}},
        .answer = "\nSUM=" + std::to_string(sum) + " BAD=0\nA:\\>",
    });
}

// A copy-protection check reads a sector with a data error twice, and an original disk reads differently
// each time; the machine is saved between the two reads, while the program waits for a key.
TEST_F(DosStateHard, SavedInTheMiddleOfACopyProtectionCheck) {
    Bytes data(1024, 0x55);
    data[1] = 0x00;  // a long run of equal bits, which a drive loses count in
    const D88Disk disk{.tracks = {{{.id = {0, 0, 1, 3}, .data = data, .status = 0xB0}}}};
    expect_resumed_at_hard_moments({
        .program = {"dos_weakread", "WEAKREAD"},
        .insert_disks = [&](StateRig& rig) { diskbind_insert_fdd(1, rig.dir.put("weak.d88", disk.bytes())); },
        .command = "WEAKREAD",
        .frames = 120,
        .moments = {kWaitingForAKey},
        .answer = "\nSTATUS=B0B0 DIFFER=1\n",
        .react = key_when_waiting(),
    });
}

}  // namespace
}  // namespace mge::test
