// The real executables, heard through the audio driver of SDL that writes to a file.

#include "support/audio.h"

#include <gmock/gmock.h>

#include <csignal>

#include "support/disk_images.h"
#include "support/port_script.h"
#include "support/program.h"

namespace mge::test {
namespace {

// From the first sound of at least this level on.
Recording played(const std::filesystem::path& file, u32 rate, int level) {
    const Bytes bytes = read_file(file);
    std::vector<s16> samples;
    // A frame is two 16-bit values. An incomplete one at the end is left out, as the program may
    // still be writing the file.
    for (std::size_t at = 0; at + 4 <= bytes.size(); at += 4) {
        const auto frame = load_le<std::array<s16, 2>>(&bytes[at]);
        // Only the left channel starts the recording; from then on quiet frames are kept too, so
        // gaps stay visible.
        if (!samples.empty() || frame[0] >= level) {
            samples.insert(samples.end(), frame.begin(), frame.end());
        }
    }
    return Recording::from_samples(samples, rate);
}

constexpr Port kControlCommandPort = 0x7EF;

void put_disk(const Program& program, const PortScript& script, u32 rate) {
    // The configuration names the disk and the rate, so this comes before the program is started.
    const std::string disk = program.dir.put("boot.thd", make_thd(kSmallHardDisk, script.program()));
    program.configure("HDD1FILE=" + disk + "\nITF_WORK=false\nSampleHz=" + std::to_string(rate) + "\n");
}

TEST(Audio, BothProgramsPlayTheToneOfABootedDisk) {
    for (const Deliverable& which : kBothPrograms) {
        // The two programs run at different rates, which covers both.
        const u32 rate = which.shift_jis ? 44100 : 22050;
        Program program(which);
        // The register write leaves the tone on the left channel alone, which the silent right one
        // confirms below.
        put_disk(program, PortScript().extend().fm_tone(kOpn, 0).regs(kOpn, {{0xB4, 0x80}}), rate);
        const auto file = program.dir / "audio.raw";
        Process& process = program.start({"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + file.string()});
        // The file is read afresh at each try, until it holds more than a second of sound.
        ASSERT_TRUE(eventually([&] { return played(file, rate, 9000).left.samples.size() > rate; }))
            << program.output();
        // The program must end in good order before the file is read for the last time.
        process.signal(SIGTERM);
        EXPECT_EQ(process.wait(), 0) << program.output();

        const Recording heard = played(file, rate, 9000);
        const Signal tone = heard.left.part(0.1, 1);
        EXPECT_NEAR(tone.pitch(), kFmToneHz, 0.1);
        // A gap or a jump between blocks would spread it out.
        EXPECT_NEAR(tone.level_at(kFmToneHz), 9392, 100);
        EXPECT_EQ(heard.right.part(0.1, 1).peak(), 0);
    }
}

TEST(Audio, WithoutADeviceTheProgramRunsAllTheSame) {
    Program program;
    const std::string_view command = "poweroff";
    PortScript script;
    // The guest itself ends the program by writing "poweroff" to the port, so a clean exit shows
    // that it ran that far without sound.
    script.fm_tone(kOpn, 0).out(kControlCommandPort, Bytes(command.begin(), command.end()));
    put_disk(program, script, 22050);
    EXPECT_EQ(program.start({"SDL_AUDIODRIVER=none"}).wait(), 0) << program.output();
}

}  // namespace
}  // namespace mge::test
