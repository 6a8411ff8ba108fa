// The RS-232C port under a real DOS, as communication programs and serial MIDI drivers drive it: opened
// through the BIOS, then set up and fed directly, by polling the 8251's status and by its transmitter-ready
// interrupt while DOS writes a file. Nothing is connected, so nothing arrives and what is sent is lost; but
// the line's speed is what the program sees, one character of start, data and stop bits at a time.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "core/settings/config.h"
#include "support/dos_console.h"
#include "support/fat12.h"
#include "support/files.h"
#include "support/rig.h"

namespace mge::test {
namespace {

class DosSerial : public DosTest {};

constexpr int kBlock = 60;             // characters in each of the program's blocks
constexpr int kBitsPerCharacter = 10;  // start, 8 data and 1 stop bit
constexpr int kFileSize = 8192;

// At 1200 baud with either crystal: the BIOS's answers, and each block as long as the line takes to carry
// it, in the program's units of one bit time. The first byte of a block goes straight to the transmitter,
// and the second waits in the 8251's buffer; so the polled block is empty after all of its characters, and
// the interrupt after the last byte comes when the last but one has gone. The file that DOS wrote meanwhile
// is whole.
TEST_F(DosSerial, BlocksTakeTheLinesTime) {
    for (const u32 base_clock : {kBaseClock2_5MHz, kBaseClock2MHz}) {
        SCOPED_TRACE(base_clock);
        Rig rig;
        machine_config.base_clock = base_clock;
        ASSERT_TRUE(boot_dos(rig, dos_floppy_with({{"dos_serial", "SERIAL"}}))) << screen_text();
        const std::string answer = run_command(rig, "SERIAL", 15);
        EXPECT_EQ(number_after(answer, "INIT="), 0) << screen_text();
        EXPECT_EQ(number_after(answer, " ST="), 0x05) << "ready, empty, no DSR: " << screen_text();
        EXPECT_EQ(number_after(answer, " STRESULT="), 0) << screen_text();
        EXPECT_EQ(number_after(answer, " COUNT="), 0) << screen_text();
        EXPECT_EQ(number_after(answer, "BUSY="), 0x00)
            << "two bytes fill buffer and transmitter: " << screen_text();
        EXPECT_NEAR(number_after(answer, " POLL="), kBlock * kBitsPerCharacter, kBitsPerCharacter)
            << screen_text();
        EXPECT_EQ(number_after(answer, " IRQS="), kBlock + 1) << screen_text();
        EXPECT_NEAR(number_after(answer, " IRQTIME="), (kBlock - 1) * kBitsPerCharacter, kBitsPerCharacter)
            << screen_text();
        EXPECT_THAT(answer, testing::HasSubstr(" FILE=Y")) << screen_text();

        const auto written = fat12_root_file(read_file(rig.dir / kDosFloppy), "S.DAT");
        ASSERT_TRUE(written.has_value());
        ASSERT_EQ(written->size(), static_cast<std::size_t>(kFileSize));
        for (int i = 0; i < kFileSize; ++i) {
            ASSERT_EQ((*written)[i], static_cast<u8>(i + i / 256)) << "at " << i;
        }
    }
}

}  // namespace
}  // namespace mge::test
