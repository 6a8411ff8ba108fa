// The real DOS in ../shared/guests, and its console as a user sees it and types at it.

#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/types.h"
#include "support/audio.h"
#include "support/disk_images.h"
#include "support/files.h"
#include "support/rig.h"

namespace mge::test {

// Where the DOS's system floppy would be. A test that boots it skips itself when it is missing.
std::filesystem::path freedos_image();

// The fixture of tests that boot the DOS: each skips itself when it is missing.
class DosTest : public testing::Test {
protected:
    void SetUp() override;
};

// A program of a test's own for the DOS to run: tests/guest/<guest>.asm, as <name>.COM on its floppy.
struct DosProgram {
    std::string_view guest;
    std::string_view name;
};

// The DOS's system floppy with the programs on it.
Bytes dos_floppy_with(std::initializer_list<DosProgram> programs);

// Powers the machine on as machine_config stands, with `floppy` in drive A: (kept in the rig's folder by
// this name), and waits for the prompt. False when none came.
inline constexpr std::string_view kDosFloppy = "freedos98.hdm";
bool boot_dos(Rig& rig, std::span<const u8> floppy);

// For a test that runs its cases on one machine: the first time (`powered` false) the DOS booted with the
// programs, as boot_dos does; after that the machine reset, as machine_config now stands, and the prompt
// awaited. Sets `powered`; false when no prompt came.
bool boot_or_reset_dos(Rig& rig, bool& powered, std::initializer_list<DosProgram> programs);

// The fixture of tests that boot the DOS afresh for each session, from the floppy in `system_` (which the
// test's SetUp makes), and look at the images that the sessions leave in the rig's folder.
class DosSessionTest : public DosTest {
protected:
    // A fresh machine, with three-mode drives or not, booted from `system_` in drive A:; `before` sets the
    // rig up before the power goes on. The machine is one, so the rig before must have gone before the next
    // begins.
    void boot(bool use_144_floppy = false, const std::function<void(Rig&)>& before = {});

    // An image in the rig's folder, as it stands now.
    [[nodiscard]] Bytes image(std::string_view name) const;

    std::unique_ptr<Rig> rig_;
    Bytes system_;
};

// A machine's clock and monitor, for the tests that time things.
struct DosMachine {
    u32 base_clock;
    u32 multiple;
    bool monitor_200;
};
std::string describe(const DosMachine& machine);
// Powers on the machine so set with the programs on the DOS's floppy, and waits for the prompt.
bool boot_dos(Rig& rig, const DosMachine& machine, std::initializer_list<DosProgram> programs);

// A hard disk of one empty FAT12 partition, which the DOS finds through the BIOS. Its name's extension
// chooses the kind of image.
struct DosHardDisk {
    const char* name;
    DiskShape shape;
    std::size_t header_size;
};

// A SASI disk of 256-byte sectors, and one of 512.
inline constexpr DosHardDisk kDosHardDisks[] = {
    {"disk.thd", {20, 8, 33, 256}, kThdHeaderSize},
    {"disk.nhd", {40, 8, 17, 512}, kNhdHeaderSize},
};

// Puts the disk into the rig's folder as the first hard disk, before the power goes on.
void attach_hard_disk(Rig& rig, const DosHardDisk& disk);

// The DOS installed on a hard disk as FDISK, FORMAT /S and an installer leave it: the loader in sector 0
// (tests/guest/hd_ipl.asm), one bootable partition from cylinder 1 with the boot sector of its own
// (tests/guest/hd_pbr.asm), the kernel first among its files, and an AUTOEXEC.BAT that says
// "AUTOEXEC from the hard disk".
Bytes dos_system_hard_disk(const DiskShape& shape);

// A file in the root of the disk's partition, as its image in the rig's folder holds it now.
std::optional<Bytes> hard_disk_file(const Rig& rig, const DosHardDisk& disk, std::string_view name);

// The byte at 0000:03FCh, dos.inc's SIGNAL, through which a test signals a program that waits for it. It
// stands in the vector of INT FFh, which nothing calls.
constexpr u32 kSignal = 0x3FC;

// Where DOS keeps its console's cursor, in its own work area: the row, and the column.
constexpr u32 kDosCursorRow = 0x710;
constexpr u32 kDosCursorColumn = 0x71C;

// Types the command and waits for the prompt again: what the command answered. A prompt that does not come
// fails the test.
std::string run_command(Rig& rig, std::string_view command, double max_seconds = 10);

// The text screen, a line for each row without its trailing blanks. A cell that is not ASCII reads as '?'.
std::vector<std::string> screen_lines();
std::string screen_text();

// The last line that holds anything, above the bottom row, which holds the function keys' labels.
std::string last_screen_line();

// Whether the text screen shows `text` anywhere.
bool screen_shows(std::string_view text);

// The prompt stands on the last line that holds anything, with nothing typed after it.
bool at_prompt();

// What the screen shows below the command line, up to the next prompt.
std::string answer_to(std::string_view command);

// DOS's time of day in seconds, as its TIME command shows it; Return then keeps the time.
double dos_time(Rig& rig);

// The number as DIR writes it: 1,221,632.
std::string with_commas(std::size_t n);

// The line of the answer that begins with the label ("WORK=..."), or "(none)" when none does.
std::string line_of(std::string_view answer, std::string_view label);

// The last `digits` hexadecimal digits of the value (1 to 8), in capitals, as the programs print them:
// hex(0x1A5, 2) is "A5".
std::string hex(u32 value, int digits);

// The number that `text` holds behind `label`, as in "TICKS=123"; -1 when the label is not there.
int number_after(std::string_view text, std::string_view label);

// A key by its place on a Japanese keyboard, with SHIFT or without.
struct KeyStroke {
    u8 virtual_key;
    bool shift;
};

// The keys that type `line`, Return last.
std::vector<KeyStroke> strokes_for(std::string_view line);

// The keyboard interrupts that typing `line` raises: a make and a break code for each key, SHIFT's too.
int key_interrupts_for(std::string_view line);

// Each key is held for kFramesDown frames, and the next goes down kFramesUp frames after it came up.
constexpr int kFramesDown = 2;
constexpr int kFramesUp = 2;
constexpr int kFramesPerStroke = kFramesDown + kFramesUp;

// The halves of a stroke, for a test that runs the frames itself.
void stroke_down(Rig& rig, KeyStroke stroke);
void stroke_up(Rig& rig, KeyStroke stroke);

void press(Rig& rig, KeyStroke stroke);
void type_line(Rig& rig, std::string_view line);
// The same where `run_frames(count)` lets the frames between the halves of each stroke pass.
void type_line(Rig& rig, std::string_view line, const std::function<void(int)>& run_frames);

// The machine of the tests that listen to the FM section under the DOS: a VX of the 2.5 MHz clock with a
// PC-9801-86 at 188h (interrupt 12), heard at 44.1 kHz with no seek sound over it. Into machine_config, once
// the rig is made (which sets it anew).
void listen_to_board86();

// Runs the machine frame by frame and keeps all that it plays, so that a whole session under the DOS can be
// heard.
class Listener {
public:
    explicit Listener(Rig& rig);

    void frames(int count);
    bool until(const std::function<bool()>& condition, double max_seconds);
    // Types the line, frame by frame.
    void type(std::string_view line);
    // Types the command and waits for the prompt again: what the command answered.
    std::string run(std::string_view command, double max_seconds = 15);

    // Seconds since the listening began.
    [[nodiscard]] double now() const { return rig_.seconds() - start_; }
    [[nodiscard]] Recording heard() const;

private:
    void pull();

    Rig& rig_;
    double start_;
    std::size_t earlier_ = 0;  // what was played before the listening began
    std::vector<s16> samples_;
};

// The periods of a square wave in what was heard, by where it rises through zero after it has been well
// below: how many, and how many of them are not `period_samples` long to the whole sample: the one below or
// above it, where it is no whole number.
struct Periods {
    std::size_t count;
    int wrong;
    std::string first_wrong;
};
Periods periods(const Signal& signal, double period_samples);

// What the players of square waves fed, `fed` frames at `rate` of a wave of `left_period` frames on the left
// and one of `right_period` on the right, heard whole: as long, with as many periods, each of its length.
void expect_square_waves(const Recording& heard, double rate, double fed, int left_period, int right_period);

// Work for DOS's disks while a resident program plays: BIG.DAT, 180,000 bytes of a pattern, listed, typed
// and copied to BIG2.DAT.
Bytes big_file();
// The DOS's system floppy with the programs and BIG.DAT on it.
Bytes dos_floppy_for_disk_work(std::initializer_list<DosProgram> programs);
// DIR, TYPE, the copy and a line typed, each waited for.
void do_disk_work(Listener& listener);
// Whether the copy is in the floppy's image, whole.
bool disk_work_copied(const Rig& rig);

}  // namespace mge::test
