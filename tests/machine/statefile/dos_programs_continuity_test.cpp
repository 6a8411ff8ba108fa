// Programs under a real DOS, saved and resumed in fresh processes while they are busy: a resident music
// driver on the sound board's timer beside a copy, a large file written and copied on a hard disk, a stay in
// protected mode, the players of digital sound, a MIDI driver and a single-stepping debugger. The resumed
// machine must run exactly as one that never stopped. And what the check of a saved machine says of disks
// changed or gone on the host, and the keys that were down, or not yet read, at the save.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "continuity.h"
#include "core/cpu/cpu.h"
#include "devices/pic.h"
#include "platform/memory/audio.h"
#include "sound/stream/sound_stream.h"
#include "storage/disk_binding.h"
#include "support/audio.h"
#include "support/disk_images.h"
#include "support/dos_console.h"
#include "support/fat12.h"
#include "support/rhythm_tones.h"
#include "support/virtual_keys.h"
#include "video/egc/egc.h"
#include "video/vram.h"

namespace mge::test {
namespace {

using testing::HasSubstr;

// A key that goes down or comes up at the start of a frame; or, with a signal, a signal to the program.
struct KeyEvent {
    int frame;
    bool down;
    KeyStroke stroke;
    u8 signal = 0;
};

// What a session is: the disks, what is typed at each prompt, and what the uninterrupted run must show.
struct Session {
    std::function<void(StateRig&)> insert_disks;  // after the power is on; a hard disk goes before it
    std::function<void(StateRig&)> attach_before_power = {};
    std::vector<std::string> commands;
    std::vector<std::string> disks;  // in the rig's folder, traced each frame and compared at the end
    int max_frames = 1500;
    std::function<void(StateRig&)> check_outcome = {};
    std::function<void()> configure_resumed = {};  // machine_config in a resumed process, before its power
    int spacing = 5;
    int every_frame_from = -1;  // for a stretch, a save after every frame
    int every_frame_to = -1;
    std::function<bool()> mark = {};  // frames at which this holds are listed, for a test to look at
    // After each frame of the uninterrupted run, while a program runs: what it schedules, from the next
    // frame.
    std::function<void(int frame, std::multimap<int, KeyEvent>& script)> react = {};
};

constexpr int kGap = 6;    // frames between the prompt and the first key
constexpr int kTail = 30;  // frames after the last prompt

std::string disk_digests(const StateRig& rig, const Session& session) {
    std::string line;
    for (const std::string& disk : session.disks) {
        line += disk + " " + std::to_string(digest(read_file(rig.dir / disk))) + " ";
    }
    return line;
}

std::vector<s16> rig_audio;

void trace_frames_keeping_audio(StateRig& rig, std::string_view file_name) {
    std::ofstream trace(rig.dir / file_name, std::ios::app);
    interrupt_entries = {};
    cpu_interrupt_hook = note_interrupt_entry;
    rig.run_frames(1);
    cpu_interrupt_hook = nullptr;
    while (snd_frames_ready() >= platform::memory::audio_block_frames()) {
        platform::memory::pull_audio_block(rig_audio);
    }
    const Picture picture = rig.picture();
    trace << "clock " << cpu_now() << " cs " << cpu.segments[kCs] << " ip " << cpu.ip << " memory "
          << digest(guest_area(0, kRomShadow)) << " text "
          << digest(guest_area(kTextVram, kCgWindow - kTextVram)) << " page "
          << digest(guest_area(kSecondPage + kPlaneE, kPlaneSize)) << " extended "
          << digest({cpu.extmem, cpu.extmem_size}) << " disk " << digest(read_file(rig.dir / kDosFloppy))
          << " interrupts " << interrupt_entries.count << ' ' << interrupt_entries.digest << " picture "
          << digest({reinterpret_cast<const u8*>(picture.pixels.data()), 2 * picture.pixels.size()}) << '\n';
}

// A frame's line, as trace_frames writes it, and what it played, in a file of its own.
void trace(StateRig& rig, const Session& session, std::string_view name) {
    const std::size_t before = rig_audio.size();
    trace_frames_keeping_audio(rig, name);
    std::ofstream(rig.dir / (std::string(name) + ".pcm"), std::ios::app | std::ios::binary)
        .write(reinterpret_cast<const char*>(rig_audio.data() + before),
               static_cast<std::streamsize>(2 * (rig_audio.size() - before)));
    rig_audio.clear();
    std::ofstream(rig.dir / (std::string(name) + ".disks"), std::ios::app)
        << disk_digests(rig, session) << " msw " << cpu.msw << '\n';
}

void apply(StateRig& rig, const std::multimap<int, KeyEvent>& script, int frame) {
    const auto [from, to] = script.equal_range(frame);
    for (auto event = from; event != to; ++event) {
        if (event->second.signal != 0) {
            mem_write8(kSignal, event->second.signal);
        } else {
            (event->second.down ? stroke_down : stroke_up)(rig, event->second.stroke);
        }
    }
}

void write_script(const StateRig& rig, const std::multimap<int, KeyEvent>& script, int frames) {
    std::ofstream file(rig.dir / "script");
    file << frames << '\n';
    for (const auto& [frame, event] : script) {
        file << frame << ' ' << event.down << ' ' << int{event.stroke.virtual_key} << ' '
             << event.stroke.shift << ' ' << int{event.signal} << '\n';
    }
}

std::multimap<int, KeyEvent> read_script(const StateRig& rig, int& frames) {
    std::ifstream file(rig.dir / "script");
    std::multimap<int, KeyEvent> script;
    file >> frames;
    int frame = 0;
    bool down = false;
    int key = 0;
    bool shift = false;
    int signal = 0;
    while (file >> frame >> down >> key >> shift >> signal) {
        script.insert({frame, {frame, down, {static_cast<u8>(key), shift}, static_cast<u8>(signal)}});
    }
    return script;
}

void boot(StateRig& rig, const Session& session) {
    if (session.attach_before_power) {
        session.attach_before_power(rig);
    }
    rig.power_on();
    session.insert_disks(rig);
}

// Types each command once the prompt is back, and writes down when each key went down and up.
void run_uninterrupted(StateRig& rig, const Session& session) {
    boot(rig, session);
    std::multimap<int, KeyEvent> script;
    std::size_t next = 0;
    int idle_from = 0;  // no key is scheduled from here on
    int done_at = -1;
    int frame = 0;
    std::ofstream marks(rig.dir / "marks");
    for (; frame < session.max_frames; ++frame) {
        apply(rig, script, frame);
        trace(rig, session, "uninterrupted");
        if (session.mark && session.mark()) {
            marks << frame << '\n';
        }
        if (session.react && frame + 1 >= idle_from && !at_prompt()) {
            session.react(frame, script);
        }
        if (frame + 1 < idle_from || !at_prompt()) {
            continue;
        }
        if (next < session.commands.size()) {
            int at = frame + 1 + kGap;
            for (const KeyStroke stroke : strokes_for(session.commands[next])) {
                script.insert({at, {at, true, stroke}});
                script.insert({at + kFramesDown, {at + kFramesDown, false, stroke}});
                at += kFramesPerStroke;
            }
            idle_from = at;
            ++next;
        } else if (done_at < 0) {
            done_at = frame;
        } else if (frame >= done_at + kTail) {
            ++frame;
            break;
        }
    }
    EXPECT_EQ(next, session.commands.size()) << screen_text();
    EXPECT_GE(done_at, 0) << "the last command did not end\n" << screen_text();
    write_script(rig, script, frame);
    std::ofstream(rig.dir / "rate") << platform::memory::audio_rate();
    for (const std::string& disk : session.disks) {
        std::filesystem::copy_file(rig.dir / disk, rig.dir / ("uninterrupted." + disk));
    }
    if (session.check_outcome) {
        session.check_outcome(rig);
    }
}

// A key is down when the run that ends before frame `end` is saved.
bool key_held_at(const std::multimap<int, KeyEvent>& script, int end) {
    std::map<int, int> down_since;  // by key
    for (const auto& [frame, event] : script) {
        if (event.signal != 0) {
            continue;
        }
        if (event.down && frame < end) {
            down_since[event.stroke.virtual_key] = frame;
        } else if (!event.down && frame < end) {
            down_since.erase(event.stroke.virtual_key);
        }
    }
    for (const auto& [frame, event] : script) {
        if (event.signal == 0 && !event.down && frame == end) {
            return true;
        }
    }
    return !down_since.empty();
}

std::vector<int> run_ends(const Session& session, const std::multimap<int, KeyEvent>& script, int frames) {
    std::vector<int> ends;
    for (int end = 1; end < frames; ++end) {
        const bool dense = end >= session.every_frame_from && end < session.every_frame_to;
        if ((dense || end % session.spacing == 0) && !key_held_at(script, end)) {
            ends.push_back(end);
        }
    }
    ends.push_back(frames);
    return ends;
}

void expect_same_files(const StateRig& rig, std::string_view a, std::string_view b, int frames) {
    std::ifstream uninterrupted(rig.dir / a);
    std::ifstream resumed(rig.dir / b);
    for (int frame = 0; frame < frames; ++frame) {
        std::string expected;
        std::string actual;
        ASSERT_TRUE(std::getline(uninterrupted, expected) && std::getline(resumed, actual))
            << "frame " << frame;
        ASSERT_EQ(actual, expected) << "frame " << frame;
    }
}

// Runs the session uninterrupted, then again, saved and resumed in a fresh process at each end of a run.
void expect_resumed_as_uninterrupted(StateRig& rig, const Session& session) {
    in_fresh_process([&] { run_uninterrupted(rig, session); });
    if (testing::Test::HasFailure()) {
        return;
    }
    int frames = 0;
    const std::multimap<int, KeyEvent> script = read_script(rig, frames);
    run_in_pieces(
        rig, run_ends(session, script, frames), [&] { boot(rig, session); },
        [&](int first, int end) {
            for (int frame = first; frame < end; ++frame) {
                apply(rig, script, frame);
                trace(rig, session, "resumed");
            }
        },
        session.configure_resumed);
    if (testing::Test::HasFailure()) {
        return;
    }
    expect_same_files(rig, "uninterrupted", "resumed", frames);
    expect_same_files(rig, "uninterrupted.disks", "resumed.disks", frames);
    for (const std::string& disk : session.disks) {
        EXPECT_TRUE(read_file(rig.dir / disk) == read_file(rig.dir / ("uninterrupted." + disk))) << disk;
    }
}

Bytes big_file(std::size_t size) {
    Bytes big(size);
    for (std::size_t i = 0; i < big.size(); ++i) {
        big[i] = static_cast<u8>(i * 7 + (i >> 9));
    }
    return big;
}

Signal heard(const StateRig& rig, std::string_view name) {
    const std::vector<s16> samples = recorded_samples(rig, name);
    u32 rate = 0;
    std::ifstream(rig.dir / "rate") >> rate;
    return Recording::from_samples(samples, rate).left;
}

// The resumed run sounds where the uninterrupted one does, at its pitch, in windows of 10 ms.
void expect_same_music(const StateRig& rig) {
    constexpr int kLoud = 1000;
    constexpr double kWindow = 0.01;
    const Signal uninterrupted = heard(rig, "uninterrupted.pcm");
    const Signal resumed = heard(rig, "resumed.pcm");
    ASSERT_GT(uninterrupted.rate, 0U);
    EXPECT_NEAR(static_cast<double>(resumed.samples.size()),
                static_cast<double>(uninterrupted.samples.size()), uninterrupted.rate * 0.05);
    const double total = static_cast<double>(uninterrupted.samples.size()) / uninterrupted.rate;
    std::vector<std::pair<double, double>> gaps;
    std::ifstream gap_file(rig.dir / "gaps");
    for (std::size_t from = 0, to = 0; gap_file >> from >> to;) {
        gaps.emplace_back(static_cast<double>(from) / uninterrupted.rate - 0.002,
                          static_cast<double>(to) / uninterrupted.rate + 0.002);
    }
    const auto in_gap = [&](double from, double to) {
        return std::ranges::any_of(gaps,
                                   [&](const auto& gap) { return from < gap.second && gap.first < to; });
    };
    int loud = 0;
    std::string differences;
    for (double t = 0; t + kWindow <= total; t += kWindow) {
        const Signal a = uninterrupted.part(t, t + kWindow);
        const Signal b = resumed.part(t, t + kWindow);
        const bool loud_a = a.peak() > kLoud;
        const bool loud_b = b.peak() > kLoud;
        loud += loud_a ? 1 : 0;
        // An envelope is not saved, so that the edges of a note may differ by a little.
        const bool far_apart = std::max(a.peak(), b.peak()) > 2 * std::min(a.peak(), b.peak()) + kLoud;
        if (loud_a != loud_b && far_apart && !in_gap(t, t + kWindow)) {
            differences += " at " + std::to_string(t) + (loud_a ? " silent" : " loud");
        }
    }
    for (double t = 0; t + 0.1 <= total; t += 0.1) {
        const double a = uninterrupted.part(t, t + 0.1).pitch();
        const double b = resumed.part(t, t + 0.1).pitch();
        if (uninterrupted.part(t, t + 0.1).peak() > kLoud && resumed.part(t, t + 0.1).peak() > kLoud &&
            std::abs(a - b) > a / 100 && !in_gap(t, t + 0.1)) {
            differences +=
                " pitch at " + std::to_string(t) + " " + std::to_string(a) + " " + std::to_string(b);
        }
    }
    EXPECT_GT(loud, 100) << "nothing much was played";
    EXPECT_EQ(differences, "");
}

// The resumed run plays the very samples of the uninterrupted one, but where a load left a gap: the first
// frames that differ, each with how far it lies behind the last load before it.
void expect_same_samples(const StateRig& rig) {
    const std::vector<s16> uninterrupted = recorded_samples(rig, "uninterrupted.pcm");
    const std::vector<s16> resumed = recorded_samples(rig, "resumed.pcm");
    const std::vector<std::pair<std::size_t, std::size_t>> gaps = recorded_gaps(rig);
    const std::size_t frames = std::min(uninterrupted.size(), resumed.size()) / 2;
    // The uninterrupted run keeps back what is less than a block at its end.
    EXPECT_LE(uninterrupted.size(), resumed.size());
    u32 rate = 0;
    std::ifstream(rig.dir / "rate") >> rate;
    EXPECT_LE(resumed.size(), uninterrupted.size() + 2 * rate / 10);
    std::size_t compared = 0;
    std::size_t differing = 0;
    std::string first;
    int loud = 0;
    for (std::size_t frame = 0, gap = 0; frame < frames; ++frame) {
        while (gap < gaps.size() && gaps[gap].second <= frame) {
            ++gap;
        }
        if (gap < gaps.size() && gaps[gap].first <= frame) {
            continue;
        }
        ++compared;
        loud += std::abs(uninterrupted[2 * frame]) > 1000 ? 1 : 0;
        if (uninterrupted[2 * frame] == resumed[2 * frame] &&
            uninterrupted[2 * frame + 1] == resumed[2 * frame + 1]) {
            continue;
        }
        if (++differing <= 5) {
            const std::size_t load = gap > 0 ? gaps[gap - 1].second : 0;
            first += " frame " + std::to_string(frame) + " (" + std::to_string(frame - load) +
                     " after a load) " + std::to_string(uninterrupted[2 * frame]) + "/" +
                     std::to_string(resumed[2 * frame]);
        }
    }
    EXPECT_GT(loud, 10000) << "nothing much was played";
    EXPECT_GT(compared, frames / 2);
    EXPECT_EQ(differing, 0U) << "of " << compared << ":" << first;
}

// Where each note begins: the first loud sample after at least 10 ms of quiet.
std::vector<double> note_onsets(const Signal& signal, int loud) {
    std::vector<double> onsets;
    for (double t = 0; t < signal.seconds();) {
        const double onset = signal.onset(t, signal.seconds(), loud);
        if (onset < 0) {
            break;
        }
        if (onset < 0.01 || signal.part(onset - 0.01, onset).peak() <= loud) {
            onsets.push_back(onset);
        }
        t = onset + 0.001;
        while (t < signal.seconds() && signal.part(t, t + 0.01).peak() > loud) {
            t += 0.001;
        }
    }
    return onsets;
}

// A note that sounds at a save is not heard after the load, but every note that begins in the resumed run
// begins when and at the pitch that it does in the uninterrupted one, and no other.
void expect_same_notes(const StateRig& rig) {
    constexpr int kLoud = 300;
    const Signal uninterrupted = heard(rig, "uninterrupted.pcm");
    const Signal resumed = heard(rig, "resumed.pcm");
    std::vector<std::pair<double, double>> gaps;
    std::ifstream gap_file(rig.dir / "gaps");
    for (std::size_t from = 0, to = 0; gap_file >> from >> to;) {
        gaps.emplace_back(static_cast<double>(from) / uninterrupted.rate - 0.01,
                          static_cast<double>(to) / uninterrupted.rate + 0.01);
    }
    const auto in_gap = [&](double t) {
        return std::ranges::any_of(gaps, [&](const auto& gap) { return gap.first < t && t < gap.second; });
    };
    const std::vector<double> expected = note_onsets(uninterrupted, kLoud);
    const std::vector<double> actual = note_onsets(resumed, kLoud);
    std::string differences;
    for (const double onset : expected) {
        const auto found =
            std::ranges::find_if(actual, [&](double t) { return std::abs(t - onset) < 0.001; });
        if (found == actual.end()) {
            differences += in_gap(onset) ? "" : " missing at " + std::to_string(onset);
            continue;
        }
        // A note that begins where a load falls may be cut by it.
        if (in_gap(onset)) {
            continue;
        }
        // Up to the next load, which silences it.
        double end = onset + 0.1;
        for (const auto& gap : gaps) {
            if (gap.first > onset && gap.first < end) {
                end = gap.first;
            }
        }
        if (end < onset + 0.05) {
            continue;
        }
        const double a = uninterrupted.part(onset + 0.02, end).pitch();
        const double b = resumed.part(onset + 0.02, end).pitch();
        if (std::abs(a - b) > a / 200) {
            differences +=
                " pitch at " + std::to_string(onset) + " " + std::to_string(a) + " " + std::to_string(b);
        }
    }
    for (const double onset : actual) {
        if (std::ranges::none_of(expected, [&](double t) { return std::abs(t - onset) < 0.001; }) &&
            !in_gap(onset)) {
            differences += " extra at " + std::to_string(onset);
        }
    }
    EXPECT_GT(expected.size(), 12U) << "too few notes";
    EXPECT_EQ(differences, "");
}

class DosState : public DosTest {};

// The driver's notes sound on their ticks and the copy is whole, though the resumed processes' settings name
// another board with other jumpers: the file says which board this is, and how it is set.
TEST_F(DosState, MusicDriverAndACopyResumedAsIfNeverStopped) {
    StateRig rig({"", Board::Board86});
    machine_config.board86_jumpers = 0x7F;
    machine_config.seek_sound = false;  // only the music is to be compared
    Bytes floppy = dos_floppy_with({{"dos_music_tsr", "MUSICTSR"}, {"dos_music_off", "MUSICOFF"}});
    const Bytes big = big_file(100000);
    ASSERT_TRUE(fat12_add_root_file(floppy, "BIG.DAT", big));
    Session session{
        .insert_disks = [&](StateRig& r) { diskbind_insert_fdd(0, r.dir.put(kDosFloppy, floppy)); },
        .commands = {"MUSICTSR", "COPY A:\\BIG.DAT A:\\BIG2.DAT", "MUSICOFF"},
        .disks = {std::string(kDosFloppy)},
        .check_outcome =
            [&](StateRig& r) {
                const std::string answer = answer_to("MUSICOFF");
                EXPECT_GT(number_after(answer, "TICKS="), 100) << screen_text();
                EXPECT_EQ(number_after(answer, " NOFLAG="), 0) << screen_text();
                const auto copied = fat12_root_file(read_file(r.dir / kDosFloppy), "BIG2.DAT");
                ASSERT_TRUE(copied.has_value());
                EXPECT_TRUE(*copied == big);
            },
        // The file says what board this is and how it is set.
        .configure_resumed =
            [] {
                machine_config.board86_jumpers = 0x00;
                machine_config.sound_board = static_cast<u8>(Board::Board26);
            },
        .spacing = 3,
    };
    expect_resumed_as_uninterrupted(rig, session);
    expect_same_music(rig);
}

// The resident players of digital sound, each with a copy beside it: the 86 board's PCM fed from its FIFO's
// interrupt, the 118's codec reading a looping buffer by DMA, the OPNA's ADPCM playing its memory over and
// over. Saved every few frames, each is heard sample for sample as in the run that never stopped.
TEST_F(DosState, SamplePlayersAndACopyResumedAsIfNeverStopped) {
    const struct {
        const char* name;
        Board board;
        DosProgram player;
        DosProgram stopper;
        const char* count;
        std::vector<const char*> faults;  // the counts of what went wrong that its stopper prints
    } cases[] = {
        {"pcm",
         Board::Board86,
         {"dos_pcm_tsr", "PCMTSR"},
         {"dos_pcm_off", "PCMOFF"},
         "CHUNKS=",
         {" FOREIGN="}},
        {"codec",
         Board::Board118,
         {"dos_codec_tsr", "CODECTSR"},
         {"dos_codec_off", "CODECOFF"},
         "CHUNKS=",
         {" FOREIGN=", " LATE="}},
        {"adpcm",
         Board::Board86Adpcm,
         {"dos_adpcm_tsr", "ADPCMTSR"},
         {"dos_adpcm_off", "ADPCMOFF"},
         "PASSES=",
         {" NOFLAG=", " BAD="}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StateRig rig({"", c.board});
        machine_config.board86_jumpers = 0x7F;  // 188h, interrupt 12
        machine_config.seek_sound = false;
        Bytes floppy = dos_floppy_with({c.player, c.stopper});
        const Bytes big = big_file(60000);
        ASSERT_TRUE(fat12_add_root_file(floppy, "BIG.DAT", big));
        const std::string stopper(c.stopper.name);
        Session session{
            .insert_disks = [&](StateRig& r) { diskbind_insert_fdd(0, r.dir.put(kDosFloppy, floppy)); },
            .commands = {std::string(c.player.name), "COPY A:\\BIG.DAT A:\\BIG2.DAT", stopper},
            .disks = {std::string(kDosFloppy)},
            .check_outcome =
                [&](StateRig& r) {
                    const std::string answer = answer_to(stopper);
                    EXPECT_GT(number_after(answer, c.count), 3) << screen_text();
                    for (const char* fault : c.faults) {
                        EXPECT_EQ(number_after(answer, fault), 0) << fault << screen_text();
                    }
                    const auto copied = fat12_root_file(read_file(r.dir / kDosFloppy), "BIG2.DAT");
                    ASSERT_TRUE(copied.has_value());
                    EXPECT_TRUE(*copied == big);
                },
            .spacing = 4,
        };
        expect_resumed_as_uninterrupted(rig, session);
        expect_same_samples(rig);
        if (testing::Test::HasFailure()) {
            return;
        }
    }
}

// The resident driver of the MIDI interface in its intelligent mode, fed from the board's interrupt beside a
// copy: the board's tracks, conductor and clock to the host go on from each save as if it had never stopped.
TEST_F(DosState, MidiDriverAndACopyResumedAsIfNeverStopped) {
    StateRig rig({"", Board::Board86});
    machine_config.seek_sound = false;
    Bytes floppy = dos_floppy_with({{"dos_midi_tsr", "MIDITSR"}, {"dos_midi_off", "MIDIOFF"}});
    const Bytes big = big_file(200000);
    ASSERT_TRUE(fat12_add_root_file(floppy, "BIG.DAT", big));
    Session session{
        .insert_disks = [&](StateRig& r) { diskbind_insert_fdd(0, r.dir.put(kDosFloppy, floppy)); },
        .commands = {"MIDITSR", "COPY A:\\BIG.DAT A:\\BIG2.DAT", "MIDIOFF"},
        .disks = {std::string(kDosFloppy)},
        .check_outcome =
            [&](StateRig&) {
                const std::string answer = answer_to("MIDIOFF");
                EXPECT_GT(number_after(answer, "TRACK="), 20) << screen_text();
                EXPECT_EQ(number_after(answer, " TEMPO="), 120) << screen_text();
                EXPECT_EQ(number_after(answer, " BAD="), 0) << screen_text();
            },
        .spacing = 5,
    };
    expect_resumed_as_uninterrupted(rig, session);
    expect_same_notes(rig);
}

// A player sets the synthesizer up through the MIDI interface in UART mode, a byte at a time, and plays notes
// through each setting; the saves fall between the bytes of its messages, exclusive ones too.
TEST_F(DosState, MidiSetupSentByteByByteResumedAsIfNeverStopped) {
    StateRig rig({"", Board::Board86});
    machine_config.seek_sound = false;
    const Bytes floppy = dos_floppy_with({{"dos_midi_setup", "MIDISET"}});
    Session session{
        .insert_disks = [&](StateRig& r) { diskbind_insert_fdd(0, r.dir.put(kDosFloppy, floppy)); },
        .commands = {"MIDISET"},
        .disks = {std::string(kDosFloppy)},
        .check_outcome =
            [&](StateRig&) {
                const std::string answer = answer_to("MIDISET");
                EXPECT_EQ(number_after(answer, "BYTES="), 187) << screen_text();
                EXPECT_EQ(number_after(answer, " BAD="), 0) << screen_text();
            },
        .spacing = 5,
    };
    expect_resumed_as_uninterrupted(rig, session);
    expect_same_notes(rig);
}

// A debugger single-steps a program, the BIOS and DOS; many of the saves fall while TF is set.
TEST_F(DosState, SingleSteppingResumedAsIfNeverStopped) {
    StateRig rig({"", Board::Board86});
    const Bytes floppy = dos_floppy_with({{"dos_step", "STEP"}});
    Session session{
        .insert_disks = [&](StateRig& r) { diskbind_insert_fdd(0, r.dir.put(kDosFloppy, floppy)); },
        .commands = {"STEP"},
        .disks = {std::string(kDosFloppy)},
        .check_outcome =
            [&](StateRig&) {
                const std::string answer = answer_to("STEP");
                EXPECT_THAT(answer, HasSubstr("\nSTEP done\n")) << screen_text();
                EXPECT_THAT(answer, HasSubstr("\nLOOP STEPS=6001 MISSES=0 ")) << screen_text();
                EXPECT_THAT(answer, HasSubstr("\nDOS STEPS=9 MISSES=0 ")) << screen_text();
                EXPECT_THAT(answer, HasSubstr("\nTFBAD=0 SHADOWBAD=0 ")) << screen_text();
            },
        .spacing = 1,
        .mark = [] { return (cpu.flags & kFlagTrap) != 0; },
    };
    expect_resumed_as_uninterrupted(rig, session);
    std::ifstream marks(rig.dir / "marks");
    int count = 0;
    for (std::string line; std::getline(marks, line);) {
        ++count;
    }
    EXPECT_GE(count, 2) << "frames that ended with TF set";
}

// Several of the saves fall while the program is in protected mode, and it comes back through the reset.
TEST_F(DosState, ProtectedModeResumedAsIfNeverStopped) {
    StateRig rig({"", Board::Board86});
    const Bytes floppy = dos_floppy_with({{"dos_pmode", "PMODE"}});
    Session session{
        .insert_disks = [&](StateRig& r) { diskbind_insert_fdd(0, r.dir.put(kDosFloppy, floppy)); },
        .commands = {"PMODE", "DIR"},
        .disks = {std::string(kDosFloppy)},
        .max_frames = 2500,
        .check_outcome =
            [&](StateRig&) { EXPECT_THAT(answer_to("PMODE"), HasSubstr("\nPMODE done\n")) << screen_text(); },
        .spacing = 3,
        .mark = [] { return (cpu.msw & kMswProtected) != 0; },
    };
    expect_resumed_as_uninterrupted(rig, session);
    std::ifstream marks(rig.dir / "marks");
    int count = 0;
    for (std::string line; std::getline(marks, line);) {
        ++count;
    }
    EXPECT_GT(count, 5) << "frames that ended in protected mode";
}

// On a hard disk of 512-byte sectors, the DOS's transfers are saved in their middle.
TEST_F(DosState, LargeFileOnAHardDiskResumedAsIfNeverStopped) {
    const DosHardDisk& hard_disk = kDosHardDisks[1];
    StateRig rig({"", Board::Board86});
    const Bytes floppy = dos_floppy_with({{"dos_files", "DOSFILE"}});
    Session session{
        .insert_disks = [&](StateRig& r) { diskbind_insert_fdd(0, r.dir.put(kDosFloppy, floppy)); },
        .attach_before_power = [&](StateRig& r) { attach_hard_disk(r, hard_disk); },
        .commands = {"DOSFILE W C:\\BIG.DAT", "COPY C:\\BIG.DAT A:\\BIG.DAT"},
        .disks = {std::string(kDosFloppy), hard_disk.name},
        .max_frames = 3000,
        .check_outcome =
            [&](StateRig&) {
                EXPECT_THAT(answer_to("DOSFILE W C:\\BIG.DAT"), HasSubstr("WRITE OK")) << screen_text();
            },
        .spacing = 8,
    };
    expect_resumed_as_uninterrupted(rig, session);
}

// Frames that the marks of a session list.
int marked_frames(const StateRig& rig) {
    std::ifstream marks(rig.dir / "marks");
    int count = 0;
    for (std::string line; std::getline(marks, line);) {
        ++count;
    }
    return count;
}

// The OPNA's rhythm section and second bank played by a resident driver on timer A beside a copy: every
// drum and tone that begins in the resumed run begins when and at the pitch that it does in the run that
// never stopped.
TEST_F(DosState, RhythmDriverAndACopyResumedAsIfNeverStopped) {
    StateRig rig({"", Board::Board86});
    machine_config.seek_sound = false;
    for (const Tone& tone : kTones) {
        rig.dir.put(tone.file, tone_file(tone));
    }
    Bytes floppy = dos_floppy_with({{"dos_rhythm_tsr", "RHYTHM"}, {"dos_board_off", "BOARDOFF"}});
    const Bytes big = big_file(200000);
    ASSERT_TRUE(fat12_add_root_file(floppy, "BIG.DAT", big));
    Session session{
        .insert_disks = [&](StateRig& r) { diskbind_insert_fdd(0, r.dir.put(kDosFloppy, floppy)); },
        .commands = {"RHYTHM", "COPY A:\\BIG.DAT A:\\BIG2.DAT", "BOARDOFF"},
        .disks = {std::string(kDosFloppy)},
        .check_outcome =
            [&](StateRig& r) {
                const std::string answer = answer_to("BOARDOFF");
                EXPECT_GT(number_after(answer, "TICKS="), 100) << screen_text();
                EXPECT_EQ(number_after(answer, " BAD="), 0) << screen_text();
                const auto copied = fat12_root_file(read_file(r.dir / kDosFloppy), "BIG2.DAT");
                ASSERT_TRUE(copied.has_value());
                EXPECT_TRUE(*copied == big);
            },
        .spacing = 4,
    };
    expect_resumed_as_uninterrupted(rig, session);
    expect_same_notes(rig);
}

// The EGC's block moves and raster operations, saved every frame while they run, one of the saves between
// two moves with the EGC set for the one before; then a key, and DOS goes on with the EGC left on.
TEST_F(DosState, EgcBlockMovesResumedAsIfNeverStopped) {
    StateRig rig({"", Board::Board86, "VX", kBaseClock2MHz});
    machine_config.multiple = 1;  // slow enough that a frame ends between the moves
    const Bytes floppy = dos_floppy_with({{"dos_blit", "BLIT"}});
    bool answered = false;
    Session session{
        .insert_disks = [&](StateRig& r) { diskbind_insert_fdd(0, r.dir.put(kDosFloppy, floppy)); },
        .commands = {"BLIT ON", "ECHO hello > A:\\T.TXT"},
        .disks = {std::string(kDosFloppy)},
        .check_outcome =
            [&](StateRig& r) {
                EXPECT_THAT(answer_to("BLIT ON"), HasSubstr("EGC ON")) << screen_text();
                const auto file = fat12_root_file(read_file(r.dir / kDosFloppy), "T.TXT");
                ASSERT_TRUE(file.has_value());
                EXPECT_EQ(std::string(file->begin(), file->end()), "hello \r\n");
            },
        .spacing = 1,
        // The EGC on, with the registers of a move other than the last.
        .mark = [] { return (vram_access_mode & kVramEgc) != 0 && egc.length != 499; },
        .react =
            [&](int frame, std::multimap<int, KeyEvent>& script) {
                if (!answered && screen_text().find("DRAWN R=") != std::string::npos) {
                    answered = true;
                    const KeyStroke x = strokes_for("X").front();
                    script.insert({frame + 10, {frame + 10, true, x}});
                    script.insert({frame + 12, {frame + 12, false, x}});
                }
            },
    };
    expect_resumed_as_uninterrupted(rig, session);
    EXPECT_GE(marked_frames(rig), 1) << "frames that ended among the moves";
}

// Handlers nested through the controller pair: many saves fall while levels are in service on the master
// and the slave, and some in the special mask mode. The program runs twice, for more frames to end while a
// level is in service.
TEST_F(DosState, NestedInterruptHandlersResumedAsIfNeverStopped) {
    StateRig rig({"", Board::Board86});
    const Bytes floppy = dos_floppy_with({{"dos_picnest", "PICNEST"}});
    Session session{
        .insert_disks = [&](StateRig& r) { diskbind_insert_fdd(0, r.dir.put(kDosFloppy, floppy)); },
        .commands = {"PICNEST", "PICNEST"},
        .disks = {std::string(kDosFloppy)},
        .check_outcome =
            [&](StateRig&) {
                const std::string answer = answer_to("PICNEST");
                EXPECT_THAT(answer, HasSubstr("DONE")) << screen_text();
                EXPECT_THAT(answer, HasSubstr("\nT0100 W0400 V0500 w0100\n")) << screen_text();
                EXPECT_THAT(answer, HasSubstr("\nM8020 S8030 s8020 m8020 E0000\n")) << screen_text();
            },
        .spacing = 1,
        .mark = [] { return (pic.master.isr | pic.slave.isr) != 0; },
    };
    expect_resumed_as_uninterrupted(rig, session);
    EXPECT_GE(marked_frames(rig), 2) << "frames that ended with a level in service";
}

// A program that reads the keyboard's port itself: saves fall with keys waiting in the keyboard's queue
// while it keeps interrupts off, with the transmitter left on and nothing to read, and with the answer to a
// command waiting; the program reads every byte as in the run that never stopped.
TEST_F(DosState, KeyboardPortProgramResumedAsIfNeverStopped) {
    StateRig rig({"", Board::Board86});
    const Bytes floppy = dos_floppy_with({{"dos_kbdport", "KBDPORT"}});
    bool started = false;
    const auto key = [](char c) { return strokes_for(std::string(1, c)).front(); };
    Session session{
        .insert_disks = [&](StateRig& r) { diskbind_insert_fdd(0, r.dir.put(kDosFloppy, floppy)); },
        .commands = {"KBDPORT"},
        .disks = {std::string(kDosFloppy)},
        .check_outcome =
            [&](StateRig&) {
                EXPECT_THAT(answer_to("KBDPORT"), HasSubstr("[\n1D 9D 1E 9E\n2D AD 2B AB 1F 9F\nFA A0 80\n"
                                                            "FA FA FA FA 74 FA A0 80 FA FA FC\n"))
                    << screen_text();
            },
        .spacing = 1,
        .react =
            [&](int frame, std::multimap<int, KeyEvent>& script) {
                if (started || screen_text().find("\n[") == std::string::npos) {
                    return;
                }
                started = true;
                const int at = frame + 5;
                const auto stroke = [&](int when, char c) {
                    script.insert({at + when, {at + when, true, key(c)}});
                    script.insert({at + when + 2, {at + when + 2, false, key(c)}});
                };
                const auto signal = [&](int when, u8 value) {
                    script.insert({at + when, {at + when, false, {}, value}});
                };
                stroke(0, 'a');
                stroke(4, 's');
                signal(10, 1);
                signal(16, 2);  // interrupts off: the keys wait
                stroke(20, 'b');
                stroke(24, 'c');
                stroke(28, 'd');
                signal(40, 3);
                signal(46, 1);
                signal(50, 6);  // the transmitter on, nothing to read
                signal(56, 8);  // the identification asked for, interrupts off: its answer waits
                signal(64, 3);
                signal(70, 1);
                signal(74, 4);
                signal(84, 1);
                signal(90, 0xFF);
                signal(100, 7);
            },
    };
    expect_resumed_as_uninterrupted(rig, session);
}

// An installer lays a hard disk out through the disk BIOS alone, from an image in a file: saves fall in its
// formats, writes and reads, and the disk ends as in the run that never stopped.
TEST_F(DosState, HardDiskInstallerResumedAsIfNeverStopped) {
    StateRig rig({"", Board::Board86});
    constexpr DiskShape kShape{8, 4, 17, 512};
    const std::vector<DosPartition> partitions = {{.first_cylinder = 1, .cylinders = 7}};
    const Bytes disk = partitioned_disk(kShape, partitions);
    Bytes floppy = dos_floppy_with({{"dos_hdinst", "HDINST"}});
    ASSERT_TRUE(fat12_add_root_file(floppy, "DISK.BIN", disk));
    Session session{
        .insert_disks = [&](StateRig& r) { diskbind_insert_fdd(0, r.dir.put(kDosFloppy, floppy)); },
        .attach_before_power =
            [&](StateRig& r) { diskbind_set_hdd_file(0, r.dir.put("blank.hdi", make_hdi(kShape))); },
        .commands = {"HDINST"},
        .disks = {std::string(kDosFloppy), "blank.hdi"},
        .max_frames = 2500,
        .check_outcome =
            [&](StateRig& r) {
                EXPECT_THAT(answer_to("HDINST"), HasSubstr("DONE DIFF=0\n")) << screen_text();
                EXPECT_TRUE(slice(read_file(r.dir / "blank.hdi"), kHdiHeaderSize, disk.size()) == disk);
            },
        .spacing = 4,
    };
    expect_resumed_as_uninterrupted(rig, session);
}

// The DOS started from a hard disk, with no floppy, copies a large file from a second hard disk and back,
// saved from the bootstrap on. The resumed processes' configuration names another disk: the file says which
// disks the machine has, and the one named is left as it was.
TEST_F(DosState, DosStartedFromAHardDiskAndCopyingBetweenTwoResumedAsIfNeverStopped) {
    StateRig rig({"", Board::Board86});
    machine_config.seek_sound = false;
    constexpr DiskShape kSystemShape{40, 8, 17, 512};
    constexpr DiskShape kDataShape{20, 4, 17, 512};
    const Bytes big = big_file(200000);
    Bytes data = fat12_partitioned_disk(kDataShape);
    const std::size_t data_at = fat12_partition_offset(kDataShape);
    Bytes data_volume = slice(data, data_at, data.size() - data_at);
    ASSERT_TRUE(fat12_add_root_file(data_volume, "BIG.DAT", big));
    std::ranges::copy(data_volume, data.begin() + data_at);
    const Bytes other = make_hdi(kDataShape, fat12_partitioned_disk(kDataShape));
    Session session{
        .insert_disks = [](StateRig&) {},
        .attach_before_power =
            [&](StateRig& r) {
                diskbind_set_hdd_file(
                    0, r.dir.put("system.hdi", make_hdi(kSystemShape, dos_system_hard_disk(kSystemShape))));
                diskbind_set_hdd_file(1, r.dir.put("data.nhd", make_nhd(kDataShape, data)));
            },
        .commands = {"COPY B:\\BIG.DAT A:\\BIG.DAT", "COPY A:\\BIG.DAT B:\\BIG2.DAT"},
        .disks = {"system.hdi", "data.nhd"},
        .max_frames = 3000,
        .check_outcome =
            [&](StateRig& r) {
                EXPECT_TRUE(screen_shows("AUTOEXEC from the hard disk")) << screen_text();
                const Bytes written = read_file(r.dir / "data.nhd");
                EXPECT_EQ(fat12_root_file(std::span(written).subspan(kNhdHeaderSize + data_at), "BIG2.DAT"),
                          big)
                    << screen_text();
            },
        .configure_resumed =
            [&] {
                diskbind_set_hdd_file(0, rig.dir.put("other.hdi", other));
                diskbind_set_hdd_file(1, "");
            },
        .spacing = 8,
    };
    expect_resumed_as_uninterrupted(rig, session);
    EXPECT_TRUE(read_file(rig.dir / "other.hdi") == other);
}

// A hard disk gone from the host between the save and the load is named by the check; a user who goes on
// finds it missing, and the machine runs on.
TEST_F(DosState, AHardDiskGoneFromTheHostIsReportedAndTheMachineRunsOn) {
    StateRig rig({"", Board::Board86});
    const Bytes floppy = dos_floppy_with({});
    const DosHardDisk& hard_disk = kDosHardDisks[1];
    in_fresh_process([&] {
        attach_hard_disk(rig, hard_disk);
        ASSERT_TRUE(boot_dos(rig, floppy)) << screen_text();
        EXPECT_THAT(run_command(rig, "ECHO x > C:\\X.TXT"), testing::Not(HasSubstr("rror"))) << screen_text();
        rig.save();
    });
    std::filesystem::remove(rig.dir / hard_disk.name);
    in_fresh_process([&] {
        rig.power_on();
        EXPECT_EQ(rig.check(), kSnapImageChanged);
        EXPECT_EQ(rig.report.view(), "SASI1: not found\r\n");
        ASSERT_EQ(rig.load(), kSnapOk);
        type_line(rig, "DIR C:");
        rig.run_seconds(3);
        EXPECT_THAT(screen_text(), HasSubstr("drive not ready")) << screen_text();
    });
}

// The host holds no key when the machine is resumed, so a key that was down at the save has come up: the
// guest must not go on reading SHIFT as held.
TEST_F(DosState, AKeyDownAtTheSaveIsUpAfterTheResume) {
    StateRig rig({"", Board::Board86});
    const Bytes floppy = dos_floppy_with({});
    in_fresh_process([&] {
        ASSERT_TRUE(boot_dos(rig, floppy)) << screen_text();
        rig.key_down(kVirtualShift);
        rig.run_frames(3);
        rig.save();
    });
    in_fresh_process([&] {
        rig.power_on();
        ASSERT_EQ(rig.check(), kSnapOk) << rig.report.view();
        ASSERT_EQ(rig.load(), kSnapOk);
        rig.run_frames(3);
        EXPECT_THAT(run_command(rig, "echo a.b"), HasSubstr("\na.b\n")) << screen_text();
    });
}

// Keys typed and let go while the PCM player's handler holds interrupts off wait in the keyboard's interface
// until the guest reads them. A save that falls then must not lose them: after the load the guest reads every
// one, as it would have without the stop.
TEST_F(DosState, KeysNotYetReadAtTheSaveAreReadAfterTheLoad) {
    StateRig rig({"", Board::Board86});
    machine_config.board86_jumpers = 0x7F;
    const Bytes floppy = dos_floppy_with({{"dos_pcm_tsr", "PCMTSR"}});
    in_fresh_process([&] {
        ASSERT_TRUE(boot_dos(rig, floppy)) << screen_text();
        EXPECT_THAT(run_command(rig, "PCMTSR"), HasSubstr("PLAYING")) << screen_text();
        type_line(rig, "REM");  // Return, then this prompt
        rig.run_frames(30);
        const KeyStroke x = strokes_for("X").front();
        int strokes = 0;
        for (bool unread = false; !unread && strokes < 40;) {
            stroke_down(rig, x);
            rig.run_frames(kFramesDown);
            stroke_up(rig, x);
            rig.run_frames(1);
            ++strokes;
            unread = (pic.master.irr & pic_bit(kIrqKeyboard)) != 0;
        }
        ASSERT_LT(strokes, 40) << "the guest read every key at once";
        std::ofstream(rig.dir / "strokes") << strokes;
        rig.save();
    });
    in_fresh_process([&] {
        rig.power_on();
        ASSERT_EQ(rig.check(), kSnapOk) << rig.report.view();
        ASSERT_EQ(rig.load(), kSnapOk);
        rig.run_frames(60);
        int strokes = 0;
        std::ifstream(rig.dir / "strokes") >> strokes;
        const std::vector<std::string> lines = screen_lines();
        const auto prompt = std::ranges::find_if(
            lines.rbegin(), lines.rend(), [](const std::string& line) { return line.starts_with("A:"); });
        ASSERT_NE(prompt, lines.rend()) << screen_text();
        EXPECT_EQ(*prompt, "A:\\>" + std::string(strokes, 'X')) << screen_text();
    });
}

// A floppy and a hard disk written on the host between the save and the load are each named by the check.
TEST_F(DosState, ImagesChangedOnTheHostAreNamedByTheCheck) {
    StateRig rig({"", Board::Board86});
    const Bytes floppy = dos_floppy_with({});
    const DosHardDisk& hard_disk = kDosHardDisks[0];
    in_fresh_process([&] {
        attach_hard_disk(rig, hard_disk);
        ASSERT_TRUE(boot_dos(rig, floppy)) << screen_text();
        EXPECT_THAT(run_command(rig, "ECHO x > C:\\X.TXT"), testing::Not(HasSubstr("rror"))) << screen_text();
        rig.save();
    });
    for (const std::string& name : {std::string(kDosFloppy), std::string(hard_disk.name)}) {
        const auto path = rig.dir / name;
        const auto when = std::filesystem::last_write_time(path);
        Bytes image = read_file(path);
        image[image.size() / 2] ^= 1;
        write_file(path, image);
        std::filesystem::last_write_time(path, when + std::chrono::seconds(2));
    }
    in_fresh_process([&] {
        rig.power_on();
        EXPECT_EQ(rig.check(), kSnapImageChanged);
        EXPECT_EQ(rig.report.view(), "FDD1: updated\r\nSASI1: updated\r\n");
    });
}

}  // namespace
}  // namespace mge::test
