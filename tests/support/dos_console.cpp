/*
 * Works DOS in the emulated machine through its keyboard and its text screen. To boot, a floppy
 * image with guest programs added is put into the rig's directory and inserted, and the machine
 * runs until the prompt stands on the screen. Commands are typed as key strokes, and their answers
 * are read back from text video memory. A Listener does the same but pulls the finished audio
 * blocks on the way, so that the sound of a command can be measured afterwards. Each command has
 * to start from a bare prompt, as the end of the one before is told by it.
 */
#include "support/dos_console.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <utility>

#include "core/memory/memory.h"
#include "core/settings/config.h"
#include "core/settings/settings.h"
#include "machine/machine.h"
#include "platform/memory/audio.h"
#include "sound/stream/sound_stream.h"
#include "storage/disk_binding.h"
#include "support/fat12.h"
#include "support/virtual_keys.h"

namespace mge::test {

namespace {

constexpr int kRows = 25;
constexpr int kColumns = 80;

constexpr std::string_view kPrompt = "A:\\>";
// From the power going on, or a reset, to the prompt.
constexpr double kBootSeconds = 30;
// What TIME writes before the time of day.
constexpr std::string_view kTimeIs = "time is ";
// A square wave sounds where it is beyond this level, and a period counts where it swings past it both ways.
constexpr int kSquareLevel = 1000;

}  // namespace

std::filesystem::path freedos_image() {
    return MGE_SOURCE_DIR "/../shared/guests/freedos98.hdm";
}

void DosTest::SetUp() {
    // Skipping in SetUp also keeps the test's body from running, so a checkout without the DOS
    // image has these tests skipped and not failed.
    if (!std::filesystem::is_regular_file(freedos_image())) {
        GTEST_SKIP() << "no DOS at " << freedos_image();
    }
}

Bytes dos_floppy_with(std::initializer_list<DosProgram> programs) {
    Bytes floppy = read_file(freedos_image());
    for (const DosProgram& program : programs) {
        // An ASSERT cannot stand in a function that returns a value. After a failure the floppy is
        // still returned, without that program.
        EXPECT_TRUE(
            fat12_add_root_file(floppy, std::string(program.name) + ".COM", guest_program(program.guest)))
            << "no room for " << program.name;
    }
    return floppy;
}

bool boot_dos(Rig& rig, std::span<const u8> floppy) {
    // The guest's writes go to this copy in the rig's directory, where image() and
    // disk_work_copied read them back; the shared DOS image stays as it is.
    const std::string path = rig.dir.put(kDosFloppy, floppy);
    rig.power_on();
    diskbind_insert_fdd(0, path);
    return rig.run_until(at_prompt, kBootSeconds);
}

bool boot_or_reset_dos(Rig& rig, bool& powered, std::initializer_list<DosProgram> programs) {
    // The flag is set even if this boot fails. Later calls only reset the machine, so `programs`
    // matters in the first call alone and the floppy keeps what was written to it.
    if (!std::exchange(powered, true)) {
        return boot_dos(rig, dos_floppy_with(programs));
    }
    machine_reset();
    return rig.run_until(at_prompt, kBootSeconds);
}

void DosSessionTest::boot(bool use_144_floppy, const std::function<void(Rig&)>& before) {
    // The old rig has to go before the new one is made: the assignment alone would construct the
    // second while the first still exists, and both work on the same global machine.
    rig_.reset();
    rig_ = std::make_unique<Rig>();
    machine_config.use_144_floppy = use_144_floppy;
    // Runs after the new rig and the floppy setting, and before the power comes on, so it can
    // change any setting for this boot.
    if (before) {
        before(*rig_);
    }
    // A failure leaves only this function; the calling test goes on unless it checks for it.
    ASSERT_TRUE(boot_dos(*rig_, system_)) << screen_text();
}

Bytes DosSessionTest::image(std::string_view name) const {
    return read_file(rig_->dir / name);
}

void listen_to_board86() {
    machine_config.sound_board = 4;
    machine_config.board86_jumpers = 0x7F;
    machine_config.model.assign("VX");
    machine_config.base_clock = kBaseClock2_5MHz;
    machine_config.sample_rate = 44100;
    machine_config.seek_sound = false;
}

void attach_hard_disk(Rig& rig, const DosHardDisk& disk) {
    // The extension of the name picks the image format. The partitioned disk fills the contents
    // from their first byte on, so the pattern of disk_contents shows only past its end.
    diskbind_set_hdd_file(
        0, rig.dir.put(disk.name, make_image(disk.name, disk.shape, fat12_partitioned_disk(disk.shape))));
}

Bytes dos_system_hard_disk(const DiskShape& shape) {
    Bytes disk = fat12_partitioned_disk(shape);
    const Bytes loader = guest_program("hd_ipl");
    // The last two bytes of the first sector stay as fat12_partitioned_disk left them: with
    // 256-byte sectors the loader has 254.
    EXPECT_LE(loader.size(), shape.sector_size - 2);
    std::ranges::copy(loader, disk.begin());

    const std::size_t at = fat12_partition_offset(shape);
    // The fat12 functions count from the start of a volume, so the partition is worked on as a
    // copy and written back over the same place at the end.
    Bytes volume = slice(disk, at, disk.size() - at);
    const Bytes boot = guest_program("hd_pbr");
    constexpr std::size_t kParameters = 0x03, kCode = 0x3E;  // what FORMAT wrote between them stays
    // The guest program supplies bytes 0 to 2 and everything from 0x3E on, so it has to be at
    // least 0x3E bytes long.
    std::copy(boot.begin(), boot.begin() + kParameters, volume.begin());
    std::copy(boot.begin() + kCode, boot.end(), volume.begin() + kCode);

    const Bytes floppy = read_file(freedos_image());
    for (const char* name : {"KERNEL.SYS", "COMMAND.COM", "CONFIG.SYS"}) {
        const auto file = fat12_root_file(floppy, name);
        // A file that the floppy lacks is reported by name and left out, and is never
        // dereferenced.
        EXPECT_TRUE(file && fat12_add_root_file(volume, name, *file)) << name;
    }
    // The echoed line on the screen tells a boot from this disk from one off the floppy.
    constexpr std::string_view kAutoexec = "@ECHO OFF\r\nECHO AUTOEXEC from the hard disk\r\n";
    EXPECT_TRUE(fat12_add_root_file(volume, "AUTOEXEC.BAT", Bytes(kAutoexec.begin(), kAutoexec.end())));
    std::ranges::copy(volume, disk.begin() + at);
    return disk;
}

std::optional<Bytes> hard_disk_file(const Rig& rig, const DosHardDisk& disk, std::string_view name) {
    const Bytes image = read_file(rig.dir / disk.name);
    // The partition's offset counts within the contents, so the header of the image format comes
    // on top.
    const std::size_t partition = disk.header_size + fat12_partition_offset(disk.shape);
    // An image too short for a partition, such as an empty one, must not reach subspan, which does
    // not check its offset.
    if (image.size() < partition) {
        return std::nullopt;
    }
    return fat12_root_file(std::span(image).subspan(partition), name);
}

std::string describe(const DosMachine& machine) {
    return std::to_string(machine.base_clock) + " x" + std::to_string(machine.multiple) +
           (machine.monitor_200 ? " 200 lines" : " 400 lines");
}

bool boot_dos(Rig& rig, const DosMachine& machine, std::initializer_list<DosProgram> programs) {
    machine_config.base_clock = machine.base_clock;
    machine_config.multiple = machine.multiple;
    // The switch is only ever set here; for 400 lines it stays as the configuration has it.
    if (machine.monitor_200) {
        machine_config.dip[0] |= kDip1Lines200;
    }
    return boot_dos(rig, dos_floppy_with(programs));
}

std::string run_command(Rig& rig, std::string_view command, double max_seconds) {
    type_line(rig, command);
    // The typed command stands behind the old prompt, so at_prompt does not hold again until the
    // command has ended and a new, bare prompt follows.
    EXPECT_TRUE(rig.run_until(at_prompt, max_seconds)) << command << "\n" << screen_text();
    return answer_to(command);
}

std::vector<std::string> screen_lines() {
    std::vector<std::string> lines;
    for (int row = 0; row < kRows; ++row) {
        std::string line;
        for (int column = 0; column < kColumns; ++column) {
            const u16 cell = mem_read16(kTextVram + 2 * (row * kColumns + column));
            // Each cell is a 16-bit code, and only those of printable ASCII are kept. Any other
            // becomes one '?', so that the columns stay in place.
            line += high_byte(cell) == 0 && cell >= 0x20 && cell < 0x7F ? static_cast<char>(cell) : '?';
        }
        // On a blank row find_last_not_of gives npos, and npos + 1 is 0, so the whole line is
        // erased.
        line.erase(line.find_last_not_of(' ') + 1);
        lines.push_back(line);
    }
    return lines;
}

std::string screen_text() {
    std::string text;
    for (const std::string& line : screen_lines()) {
        text += line + '\n';
    }
    return text;
}

std::string last_screen_line() {
    std::vector<std::string> lines = screen_lines();
    // The bottom row is left out, so that whatever stands there does not hide the prompt above it.
    lines.pop_back();
    const auto last =
        std::find_if(lines.rbegin(), lines.rend(), [](const auto& line) { return !line.empty(); });
    return last != lines.rend() ? *last : std::string();
}

bool screen_shows(std::string_view text) {
    return screen_text().find(text) != std::string::npos;
}

bool at_prompt() {
    // The whole line has to match: a prompt with a command behind it, or one in another directory,
    // does not count.
    return last_screen_line() == kPrompt;
}

std::string answer_to(std::string_view command) {
    const std::string text = screen_text();
    const std::string line = std::string(kPrompt) + std::string(command) + '\n';
    // The last match is the newest run of a repeated command. Prompt and command have to fit in
    // one row of 80 columns, as a wrapped line is not found; one that has scrolled away gives an
    // empty answer.
    const std::size_t start = text.rfind(line);
    if (start == std::string::npos) {
        return {};
    }
    const std::size_t end = text.find(kPrompt, start + line.size());
    // Starts at the newline that ends the command, since line_of looks for a label behind a
    // newline and would otherwise miss the answer's first line. Without a later prompt the answer
    // runs to the end of the screen.
    return text.substr(start + line.size() - 1, end - (start + line.size() - 1));
}

double dos_time(Rig& rig) {
    type_line(rig, "TIME");
    // The question of an earlier TIME may still stand higher up the screen.
    EXPECT_TRUE(rig.run_until([] { return last_screen_line().find("new time") != std::string::npos; }, 10))
        << screen_text();
    const std::string text = screen_text();
    const std::size_t at = text.rfind(kTimeIs);
    // Return alone answers the question and leaves the clock as it is. It comes before the check
    // of `at`, so that DOS is back at its prompt even when the time was not found.
    type_line(rig, "");
    EXPECT_TRUE(rig.run_until(at_prompt, 10)) << screen_text();
    if (at == std::string::npos) {
        ADD_FAILURE() << text;
        return 0;
    }
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
    int hundredths = 0;
    // "12:34:56.78" gives 12 * 3600 + 34 * 60 + 56 + 0.78 = 45296.78; a field that cannot be read
    // stays 0.
    std::sscanf(text.c_str() + at + kTimeIs.size(), "%d:%d:%d.%d", &hours, &minutes, &seconds, &hundredths);
    return hours * 3600.0 + minutes * 60 + seconds + hundredths / 100.0;
}

std::string with_commas(std::size_t n) {
    const std::string digits = std::to_string(n);
    std::string written;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes where the digits still to come are a multiple of three: 180000 has three
        // left at its fourth digit and becomes 180,000.
        if (i != 0 && (digits.size() - i) % 3 == 0) {
            written += ',';
        }
        written += digits[i];
    }
    return written;
}

std::string line_of(std::string_view answer, std::string_view label) {
    // Only a label at the start of a line counts, so the first line is found just when the answer
    // opens with a newline, as that of answer_to does.
    const std::string start = "\n" + std::string(label);
    const std::size_t at = answer.find(start);
    if (at == std::string_view::npos) {
        return "(none)";
    }
    return std::string(answer.substr(at + 1, answer.find('\n', at + 1) - at - 1));
}

std::string hex(u32 value, int digits) {
    // Keeps the lowest digits, so 0x1234 in two digits is 34. Eight digits need no mask, and a
    // shift by 32 would be undefined.
    const u32 kept = digits >= 8 ? value : value & ((u32{1} << (4 * digits)) - 1);
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", std::clamp(digits, 1, 8), kept);
    return text;
}

int number_after(std::string_view text, std::string_view label) {
    const std::size_t at = text.find(label);
    // -1 is for a missing label only; stoi skips spaces before the number and throws if none
    // follows.
    return at == std::string_view::npos ? -1 : std::stoi(std::string(text.substr(at + label.size())));
}

std::vector<KeyStroke> strokes_for(std::string_view line) {
    std::vector<KeyStroke> strokes;
    for (const char c : line) {
        switch (c) {
            case ':':
                strokes.push_back({kVirtualColon, false});
                break;
            case '-':
                strokes.push_back({kVirtualMinus, false});
                break;
            case '.':
            case '>':
                // Both characters are on one key, '>' with shift.
                strokes.push_back({kVirtualPeriod, c == '>'});
                break;
            case '\\':
                strokes.push_back({kVirtualYen, false});
                break;
            default: {
                const auto letter = static_cast<unsigned char>(c);
                // Either case of a letter has the code of the capital, and only the capital takes
                // shift. Digits and the space are their own codes; other signs need a case of
                // their own above.
                strokes.push_back({static_cast<u8>(std::toupper(letter)), std::isupper(letter) != 0});
                break;
            }
        }
    }
    strokes.push_back({kVirtualReturn, false});
    return strokes;
}

int key_interrupts_for(std::string_view line) {
    int count = 0;
    for (const KeyStroke stroke : strokes_for(line)) {
        // A key interrupts once going down and once coming up, and shift adds the same again:
        // "Dir" with its Return makes 4 + 2 + 2 + 2 = 10.
        count += stroke.shift ? 4 : 2;
    }
    return count;
}

void stroke_down(Rig& rig, KeyStroke stroke) {
    if (stroke.shift) {
        rig.key_down(kVirtualShift);
    }
    rig.key_down(stroke.virtual_key);
}

void stroke_up(Rig& rig, KeyStroke stroke) {
    // The key comes up before shift, the reverse of stroke_down, so that shift is held for the
    // whole stroke.
    rig.key_up(stroke.virtual_key);
    if (stroke.shift) {
        rig.key_up(kVirtualShift);
    }
}

void press(Rig& rig, KeyStroke stroke) {
    stroke_down(rig, stroke);
    rig.run_frames(kFramesDown);
    stroke_up(rig, stroke);
    rig.run_frames(kFramesUp);
}

void type_line(Rig& rig, std::string_view line) {
    for (const KeyStroke stroke : strokes_for(line)) {
        press(rig, stroke);
    }
}

// Keeps the timing of press but leaves the running of frames to the caller, which lets
// Listener::type pull audio between them.
void type_line(Rig& rig, std::string_view line, const std::function<void(int)>& run_frames) {
    for (const KeyStroke stroke : strokes_for(line)) {
        stroke_down(rig, stroke);
        run_frames(kFramesDown);
        stroke_up(rig, stroke);
        run_frames(kFramesUp);
    }
}

Listener::Listener(Rig& rig) : rig_(rig), start_(rig.seconds()) {
    snd_sync();
    // Whole blocks from before are pulled and thrown away, but a part of a block stays in the
    // queue. earlier_ counts its samples, so that heard() can cut them off: with blocks of 512
    // frames and 700 ready, 188 frames or 376 samples remain.
    pull();
    samples_.clear();
    earlier_ = 2 * std::size_t{snd_frames_ready()};
}

void Listener::frames(int count) {
    for (int i = 0; i < count; ++i) {
        rig_.run_frames(1);
        pull();
    }
}

bool Listener::until(const std::function<bool()>& condition, double max_seconds) {
    return rig_.run_until(
        [&] {
            // Pulled at every check of the condition, so the sound made during the wait is
            // recorded too.
            pull();
            return condition();
        },
        max_seconds);
}

void Listener::type(std::string_view line) {
    type_line(rig_, line, [this](int count) { frames(count); });
}

std::string Listener::run(std::string_view command, double max_seconds) {
    type(command);
    EXPECT_TRUE(until(at_prompt, max_seconds)) << command << "\n" << screen_text();
    return answer_to(command);
}

Recording Listener::heard() const {
    // Holds what has been pulled so far, so the latest sound, less than a block, can still be
    // missing. The min covers a listener that has pulled less than the part to be cut off.
    return Recording::from_samples(std::span(samples_).subspan(std::min(earlier_, samples_.size())),
                                   platform::memory::audio_rate());
}

void Listener::pull() {
    while (snd_frames_ready() >= platform::memory::audio_block_frames()) {
        platform::memory::pull_audio_block(samples_);
    }
}

namespace {

// The positions where the signal goes above `level` after having been below -level, one for each
// full swing. Silence and ripple within the two levels give none.
std::vector<std::size_t> rises(const Signal& signal, int level) {
    std::vector<std::size_t> at;
    bool was_low = false;
    for (std::size_t i = 0; i < signal.samples.size(); ++i) {
        was_low = was_low || signal.samples[i] < -level;
        if (was_low && signal.samples[i] > level) {
            at.push_back(i);
            was_low = false;
        }
    }
    return at;
}

}  // namespace

Periods periods(const Signal& signal, double period_samples) {
    const std::vector<std::size_t> at = rises(signal, kSquareLevel);
    // The count is that of the rises, one more than the lengths that can be checked between them.
    Periods found{at.size(), 0, {}};
    for (std::size_t i = 1; i < at.size(); ++i) {
        const double length = static_cast<double>(at[i] - at[i - 1]);
        // Measured in whole samples, a period that is not is the whole one below it or the one above.
        if (std::abs(length - period_samples) >= 1) {
            // Every wrong period is counted, but only the first is described, with its length in
            // samples and its time in seconds.
            if (found.wrong++ == 0) {
                found.first_wrong =
                    std::to_string(length) + " at " + std::to_string(at[i] / double(signal.rate));
            }
        }
    }
    return found;
}

// `fed` is the number of samples given to each side at `rate`, and the periods are counted in
// those samples too.
void expect_square_waves(const Recording& heard, double rate, double fed, int left_period, int right_period) {
    const struct {
        const char* side;
        const Signal& signal;
        int period;
    } sides[] = {{"left", heard.left, left_period}, {"right", heard.right, right_period}};
    for (const auto& side : sides) {
        SCOPED_TRACE(side.side);
        EXPECT_NEAR(side.signal.duration(kSquareLevel), fed / rate, 0.003);
        // The period is scaled to the rate of the recording: 100 samples fed at 22050 Hz are 200
        // at 44100.
        const Periods found = periods(side.signal, side.period * side.signal.rate / rate);
        // The first or last period may be cut short, so the count can be off by one.
        EXPECT_NEAR(static_cast<double>(found.count), fed / side.period, 1);
        EXPECT_EQ(found.wrong, 0) << "first " << found.first_wrong;
    }
}

Bytes big_file() {
    Bytes big(180000);
    for (std::size_t i = 0; i < big.size(); ++i) {
        // i * 7 alone repeats every 256 bytes; the second term shifts it from one 512-byte block
        // to the next, so that swapped neighbours show. Byte 0 is 0 and byte 512 is 1.
        big[i] = static_cast<u8>(i * 7 + (i >> 9));
    }
    return big;
}

Bytes dos_floppy_for_disk_work(std::initializer_list<DosProgram> programs) {
    Bytes floppy = dos_floppy_with(programs);
    EXPECT_TRUE(fat12_add_root_file(floppy, "BIG.DAT", big_file()));
    return floppy;
}

void do_disk_work(Listener& listener) {
    // Each command runs to its prompt before the next is typed, so the copy is complete when this
    // returns without a failure. The floppy needs room for a second BIG.DAT.
    for (const std::string_view command :
         {"DIR", "TYPE A:\\AUTOEXEC.BAT", "COPY A:\\BIG.DAT A:\\BIG2.DAT", "ECHO typed while it plays"}) {
        listener.run(command, 30);
    }
}

bool disk_work_copied(const Rig& rig) {
    // A missing file is an empty optional, which is unequal to any contents, so this is false
    // without a check of its own.
    return fat12_root_file(read_file(rig.dir / kDosFloppy), "BIG2.DAT") == big_file();
}

}  // namespace mge::test
