// The floppy controller through its ports, with the test in the processor's place.

#include "storage/fdc.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <utility>
#include <vector>

#include "core/iobus/iobus.h"
#include "core/memory/memory.h"
#include "core/scheduler/scheduler.h"
#include "devices/pic.h"
#include "storage/disk_binding.h"
#include "support/disk_images.h"
#include "support/rig.h"

namespace mge::test {
namespace {

constexpr u32 kDmaBuffer = 0x30000;
constexpr u8 kToMemory = 0x44;
constexpr u8 kFromMemory = 0x48;

Bytes concat(Bytes first, const Bytes& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

class Fdc : public testing::Test {
protected:
    Fdc() {
        rig.power_on();
        rig.start_code(Bytes{0xEB, 0xFE});  // idles with interrupts off
    }

    void insert(std::string_view name, const Bytes& image, bool read_only = false) {
        file = rig.dir / name;
        fdd_open_image(0, rig.dir.put(name, image), FloppyTypeCode::ByExtension, read_only);
    }

    u8 status() const { return ioport_read8(base); }

    void send(const Bytes& bytes) const {
        for (const u8 value : bytes) {
            ioport_write8(base + 2, value);
        }
    }

    // Of the main status, the phase: the low bits name the drives that seek meanwhile.
    Bytes receive_while(u8 main_status) const {
        Bytes bytes;
        while ((status() & 0xF0) == main_status) {
            bytes.push_back(ioport_read8(base + 2));
        }
        return bytes;
    }

    Bytes result() const { return receive_while(0xD0); }

    Bytes command(const Bytes& bytes) const {
        send(bytes);
        return result();
    }

    // The answer to SENSE INTERRUPT STATUS, once the interrupt has had time to come.
    Bytes sense() {
        rig.run_frames(1);
        return command({0x08});
    }

    Bytes command_with_dma(const Bytes& bytes, u8 direction, u16 size) {
        const u8 channel = base == 0x90 ? 2 : 3;
        ioport_write8(base + 4, 0x10);
        ioport_write8(0x17, direction | channel);
        dmac.channels[channel].address = kDmaBuffer;
        dmac.channels[channel].count = size - 1;
        ioport_write8(0x15, channel);
        send(bytes);
        while (dmac.working != 0) {
            rig.run_frames(1);
        }
        return result();
    }

    Rig rig;
    Port base = 0x90;
    std::filesystem::path file;
};

TEST_F(Fdc, AnswersEachCommandWithItsStatusBytes) {
    insert("a.hdm", disk_contents(kFloppy2HD), true);
    const struct {
        const char* what;
        Bytes command;
        Bytes result;
        Bytes sensed;
    } steps[] = {
        {"specify", {0x03, 0xBF, 0x32}, {}, {0x80}},
        {"drive status", {0x04, 0x00}, {0x78}, {0x80}},
        {"seek", {0x0F, 0x00, 40}, {}, {0x20, 40}},
        {"unknown", {0x1F}, {0x80}, {0x80}},
        {"scan", {0x11, 0, 0, 0, 0, 0, 0, 0, 0}, {0x80}, {0x80}},
        {"read ID", {0x4A, 0x04}, {0x04, 0, 0, 40, 1, 1, 3}, {0x80}},
        {"read ID in FM", {0x0A, 0x04}, {0x44, 0x01, 0, 40, 1, 1, 3}, {0x80}},
        {"read a missing sector", {0x46, 0, 40, 0, 9, 3, 9, 0, 0}, {0x40, 0x04, 0, 40, 0, 9, 3}, {0x80}},
        {"write when protected", {0x45, 0, 40, 0, 1, 3, 8, 0, 0}, {0x40, 0x02, 0, 40, 0, 1, 3}, {0x80}},
        {"read without a disk", {0x46, 1, 0, 0, 1, 3, 8, 0, 0}, {0x49, 0, 0, 0, 0, 1, 3}, {0x80}},
        {"read ID without a disk", {0x4A, 0x01}, {0x49, 0, 0, 0, 0, 1, 3}, {0x80}},
        {"recalibrate", {0x07, 0x00}, {}, {0x20, 0}},
        {"recalibrate without a disk", {0x07, 0x01}, {}, {0x29, 0}},
        {"seek without a disk", {0x0F, 0x01, 5}, {}, {0x69, 0}},
        {"status without a drive", {0x04, 0x06}, {0x86}, {0x80}},
    };
    for (const auto& step : steps) {
        EXPECT_EQ(command(step.command), step.result) << step.what;
        EXPECT_EQ(sense(), step.sensed) << step.what;
        EXPECT_EQ(status(), 0x80) << step.what;
    }
}

// A seek's result waits for SENSE INTERRUPT STATUS, whatever other commands come first, and only seeks
// leave results for it.
TEST_F(Fdc, SeekResultWaitsForSenseInterruptStatusAlone) {
    insert("a.hdm", disk_contents(kFloppy2HD));
    const struct {
        const char* what;
        std::vector<Bytes> commands;
        std::vector<Bytes> sensed;
    } cases[] = {
        {"drive status after a seek", {{0x0F, 0x00, 10}, {0x04, 0x00}}, {{0x20, 10}, {0x80}}},
        {"drive status of the other drive, then a seek",
         {{0x04, 0x01}, {0x0F, 0x00, 20}},
         {{0x20, 20}, {0x80}}},
        {"drive status after a recalibration", {{0x07, 0x01}, {0x04, 0x05}}, {{0x29, 0}, {0x80}}},
        {"specify after a recalibration", {{0x07, 0x00}, {0x03, 0xBF, 0x32}}, {{0x20, 0}, {0x80}}},
        {"two drives recalibrated", {{0x07, 0x00}, {0x07, 0x01}}, {{0x29, 0}, {0x20, 0}, {0x80}}},
    };
    for (const auto& c : cases) {
        for (const Bytes& bytes : c.commands) {
            command(bytes);
        }
        rig.run_frames(1);
        for (const Bytes& sensed : c.sensed) {
            EXPECT_EQ(command({0x08}), sensed) << c.what;
        }
    }
}

// Bit 7 of the control port resets the controller: the command under way is gone, and once out of reset the
// controller interrupts with a ready change for each of the four units, which it polls from unit 0 up,
// whichever unit the last command named.
TEST_F(Fdc, ResetFromTheControlPortEndsTheCommandAndReportsEveryUnit) {
    insert("a.hdm", disk_contents(kFloppy2HD));
    for (const Port port : {0x90, 0xC8}) {
        base = port;
        ioport_write8(0xBE, port == 0x90 ? 3 : 2);
        command({0x04, 0x05});
        send({0x46, 0x02});
        EXPECT_EQ(status(), 0x90);
        ioport_write8(base + 4, 0x80);
        EXPECT_EQ(status(), 0x80);
        ioport_write8(base + 4, 0x00);
        rig.run_frames(1);
        EXPECT_EQ(pic.slave.irr & pic_bit(fdc_interrupt_level()), pic_bit(fdc_interrupt_level()));
        pic.slave.irr = 0;
        for (const Bytes& sensed :
             {Bytes{0xC0, 0}, Bytes{0xC9, 0}, Bytes{0xCA, 0}, Bytes{0xCB, 0}, Bytes{0x80}}) {
            EXPECT_EQ(command({0x08}), sensed) << port;
        }
    }
}

TEST_F(Fdc, ProgrammedTransfersRunToTheEndOfTheTrack) {
    D88Disk disk = d88_disk(kFloppy2HD);
    insert("a.d88", disk.bytes());
    send({0x46, 4, 0, 1, 7, 3, 8, 0, 0});
    EXPECT_EQ(receive_while(0xF0), slice(disk_contents(kFloppy2HD), kFloppy2HD.offset(0, 1, 6), 2048));
    EXPECT_EQ(result(), (Bytes{0x44, 0x80, 0, 1, 1, 1, 3}));  // the first sector of the next cylinder

    // The first sector is in the file even though the command never ends.
    send({0x45, 0, 0, 0, 2, 3, 8, 0, 0});
    send(Bytes(1500, 0x5A));
    EXPECT_EQ(status(), 0xB0);
    ioport_write8(0x94, 0x10);
    EXPECT_EQ(status(), 0x80);
    disk.tracks[0][1].data = Bytes(1024, 0x5A);
    EXPECT_EQ(read_file(file), disk.bytes());

    // A length code beyond the buffer asks for no more than the buffer holds.
    ioport_write8(0x94, 0x00);
    send({0x45, 0, 0, 0, 2, 0xFF, 8, 0, 0});
    send(Bytes(0x9000, 0x11));
    EXPECT_EQ(result(), (Bytes{0x40, 0x04, 0, 0, 0, 2, 0xFF}));
    EXPECT_EQ(read_file(file), disk.bytes());
}

// The terminal count comes halfway through a sector, just after a read of another one.
TEST_F(Fdc, WriteCutShortByTheTerminalCountEndsTheSectorWithZeros) {
    const Bytes contents = disk_contents(kFloppy2HD);
    insert("a.hdm", contents);
    EXPECT_EQ(slice(command_with_dma({0x46, 0, 0, 0, 2, 3, 8, 0x35, 0xFF}, kToMemory, 1024), 0, 2),
              (Bytes{0x00, 0x00}));
    mem_write_linear_block(kDmaBuffer, Bytes(512, 0x5A));
    EXPECT_EQ(slice(command_with_dma({0x45, 0, 0, 0, 1, 3, 8, 0x35, 0xFF}, kFromMemory, 512), 0, 2),
              (Bytes{0x00, 0x00}));
    const Bytes sector = patched(Bytes(1024), 0, Bytes(512, 0x5A));
    EXPECT_EQ(read_file(file), patched(contents, kFloppy2HD.offset(0, 0, 0), sector));
}

TEST_F(Fdc, WriteOfAnImpossibleLengthTakesOneBufferAndFindsNoSector) {
    const Bytes image = make_d88(kFloppy2HD);
    insert("a.d88", image);
    for (const u8 length_code : {9, 32, 255}) {
        send({0x45, 0, 0, 0, 1, length_code, 8, 0, 0});
        EXPECT_EQ(command(Bytes(kFdcBufferSize, 0xAA)), (Bytes{0x40, 0x04, 0, 0, 0, 1, length_code}));
    }
    EXPECT_TRUE(read_file(file) == image);
}

// After a seek the controller's interrupt line stays active until SENSE INTERRUPT STATUS has answered every
// unit that reports. A program that polls the controller behind a mask leaves no request behind it, which
// would come in once the mask opens, as the end of its next command.
TEST_F(Fdc, ASeeksRequestFallsOnceSenseInterruptStatusAnswersIt) {
    insert("a.hdm", disk_contents(kFloppy2HD));
    const u8 request = pic_bit(fdc_interrupt_level());
    const auto requested = [&] { return (pic.slave.irr & request) != 0; };

    send({0x07, 0x00});  // recalibrate
    rig.run_frames(1);
    EXPECT_TRUE(requested());
    EXPECT_EQ(command({0x08}), (Bytes{0x20, 0}));
    EXPECT_FALSE(requested());

    // Two units report: the line stays until the second is answered.
    send({0x07, 0x00});
    send({0x07, 0x01});
    rig.run_frames(1);
    EXPECT_EQ(command({0x08}), (Bytes{0x29, 0}));
    EXPECT_TRUE(requested());
    EXPECT_EQ(command({0x08}), (Bytes{0x20, 0}));
    EXPECT_FALSE(requested());
}

TEST_F(Fdc, SecondInterfaceHasItsOwnPortsChannelAndInterrupt) {
    const Bytes image = make_fdi(kFloppy2DD);
    insert("a.fdi", image);
    EXPECT_EQ(ioport_read8(0xC8), 0xFF);
    ioport_write8(0xBE, 0);
    EXPECT_EQ(ioport_read8(0xBE), 0x08);
    EXPECT_EQ(ioport_read8(0x90), 0xFF);
    base = 0xC8;

    // Multi-track: the terminal count at the end of side 0 leaves the ID on side 1.
    EXPECT_EQ(command_with_dma({0xC6, 0, 0, 0, 8, 2, 9, 0, 0}, kToMemory, 1024),
              (Bytes{0, 0, 0, 0, 1, 1, 2}));
    EXPECT_EQ(slice(guest_memory, kDmaBuffer, 1024), slice(image, kFdiHeaderSize + 7 * 512, 1024));
    rig.run_frames(1);
    EXPECT_EQ(pic.slave.irr, pic_bit(kIrqFloppy640K));

    EXPECT_EQ(command_with_dma({0x45, 0, 0, 0, 1, 2, 9, 0, 0}, kFromMemory, 1024),
              (Bytes{0, 0, 0, 0, 0, 3, 2}));
    const Bytes written = patched(image, kFdiHeaderSize, guest_area(kDmaBuffer, 1024));
    EXPECT_EQ(read_file(file), written);

    // A flat image keeps its layout, but the sectors that the IDs name take the fill byte: here sectors 1 to
    // 9 of cylinder 0, side 0, and not the one whose ID has another length, nor one the image does not have.
    Bytes ids;
    for (const u8 r : {1, 2, 3, 4, 5, 6, 7, 8, 9}) {
        ids.insert(ids.end(), {0, 0, r, static_cast<u8>(r == 5 ? 3 : 2)});
    }
    ids.insert(ids.end(), {0, 0, 10, 2});
    mem_write_linear_block(kDmaBuffer, ids);
    EXPECT_EQ(command_with_dma({0x4D, 0, 2, 10, 0x50, 0xE5}, kFromMemory, 40).at(0), 0x00);
    Bytes formatted = written;
    for (const u8 r : {1, 2, 3, 4, 6, 7, 8, 9}) {
        formatted = patched(formatted, kFdiHeaderSize + (r - 1) * 512, Bytes(512, 0xE5));
    }
    EXPECT_EQ(read_file(file), formatted);
}

TEST_F(Fdc, AFlatImageCutShortWhileInsertedIsNotGrown) {
    // The last cylinder is gone, and half of a sector of the one before.
    const std::size_t cut = kFloppy2HD.size() - 16 * 1024 - 512;
    for (const auto& [name, image] :
         {std::pair{"a.hdm", disk_contents(kFloppy2HD)}, std::pair{"a.fdi", make_fdi(kFloppy2HD)}}) {
        SCOPED_TRACE(name);
        insert(name, image);
        const std::size_t header = image.size() - kFloppy2HD.size();
        std::filesystem::resize_file(file, header + cut);
        mem_write_linear_block(kDmaBuffer, Bytes(1024, 0x5A));
        for (const u8 cylinder : {76, 75}) {
            command({0x0F, 0x00, cylinder});
            sense();
            const Bytes write{0x45, 4, cylinder, 1, 8, 3, 8, 0, 0};
            EXPECT_EQ(slice(command_with_dma(write, kFromMemory, 1024), 0, 2), (Bytes{0x44, 0x04}))
                << int{cylinder};
        }
        EXPECT_EQ(std::filesystem::file_size(file), header + cut);

        command({0x0F, 0x00, 75});
        sense();
        EXPECT_EQ(slice(command_with_dma({0x45, 4, 75, 1, 7, 3, 8, 0, 0}, kFromMemory, 1024), 0, 2),
                  (Bytes{0x04, 0x00}));
        EXPECT_EQ(read_file(file), patched(slice(image, 0, header + cut),
                                           header + kFloppy2HD.offset(75, 1, 6), Bytes(1024, 0x5A)));
    }
}

TEST_F(Fdc, FormatsAD88TrackOrSaysThatItCouldNot) {
    D88Disk disk;
    insert("blank.d88", disk.bytes());
    mem_write_linear_block(kDmaBuffer, Bytes{0, 1, 2, 1, 0, 1, 1, 1});
    disk.tracks = {{}, {{{0, 1, 2, 1}, Bytes(256, 0x6C)}, {{0, 1, 1, 1}, Bytes(256, 0x6C)}}};
    // The terminal count comes before the third ID.
    const Bytes format{0x4D, 4, 1, 3, 0x36, 0x6C};
    EXPECT_EQ(slice(command_with_dma(format, kFromMemory, 8), 0, 2), (Bytes{0x04, 0}));
    EXPECT_EQ(read_file(file), disk.bytes());

    std::filesystem::permissions(file, std::filesystem::perms::owner_read);
    EXPECT_EQ(slice(command_with_dma(format, kFromMemory, 12), 0, 2), (Bytes{0x44, 0x04}));
    EXPECT_EQ(slice(command_with_dma({0x45, 4, 0, 1, 1, 1, 2, 0, 0}, kFromMemory, 256), 0, 2),
              (Bytes{0x44, 0x04}));
    EXPECT_EQ(read_file(file), disk.bytes());
}

// A track takes the recording mode of the command that formats it, and is read back in that mode alone.
TEST_F(Fdc, FormatInFmMakesAnFmTrack) {
    insert("blank.d88", D88Disk{}.bytes());
    mem_write_linear_block(kDmaBuffer, Bytes{0, 0, 1, 0, 0, 0, 2, 0});
    EXPECT_EQ(slice(command_with_dma({0x0D, 0, 0, 2, 0x1B, 0xE5}, kFromMemory, 8), 0, 3), (Bytes{0, 0, 0}));
    const D88Track track{{.id = {0, 0, 1, 0}, .data = Bytes(128, 0xE5), .fm = true},
                         {.id = {0, 0, 2, 0}, .data = Bytes(128, 0xE5), .fm = true}};
    EXPECT_EQ(read_file(file), D88Disk{.tracks = {track}}.bytes());

    EXPECT_EQ(command({0x0A, 0}), (Bytes{0, 0, 0, 0, 0, 1, 0})) << "read ID in FM";
    EXPECT_EQ(slice(command({0x4A, 0}), 0, 3), (Bytes{0x40, 0x01, 0})) << "read ID in MFM";
    EXPECT_EQ(command({0x46, 0, 0, 0, 1, 0, 2, 0x07, 0xFF}), (Bytes{0x40, 0x01, 0, 0, 0, 1, 0}))
        << "read in MFM: no address mark at all";
    mem_write_linear_block(kDmaBuffer, Bytes(256, 0));
    EXPECT_EQ(command_with_dma({0x06, 0, 0, 0, 1, 0, 2, 0x07, 0xFF}, kToMemory, 256),
              (Bytes{0, 0, 0, 1, 0, 1, 0}));
    EXPECT_EQ(slice(guest_memory, kDmaBuffer, 256), Bytes(256, 0xE5));
}

TEST_F(Fdc, ChangedDiskLeavesAtOnceAndArrivesTwentyFramesLater) {
    const std::string path = rig.dir.put("a.d88", make_d88(kFloppy2HD));
    diskbind_insert_fdd(2, path);
    EXPECT_FALSE(fdd_has_image(2)) << "no such drive is fitted";
    diskbind_insert_fdd(1, path);
    EXPECT_EQ(sense(), (Bytes{0xC1, 0}));

    diskbind_change_fdd(1, fdd_get_drive(1)->path);
    EXPECT_EQ(sense(), (Bytes{0xC9, 0}));
    rig.run_frames(18);
    EXPECT_FALSE(fdd_has_image(1));
    rig.run_frames(1);
    EXPECT_TRUE(fdd_has_image(1));
    EXPECT_EQ(sense(), (Bytes{0xC1, 0}));
}

TEST_F(Fdc, LoadCheckAcceptsWhatAGuestCanReachAndNothingUnsafe) {
    insert("a.d88", make_d88({2, 2, 4, 128, 0x90}));
    std::minstd_rand random;
    for (int i = 0; i < 200000; ++i) {
        const u8 value = random() % 4 == 0 ? random() : (random() % 2) * 0x40 + random() % 8;
        if (random() % 3 == 0) {
            fdc_read_data();
        } else {
            fdc_write_data(value);
        }
        ASSERT_TRUE(is_loadable(fdc)) << i;
    }

    void (*const damages[])(FdcState&) = {
        [](FdcState& state) { state.unit = 4; },
        [](FdcState& state) { state.head = 2; },
        [](FdcState& state) { state.phase = FdcPhase::Parameters; },
        [](FdcState& state) { state.parameter_index = state.parameters_expected = 0x80000000; },
        [](FdcState& state) { state.buffer_index = 0x8001; },
        [](FdcState& state) { state.bytes_left = 0x8001; },
        [](FdcState& state) { state.main_status = 0xD0; },
    };
    for (const auto& damage : damages) {
        fdc_power_on();
        damage(fdc);
        EXPECT_FALSE(is_loadable(fdc)) << &damage - damages;
    }
}

// The result of a transfer that the terminal count ends names the sector that would have come next: after
// the last sector (EOT) of a side, the first of the other side or of the next cylinder.
TEST_F(Fdc, TerminalCountAfterTheLastSectorNamesTheNextCylinderOrSide) {
    insert("a.d88", make_d88(kFloppy2HD));
    mem_write_linear_block(kDmaBuffer, Bytes(2048, 0x5A));
    const struct {
        const char* what;
        Bytes command;
        u8 direction;
        Bytes result;
    } cases[] = {
        {"read up to EOT", {0x46, 0, 0, 0, 7, 3, 8, 0, 0}, kToMemory, {0, 0, 0, 1, 0, 1, 3}},
        {"read short of EOT", {0x46, 0, 0, 0, 5, 3, 8, 0, 0}, kToMemory, {0, 0, 0, 0, 0, 7, 3}},
        {"multi-track read up to a short EOT",
         {0xC6, 0, 0, 0, 3, 3, 4, 0, 0},
         kToMemory,
         {0, 0, 0, 0, 1, 1, 3}},
        {"multi-track read up to EOT on side 1",
         {0xC6, 4, 0, 1, 7, 3, 8, 0, 0},
         kToMemory,
         {4, 0, 0, 1, 0, 1, 3}},
        {"write up to EOT", {0x45, 0, 0, 0, 7, 3, 8, 0, 0}, kFromMemory, {0, 0, 0, 1, 0, 1, 3}},
        {"write short of EOT", {0x45, 0, 0, 0, 1, 3, 8, 0, 0}, kFromMemory, {0, 0, 0, 0, 0, 3, 3}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(command_with_dma(c.command, c.direction, 2048), c.result) << c.what;
        sense();
    }
}

// A D88 sector keeps the status that it was read with. The controller reports the same error: a CRC error in
// the data after the data, one in the ID field or a missing mark without any data.
TEST_F(Fdc, SectorStoredWithAnErrorEndsTheReadWithThatError) {
    const Bytes data(1024, 0x6C);
    D88Disk disk{.tracks = {{{.id = {0, 0, 1, 3}, .data = data, .status = 0xB0},
                             {.id = {0, 0, 2, 3}, .data = data, .status = 0xA0},
                             {.id = {0, 0, 3, 3}, .data = data, .status = 0xF0},
                             {.id = {0, 0, 4, 3}, .data = data}}}};
    insert("a.d88", disk.bytes());
    send({0x46, 0, 0, 0, 1, 3, 4, 0, 0});
    EXPECT_EQ(receive_while(0xF0), data);
    EXPECT_EQ(result(), (Bytes{0x40, 0x20, 0x20, 0, 0, 1, 3})) << "data CRC error";
    EXPECT_EQ(command({0x46, 0, 0, 0, 2, 3, 4, 0, 0}), (Bytes{0x40, 0x20, 0x00, 0, 0, 2, 3}))
        << "ID CRC error";
    EXPECT_EQ(command({0x46, 0, 0, 0, 3, 3, 4, 0, 0}), (Bytes{0x40, 0x01, 0x01, 0, 0, 3, 3}))
        << "no data mark";
    EXPECT_EQ(slice(command_with_dma({0x46, 0, 0, 0, 1, 3, 4, 0, 0}, kToMemory, 2048), 0, 3),
              (Bytes{0x40, 0x20, 0x20}))
        << "the transfer stops at the damaged sector";

    ioport_write8(base + 4, 0x00);
    send({0x45, 0, 0, 0, 2, 3, 2, 0, 0});
    EXPECT_EQ(command(Bytes(1024, 0x5A)), (Bytes{0x40, 0x20, 0x00, 0, 0, 2, 3}))
        << "no write behind an ID with a CRC error";
    EXPECT_EQ(read_file(file), disk.bytes());
}

// With MT the two sides of a cylinder make one track: after the last sector (EOT) of side 0 the transfer goes
// on with sector 1 of side 1, and after EOT of side 1 it ends at the end of the cylinder, naming the first
// sector of the next cylinder. The terminal count may end it anywhere on the way.
TEST_F(Fdc, MultiTrackTransferGoesOnFromTheFirstSideToTheSecond) {
    struct Run {
        u8 head;
        u8 index;  // of the first sector
        u8 count;
    };
    const struct {
        const char* what;
        Bytes command;
        u16 dma_bytes;  // 0 for programmed I/O
        std::vector<Run> moved;
        Bytes result;
    } cases[] = {
        {"read by DMA up to the terminal count on side 1",
         {0xC6, 0, 0, 0, 7, 3, 8, 0x35, 0xFF},
         4096,
         {{0, 6, 2}, {1, 0, 2}},
         {0x04, 0, 0, 0, 1, 3, 3}},
        {"read by I/O past EOT of side 1",
         {0xC6, 0, 0, 0, 7, 3, 8, 0x35, 0xFF},
         0,
         {{0, 6, 2}, {1, 0, 8}},
         {0x44, 0x80, 0, 1, 0, 1, 3}},
        {"read by DMA from side 1 past its EOT",
         {0xC6, 4, 0, 1, 7, 3, 8, 0x35, 0xFF},
         4096,
         {{1, 6, 2}},
         {0x44, 0x80, 0, 1, 0, 1, 3}},
        {"write by DMA up to the terminal count on side 1",
         {0xC5, 0, 0, 0, 7, 3, 8, 0x35, 0xFF},
         4096,
         {{0, 6, 2}, {1, 0, 2}},
         {0x04, 0, 0, 0, 1, 3, 3}},
        {"write by I/O past EOT of side 1",
         {0xC5, 0, 0, 0, 8, 3, 8, 0x35, 0xFF},
         0,
         {{0, 7, 1}, {1, 0, 8}},
         {0x44, 0x80, 0, 1, 0, 1, 3}},
        {"read without MT",
         {0x46, 0, 0, 0, 7, 3, 8, 0x35, 0xFF},
         4096,
         {{0, 6, 2}},
         {0x40, 0x80, 0, 1, 0, 1, 3}},
        {"write without MT",
         {0x45, 0, 0, 0, 7, 3, 8, 0x35, 0xFF},
         4096,
         {{0, 6, 2}},
         {0x40, 0x80, 0, 1, 0, 1, 3}},
    };
    const Bytes contents = disk_contents(kFloppy2HD);
    Bytes pattern(kFloppy2HD.sector_size * 10);
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        pattern[i] = static_cast<u8>(i * 7 % 251);
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        D88Disk disk = d88_disk(kFloppy2HD);
        insert("a.d88", disk.bytes());
        const bool writes = (c.command[0] & 0x1F) == 0x05;
        Bytes sectors;
        for (const Run& run : c.moved) {
            for (u8 index = run.index; index < run.index + run.count; ++index) {
                const Bytes data =
                    writes ? slice(pattern, sectors.size(), kFloppy2HD.sector_size)
                           : slice(contents, kFloppy2HD.offset(0, run.head, index), kFloppy2HD.sector_size);
                disk.tracks[run.head][index].data = data;
                sectors.insert(sectors.end(), data.begin(), data.end());
            }
        }
        mem_write_linear_block(kDmaBuffer, writes ? pattern : Bytes(pattern.size()));
        if (c.dma_bytes != 0) {
            EXPECT_EQ(command_with_dma(c.command, writes ? kFromMemory : kToMemory, c.dma_bytes), c.result);
            if (!writes) {
                EXPECT_EQ(slice(guest_memory, kDmaBuffer, sectors.size()), sectors);
            }
        } else {
            ioport_write8(base + 4, 0x00);
            send(c.command);
            if (writes) {
                send(sectors);
            } else {
                EXPECT_EQ(receive_while(0xF0), sectors);
            }
            EXPECT_EQ(result(), c.result);
        }
        EXPECT_TRUE(read_file(file) == disk.bytes());
        sense();
    }
}

// SPECIFY's ND bit puts the controller itself in non-DMA mode: it asks for no DMA and hands every byte to the
// processor through the data port, whatever the interface's DMA enable says.
TEST_F(Fdc, NonDmaModeFromSpecifyMovesTheBytesThroughTheDataPort) {
    const Bytes contents = disk_contents(kFloppy2HD);
    insert("a.hdm", contents);
    ioport_write8(base + 4, 0x10);
    command({0x03, 0xBF, 0x33});
    send({0x46, 0, 0, 0, 1, 3, 1, 0, 0xFF});
    EXPECT_EQ(status(), 0xF0);
    EXPECT_EQ(dmac.channels[2].ready, 0);
    EXPECT_EQ(receive_while(0xF0), slice(contents, kFloppy2HD.offset(0, 0, 0), 1024));
    EXPECT_EQ(result(), (Bytes{0x40, 0x80, 0, 1, 0, 1, 3}));

    send({0x45, 0, 0, 0, 1, 3, 1, 0, 0xFF});
    EXPECT_EQ(status(), 0xB0);
    send(Bytes(1024, 0x5A));
    EXPECT_EQ(result(), (Bytes{0x40, 0x80, 0, 1, 0, 1, 3}));
    EXPECT_EQ(read_file(file), patched(contents, kFloppy2HD.offset(0, 0, 0), Bytes(1024, 0x5A)));
}

// With N = 0 the data length DTL, when below 128, is the part of each sector that moves: the controller reads
// the rest of the sector for its CRC alone, and writes it as zeros.
TEST_F(Fdc, DataLengthCutsEverySectorOfLengthCodeZero) {
    Bytes pattern(4 * 128);
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        pattern[i] = static_cast<u8>(i * 7 % 251);
    }
    D88Disk disk{.tracks = {{}}};
    for (u8 r = 1; r <= 4; ++r) {
        disk.tracks[0].push_back({.id = {0, 0, r, 0}, .data = slice(pattern, (r - 1) * 128, 128)});
    }
    insert("a.d88", disk.bytes());
    send({0x46, 0, 0, 0, 1, 0, 2, 0, 0x40});
    EXPECT_EQ(receive_while(0xF0), concat(slice(pattern, 0, 64), slice(pattern, 128, 64)));
    EXPECT_EQ(result(), (Bytes{0x40, 0x80, 0, 1, 0, 1, 0}));

    send({0x45, 0, 0, 0, 3, 0, 4, 0, 0x40});
    EXPECT_EQ(command(Bytes(128, 0x5A)), (Bytes{0x40, 0x80, 0, 1, 0, 1, 0}));
    for (const u8 index : {2, 3}) {
        disk.tracks[0][index].data = patched(Bytes(128), 0, Bytes(64, 0x5A));
    }
    EXPECT_EQ(read_file(file), disk.bytes());
}

// A seek has no result phase: the bit of its drive in the main status register says that it is under way,
// and once it clears, SENSE INTERRUPT STATUS has the seek's result. Other commands are taken meanwhile.
TEST_F(Fdc, DriveBusyBitsShowEachSeekUntilItEnds) {
    insert("a.hdm", disk_contents(kFloppy2HD));
    command({0x0F, 0x00, 40});
    EXPECT_EQ(status(), 0x81);
    command({0x07, 0x01});
    EXPECT_EQ(status(), 0x83);
    EXPECT_EQ(command({0x04, 0x00}), Bytes{0x28}) << "drive status during the seeks";
    EXPECT_EQ(status(), 0x83);
    for (int frame = 0; frame < 10 && (status() & 0x0F) != 0; ++frame) {
        rig.run_frames(1);
    }
    EXPECT_EQ(status(), 0x80);
    EXPECT_EQ(command({0x08}), (Bytes{0x20, 40}));
    EXPECT_EQ(command({0x08}), (Bytes{0x29, 0}));
    EXPECT_EQ(command({0x08}), Bytes{0x80});

    // With an interrupt already waiting, a seek's result is there at once, and its bit shows none under way.
    command({0x0F, 0x00, 10});
    rig.run_frames(1);
    command({0x0F, 0x00, 20});
    EXPECT_EQ(command({0x08}), (Bytes{0x20, 20}));
    EXPECT_EQ(status(), 0x80);
}

// The mode port moves the controller to the other interface with its DMA request and its interrupt: the
// interface that was left keeps neither, and a command that it then begins moves its data.
TEST_F(Fdc, SwitchingTheInterfaceTakesTheRequestsAlong) {
    const Bytes contents = disk_contents(kFloppy2HD);
    insert("a.hdm", contents);
    ioport_write8(0x94, 0x10);
    send({0x46, 0, 0, 0, 1, 3, 8, 0, 0});
    EXPECT_EQ(status(), 0x10);
    ioport_write8(0xBE, 0x02);
    EXPECT_EQ(dmac.channels[2].ready, 0);
    EXPECT_EQ(dmac.channels[3].ready, 1);
    ioport_write8(0xCC, 0x90);  // a reset abandons the command
    EXPECT_EQ(dmac.channels[3].ready, 0);
    ioport_write8(0xCC, 0x10);
    base = 0xC8;
    rig.run_frames(1);
    while (command({0x08}) != Bytes{0x80}) {
    }

    // The next command's channel is made ready some time before the command.
    base = 0x90;
    ioport_write8(0xBE, 0x03);
    ioport_write8(0x17, kToMemory | 2);
    dmac.channels[2].address = kDmaBuffer;
    dmac.channels[2].count = 1024 - 1;
    ioport_write8(0x15, 2);
    rig.run_frames(1);
    send({0x46, 0, 0, 0, 2, 3, 8, 0, 0});
    rig.run_frames(1);
    EXPECT_EQ(result(), (Bytes{0, 0, 0, 0, 0, 3, 3}));
    EXPECT_EQ(slice(guest_memory, kDmaBuffer, 1024), slice(contents, kFloppy2HD.offset(0, 0, 1), 1024));

    // A seek's interrupt request, switched with the controller, is answered on the other interface.
    command({0x0F, 0x00, 5});
    rig.run_frames(1);
    EXPECT_EQ(pic.slave.irr & pic_bit(kIrqFloppy1M), pic_bit(kIrqFloppy1M));
    ioport_write8(0xBE, 0x02);
    EXPECT_EQ(pic.slave.irr & (pic_bit(kIrqFloppy1M) | pic_bit(kIrqFloppy640K)), pic_bit(kIrqFloppy640K));
    base = 0xC8;
    EXPECT_EQ(command({0x08}), (Bytes{0x20, 5}));
    EXPECT_EQ(pic.slave.irr & (pic_bit(kIrqFloppy1M) | pic_bit(kIrqFloppy640K)), 0);
}

// The execution bit of the main status register is the non-DMA mode's: with DMA the processor sees the
// controller busy and nothing more until the result, and by programmed I/O the bit tells it that the bytes
// it moves are data.
TEST_F(Fdc, MainStatusShowsExecutionOnlyWithoutDma) {
    insert("a.hdm", disk_contents(kFloppy2HD));
    const struct {
        const char* what;
        u8 control;
        Bytes command;
        u8 executing;
    } cases[] = {
        {"read by DMA", 0x10, {0x46, 0, 0, 0, 1, 3, 8, 0, 0}, 0x10},
        {"write by DMA", 0x10, {0x45, 0, 0, 0, 1, 3, 8, 0, 0}, 0x10},
        {"format by DMA", 0x10, {0x4D, 0, 3, 8, 0x74, 0xE5}, 0x10},
        {"read by I/O", 0x00, {0x46, 0, 0, 0, 1, 3, 8, 0, 0}, 0xF0},
        {"write by I/O", 0x00, {0x45, 0, 0, 0, 1, 3, 8, 0, 0}, 0xB0},
    };
    for (const auto& c : cases) {
        ioport_write8(base + 4, c.control);
        send(c.command);
        EXPECT_EQ(status(), c.executing) << c.what;
        ioport_write8(base + 4, c.control ^ 0x10);  // abandons the command
        EXPECT_EQ(status(), 0x80) << c.what;
    }
}

}  // namespace
}  // namespace mge::test
