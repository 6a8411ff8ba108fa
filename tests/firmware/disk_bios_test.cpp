// INT 1Bh, called by a guest on the whole machine.

#include "bios_fixture.h"
#include "core/iobus/iobus.h"
#include "core/memory/memory.h"
#include "core/settings/settings.h"
#include "devices/pic.h"
#include "firmware/floppy_bios.h"
#include "storage/disk_binding.h"
#include "support/disk_images.h"

namespace mge::test {
namespace {

constexpr u32 kResults1M = 0x564;

class DiskBios : public BiosFixture {
protected:
    void insert(std::string_view name, const Bytes& image) {
        file = rig.dir / name;
        diskbind_insert_fdd(0, rig.dir.put(name, image));
    }

    // Returns AH, and checks the carry against it. The carry goes in opposite to what a success leaves.
    int call(CallRegisters in) {
        in.carry = true;
        BiosFixture::call(0x1B, in);
        EXPECT_EQ(carry(), cpu.ah() >= 0x20) << std::hex << in.ax;
        return cpu.ah();
    }

    static Bytes buffer(std::size_t size) { return memory_at(kScratch, size); }

    std::filesystem::path file;
};

// A DOS initialises each interface as it starts; the hard disks and the other interface's drives stay in
// the equipment word.
TEST_F(DiskBios, InitialisingAnInterfaceKeepsTheOtherDisksEquipped) {
    mem_write16(0x55C, 0x3100);
    EXPECT_EQ(call({0x0390}), 0x00);
    EXPECT_EQ(mem_read16(0x55C), 0x3103);
}

TEST_F(DiskBios, FloppyStatuses) {
    insert("a.hdm", disk_contents(kFloppy2HD));
    const struct {
        const char* what;
        CallRegisters registers;
        int status;
    } cases[] = {
        {"no such device", {0x0420}, 0x40},
        {"the other interface", {0x0470}, 0x40},
        {"1.44 MB not fitted", {0x0430}, 0x40},
        {"read without a disk", {0x5691, 1024, 0x0300, 1}, 0x60},
        {"extended sense without a disk", {0x8491}, 0x68},
        {"sense", {0x0490}, 0x01},
        {"extended sense", {0xC490}, 0x09},
        {"sense in the wrong density", {0x0410}, 0xC5},
        {"one side from now on", {0x0E10}, 0x00},
        {"sense after that", {0x0410}, 0xC4},
        {"seek", {0x1090, 0, 76}, 0x00},
        {"recalibrate", {0x0790}, 0x00},
        {"verify", {0xD190, 16384, 0x0302, 1}, 0x00},
        {"verify beyond the track", {0x5190, 2048, 0x0302, 8}, 0xC0},
        {"read beyond the disk", {0x5690, 1024, 0x034D, 1}, 0xE0},
        {"write beyond the disk", {0x5590, 1024, 0x034D, 1}, 0xE0},
        {"read the wrong length", {0x5690, 512, 0x0200, 1}, 0xC0},
        {"the same, diagnostic", {0x5290, 512, 0x0200, 1}, 0x00},
        {"a length that no table has", {0x5690, 128, 0x0000, 1}, 0xD0},
        {"read ID in FM", {0x1A90}, 0xE0},
        {"format a flat image", {0x5D90, 32, 0x0300, 0xE5}, 0x00},
    };
    for (const auto& [what, registers, status] : cases) {
        EXPECT_EQ(call(registers), status) << what;
    }
    EXPECT_TRUE(read_file(file) == disk_contents(kFloppy2HD));

    EXPECT_EQ(call({0x5A90, 0, 7, 0x0100}), 0);
    EXPECT_EQ(call({0x4A90, 0, 0, 0x0100}), 0);
    EXPECT_EQ(cpu.cx(), 0x0307);
    EXPECT_EQ(cpu.dx(), 0x0102) << "the second ID of head 1";
    EXPECT_EQ(call({0x4A94, 0, 0, 0x0000}), 0);
    EXPECT_EQ(cpu.dx(), 0x0103) << "bit 2 of AL turns to the other head";

    pic.slave.imr |= pic_bit(kIrqFloppy1M);
    EXPECT_EQ(call({0x5690, 1024, 0x0300, 1}), 0x40);
    EXPECT_EQ(call({0x5610, 512, 0x0200, 1}), 0x40) << "double density interrupts on the same level";

    machine_config.use_144_floppy = true;
    boot();
    insert("a.hdm", disk_contents(kFloppy2HD));
    EXPECT_EQ(call({0xC490}), 0x0D) << "extended sense of a drive that takes 1.44 MB disks";
    EXPECT_EQ(call({0x8490}), 0x09) << "the same, asked without MFM";
}

// Half a sector, written just after a read of another one.
TEST_F(DiskBios, WriteOfPartOfASectorEndsItWithZeros) {
    for (const char* name : {"a.hdm", "a.d88"}) {
        insert(name, make_image(name, kFloppy2HD));
        EXPECT_EQ(call({0x5690, 1024, 0x0300, 2}), 0);
        mem_write_linear_block(kScratch, Bytes(512, 0x5A));
        EXPECT_EQ(call({0x5590, 512, 0x0300, 1}), 0);
        EXPECT_EQ(call({0x5690, 1024, 0x0300, 1}), 0);
        EXPECT_EQ(buffer(1024), patched(Bytes(1024), 0, Bytes(512, 0x5A))) << name;
    }
}

// The controller takes no notice of deleted-data marks, so the functions that read and write deleted data
// move the sectors as a read and a write do: a copier that reads each sector both ways gets it whichever it
// has.
TEST_F(DiskBios, DeletedDataIsReadAndWrittenAsData) {
    for (const char* name : {"a.hdm", "a.d88"}) {
        SCOPED_TRACE(name);
        insert(name, make_image(name, kFloppy2HD));
        mem_write_linear_block(kScratch, Bytes(2048, 0xAA));
        EXPECT_EQ(call({0xDC90, 2048, 0x0302, 1}), 0);
        EXPECT_EQ(buffer(2048), slice(disk_contents(kFloppy2HD), kFloppy2HD.offset(2, 0, 0), 2048));

        mem_write_linear_block(kScratch, Bytes(1024, 0x5A));
        EXPECT_EQ(call({0x5990, 1024, 0x0304, 3}), 0);
        mem_write_linear_block(kScratch, Bytes(1024, 0));
        EXPECT_EQ(call({0x5690, 1024, 0x0304, 3}), 0);
        EXPECT_EQ(buffer(1024), Bytes(1024, 0x5A));
    }
}

TEST_F(DiskBios, MultiTrackReadStopsAtTheEndOfTheCylinder) {
    insert("a.d88", make_d88(kFloppy2DD));
    EXPECT_EQ(call({0xD610, 20 * 512, 0x0204, 1}), 0);
    const Bytes cylinder = slice(disk_contents(kFloppy2DD), kFloppy2DD.offset(4, 0, 0), 18 * 512);
    EXPECT_EQ(buffer(20 * 512), patched(Bytes(20 * 512), 0, cylinder));
    EXPECT_EQ(slice(guest_memory, kResults1M, 7), (Bytes{0x44, 0x04, 0, 5, 1, 1, 2}));
}

// A count of 0 is 64 KB, as the DMA controller counts it: more than a cylinder, so the read ends with it.
TEST_F(DiskBios, ReadOfByteCountZeroReadsOnToTheEndOfTheCylinder) {
    for (const char* name : {"a.hdm", "a.d88"}) {
        insert(name, make_image(name, kFloppy2HD));
        mem_write_linear_block(kScratch, Bytes(16 * 1024, 0xAA));
        EXPECT_EQ(call({0xD690, 0, 0x0302, 1}), 0) << name;
        EXPECT_EQ(buffer(16 * 1024), slice(disk_contents(kFloppy2HD), kFloppy2HD.offset(2, 0, 0), 16 * 1024))
            << name;
    }
}

// The disk turns: the IDs of a track come round again, whatever kind of image holds it.
TEST_F(DiskBios, ReadIdGoesRoundTheTrack) {
    for (const char* name : {"a.hdm", "a.d88"}) {
        insert(name, make_image(name, kFloppy2HD));
        ASSERT_EQ(call({0x0490}), 0x01) << "any other function starts again from the first ID";
        for (unsigned turn = 0; turn < 10; ++turn) {
            ASSERT_EQ(call({0x5A90, 0, 2, 0x0100}), 0) << name << ", ID " << turn;
            EXPECT_EQ(cpu.dx(), make_word(turn % 8 + 1, 1)) << name << ", ID " << turn;
        }
    }
}

TEST_F(DiskBios, FortyCylinderDiskIsDoubleSteppedOnThe640KInterface) {
    const D88Disk disk = d88_disk(kFloppy2D);
    insert("2d.d88", disk.bytes());
    rig.run_frames(1);
    ioport_write8(0xBE, 0);
    EXPECT_EQ(call({0x5650, 256, 0x0127, 0x0110}), 0);
    EXPECT_EQ(buffer(256), disk.tracks[79][15].data);
    EXPECT_EQ(slice(guest_memory, 0x5D0, 7), (Bytes{0x04, 0, 0, 40, 1, 1, 1}));

    EXPECT_EQ(call({0x5670, 256, 0x0105, 1}), 0xE0);
    EXPECT_EQ(call({0x8E70}), 0) << "the mode byte asks for double steps";
    EXPECT_EQ(call({0x5670, 256, 0x0105, 1}), 0);
    EXPECT_EQ(buffer(256), disk.tracks[10][0].data);
    EXPECT_EQ(call({0x5670, 256, 0x0182, 1}), 0xE0) << "a cylinder beyond the steps does not wrap round";
}

TEST_F(DiskBios, BlankDiskIsFormattedWrittenAndReadAfterARestart) {
    insert("blank.d88", D88Disk{}.bytes());
    constexpr DiskShape kShape{2, 2, 8, 1024, 0x90};
    for (const u8 track : {2, 0, 3, 1}) {
        const u8 cylinder = track / 2;
        const u8 head = track % 2;
        for (u8 r = 1; r <= 8; ++r) {
            mem_write_linear_block(kScratch + 4 * (r - 1), Bytes{cylinder, head, r, 3});
        }
        ASSERT_EQ(call({0x5D90, 32, make_word(cylinder, 3), make_word(0xE5, head)}), 0);
    }
    const Bytes data = slice(disk_contents(kShape), 0, 4096);
    mem_write_linear_block(kScratch, data);
    ASSERT_EQ(call({0xD590, 4096, 0x0301, 7}), 0);
    const Bytes contents = patched(Bytes(kShape.size(), 0xE5), kShape.offset(1, 0, 6), data);
    EXPECT_EQ(read_file(file), make_d88(kShape, contents));

    boot();
    diskbind_insert_fdd(0, internal_path(file));
    ASSERT_EQ(call({0xD690, 4096, 0x0301, 7}), 0);
    EXPECT_EQ(buffer(4096), data);
}

// The first track of a disk of 128-byte sectors is formatted in FM, as the table's FM entry for the length
// asks, and reads back in FM alone.
TEST_F(DiskBios, TrackFormattedInFmReadsBackInFm) {
    insert("blank.d88", D88Disk{}.bytes());
    for (u8 r = 1; r <= 26; ++r) {
        mem_write_linear_block(kScratch + 4 * (r - 1), Bytes{0, 0, r, 0});
    }
    ASSERT_EQ(call({0x1D90, 104, 0x0000, 0x00E5}), 0);
    EXPECT_EQ(call({0x0A90, 0, 0x0000, 0x0000}), 0);
    EXPECT_EQ(cpu.cx(), 0x0000);
    EXPECT_EQ(cpu.dx(), 0x0001);
    EXPECT_EQ(call({0x4A90, 0, 0x0000, 0x0000}), 0xE0) << "no MFM ID on the track";
    EXPECT_EQ(call({0x0690, 256, 0x0000, 0x0019}), 0);
    EXPECT_EQ(buffer(256), Bytes(256, 0xE5));
}

// As a game's loader meets it: the drive's own interrupts are still waiting when each call begins.
TEST_F(DiskBios, LoaderWithInterruptsOffSeesTheDiskChange) {
    const auto read_into_graphics = [&] {
        begin_call(0x1B, {0x5690, 1024, 0x0300, 1});
        ++cpu.ip;  // over the STI
        cpu.es() = kPlaneB >> 4;
        cpu.es_base = kPlaneB;
        EXPECT_TRUE(rig.run_until_done(1));
        EXPECT_EQ(rig.result16(0) & kFlagInterrupt, 0);
        cpu.flags &= ~kFlagInterrupt;
        return cpu.ah();
    };
    insert("1.d88", make_d88(kFloppy2HD, Bytes{1}));
    EXPECT_EQ(read_into_graphics(), 0);
    EXPECT_EQ(mem_read8(kPlaneB), 1);

    diskbind_change_fdd(0, rig.dir.put("2.d88", make_d88(kFloppy2HD, Bytes{2})));
    rig.run_frames(1);
    ASSERT_NE(pic.slave.irr, 0);
    EXPECT_EQ(read_into_graphics(), 0x60);
    rig.run_frames(20);
    ASSERT_NE(pic.slave.irr, 0);
    EXPECT_EQ(read_into_graphics(), 0);
    EXPECT_EQ(mem_read8(kPlaneB), 2) << "not the cached track of the first disk";
}

TEST_F(DiskBios, ProtectedImagesStayAsTheyAre) {
    D88Disk tab_open = d88_disk(kFloppy2HD);
    tab_open.protect = true;
    const Bytes fdi = make_fdi(kFloppy2HD);
    const std::string by_header = rig.dir.put("header.d88", tab_open.bytes());
    const std::string by_request = rig.dir.put("request.fdi", fdi);
    const std::string by_attribute = rig.dir.put("attribute.fdi", fdi);
    std::filesystem::permissions(by_attribute, std::filesystem::perms::owner_read);

    for (const std::string& path : {by_header, by_request, by_attribute}) {
        SCOPED_TRACE(path);
        const Bytes before = read_file(path);
        diskbind_insert_fdd(0, path, FloppyTypeCode::ByExtension, path == by_request);
        EXPECT_EQ(call({0x0490}), 0x11);
        EXPECT_EQ(call({0x5590, 1024, 0x0300, 1}), 0x70);
        EXPECT_EQ(slice(guest_memory, kResults1M, 2), (Bytes{0x40, 0x02}));
        EXPECT_EQ(call({0x5D90, 32, 0x0300, 0xE5}), 0x70);
        EXPECT_TRUE(read_file(path) == before);
    }
}

TEST_F(DiskBios, WriteThatDoesNotReachTheFileIsAnError) {
    const D88Disk disk = d88_disk(kFloppy2HD);
    insert("a.d88", disk.bytes());
    std::filesystem::permissions(file, std::filesystem::perms::owner_read);
    EXPECT_EQ(call({0x5590, 1024, 0x0300, 1}), 0xC0);
    EXPECT_EQ(call({0xD590, 2048, 0x0300, 8}), 0xC0);
    EXPECT_EQ(call({0x5D90, 32, 0x0300, 0xE5}), 0xC0);
    EXPECT_EQ(call({0x5690, 1024, 0x0300, 1}), 0);
    EXPECT_EQ(buffer(1024), disk.tracks[0][0].data) << "the cache does not show what the file lacks";
}

TEST_F(DiskBios, SectorWithADataErrorReadsDifferentlyEachTime) {
    // The first long run of equal bits ends with bit 16.
    const Bytes data = patched(Bytes(1024, 0x55), 1, Bytes{0x00, 0x55});
    insert("a.d88", D88Disk{.tracks = {{{.id = {0, 0, 1, 3}, .data = data, .status = 0xB0}}}}.bytes());
    for (const u8 third_byte : {0x55, 0x57, 0x51}) {
        EXPECT_EQ(call({0x5690, 1024, 0x0300, 1}), 0xB0);
        EXPECT_EQ(buffer(1024), patched(data, 2, Bytes{third_byte}));
    }
}

// The repeats are those of one session: the first read after the power comes on again is a first read.
TEST_F(DiskBios, AFreshMachineKeepsNothingOfTheRepeatsBefore) {
    const Bytes data = patched(Bytes(1024, 0x55), 1, Bytes{0x00, 0x55});
    const Bytes image = D88Disk{.tracks = {{{.id = {0, 0, 1, 3}, .data = data, .status = 0xB0}}}}.bytes();
    for (const int repeats : {1, 2}) {
        insert("a.d88", image);
        for (int i = 0; i < repeats; ++i) {
            EXPECT_EQ(call({0x5690, 1024, 0x0300, 1}), 0xB0);
        }
        boot();
        insert("a.d88", image);
        EXPECT_EQ(call({0x5690, 1024, 0x0300, 1}), 0xB0);
        EXPECT_EQ(buffer(1024), data) << repeats;
    }
}

// A read or a verify stops at a sector with a data error, and reports it, whichever sector comes after it.
TEST_F(DiskBios, DataErrorInTheMiddleOfAReadIsReported) {
    const Bytes good(1024, 0x11);
    const Bytes damaged(1024, 0x22);
    insert("a.d88", D88Disk{.tracks = {{{.id = {0, 0, 1, 3}, .data = good},
                                        {.id = {0, 0, 2, 3}, .data = damaged, .status = 0xB0},
                                        {.id = {0, 0, 3, 3}, .data = good}}}}
                        .bytes());
    EXPECT_EQ(call({0x5690, 3072, 0x0300, 1}), 0xB0);
    Bytes track = good;
    track.insert(track.end(), damaged.begin(), damaged.end());
    EXPECT_EQ(buffer(2048), track);
    EXPECT_EQ(call({0x5190, 3072, 0x0300, 1}), 0xB0) << "verify";
    EXPECT_EQ(call({0x5290, 3072, 0x0300, 1}), 0x00) << "a diagnostic read reads on";
    track.insert(track.end(), good.begin(), good.end());
    EXPECT_EQ(buffer(3072), track);
}

// The controller's result, which the interrupt service keeps, tells of the same error as AH.
TEST_F(DiskBios, ResultOfADamagedSectorNamesItsError) {
    const Bytes data(1024, 0x11);
    insert("a.d88", D88Disk{.tracks = {{{.id = {0, 0, 1, 3}, .data = data},
                                        {.id = {0, 0, 2, 3}, .data = data, .status = 0xB0},
                                        {.id = {0, 0, 3, 3}, .data = data, .status = 0xA0},
                                        {.id = {0, 0, 4, 3}, .data = data, .status = 0xF0}}}}
                        .bytes());
    const struct {
        const char* what;
        CallRegisters registers;
        int status;
        Bytes result;
    } cases[] = {
        {"data error", {0x5690, 1024, 0x0300, 2}, 0xB0, {0x40, 0x20, 0x20, 0, 0, 2, 3}},
        {"data error after a good sector", {0x5690, 3072, 0x0300, 1}, 0xB0, {0x40, 0x20, 0x20, 0, 0, 2, 3}},
        {"ID error", {0x5690, 1024, 0x0300, 3}, 0xA0, {0x40, 0x20, 0x00, 0, 0, 3, 3}},
        {"no data mark", {0x5690, 1024, 0x0300, 4}, 0xF0, {0x40, 0x01, 0x01, 0, 0, 4, 3}},
        {"verify of a data error", {0x5190, 2048, 0x0300, 1}, 0xB0, {0x40, 0x20, 0x20, 0, 0, 2, 3}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(call(c.registers), c.status) << c.what;
        EXPECT_EQ(slice(guest_memory, kResults1M, 7), c.result) << c.what;
    }

    // Nothing is written behind an ID that cannot be read.
    mem_write_linear_block(kScratch, Bytes(1024, 0x5A));
    EXPECT_EQ(call({0x5590, 1024, 0x0300, 3}), 0xA0);
    EXPECT_EQ(slice(guest_memory, kResults1M, 7), (Bytes{0x40, 0x20, 0x00, 0, 0, 3, 3}));
    EXPECT_EQ(call({0x5690, 1024, 0x0300, 3}), 0xA0);
    EXPECT_EQ(buffer(1024), data);
}

// The driver reads three times, and waits for each in another way: by polling a flag, halting, and polling
// the retrace. Whatever the processor does, the controller moves a byte every 8 processor clocks.
TEST_F(DiskBios, OwnDriverReadsWhatTheBiosReadsAsFastWhateverItDoesMeanwhile) {
    insert("a.d88", make_d88(kFloppy2HD));
    ASSERT_EQ(call({0x5690, 3072, 0x0305, 0x0102}), 0);
    ASSERT_EQ(call({0x0790}), 0);
    rig.start_guest("fdc_driver");
    ASSERT_TRUE(rig.run_until_done());
    EXPECT_EQ(rig.results(0, 2), (Bytes{0x20, 5}));
    EXPECT_EQ(slice(guest_memory, 0x30000, 3073), buffer(3073));
    EXPECT_EQ(buffer(3072), slice(disk_contents(kFloppy2HD), kFloppy2HD.offset(5, 1, 1), 3072));

    constexpr double kTicksPerSecond = 307200;
    const double bytes_time = 3073 * 8.0 / machine_settings.real_clock;
    const char* const waits[] = {"polling", "halted", "polling the retrace"};
    for (u16 read = 0; read < 3; ++read) {
        SCOPED_TRACE(waits[read]);
        EXPECT_EQ(rig.results(2 + 7 * read, 7), (Bytes{0x04, 0, 0, 5, 1, 5, 3}));
        EXPECT_NEAR(rig.result16(24 + 2 * read) / kTicksPerSecond, bytes_time, bytes_time / 10);
    }
}

TEST_F(DiskBios, InterruptServicesAreBounded) {
    const Bytes work_area = slice(guest_memory, 0x400, 0x200);
    bios_fdc_interrupt_640k();
    EXPECT_EQ(slice(guest_memory, 0x400, 0x200), work_area) << "that interface is not selected";

    // In a programmed read the status looks like a result that is a sector long.
    insert("zero.hdm", Bytes(kFloppy2HD.size()));
    mem_write8(kResults1M + 7, 0xAA);
    for (const u8 value : {0x46, 0, 0, 0, 1, 3, 1, 0, 0}) {
        ioport_write8(0x92, value);
    }
    bios_fdc_interrupt_1m();
    EXPECT_EQ(mem_read8(kResults1M + 7), 0xAA);
}

TEST_F(DiskBios, ExpansionRomTakesOverItsDeviceKind) {
    mem_write8(0x4B9, 0x50);
    mem_write_linear_block(0x50018, Bytes{0xEB, 0xFE});
    begin_call(0x1B, {0x0690, 0x1111, 0x2222, 0x3333});
    ASSERT_TRUE(rig.run_until([] { return cpu.cs() == 0x5000; }, 1));
    EXPECT_EQ(cpu.ip, 0x18);
    EXPECT_EQ(cpu.ds(), 0);
    EXPECT_EQ(cpu.bx(), 0x4B0);
    std::array<u16, 6> stacked{};
    mem_read_seg_block(cpu.ss(), cpu.bp(), bytes_of(stacked));
    EXPECT_EQ(stacked, (std::array<u16, 6>{0x0690, 0x1111, 0x2222, 0x3333, 0, 0x2000}));
    EXPECT_EQ(mem_read16_seg(cpu.ss(), cpu.sp() + 16), kScratchSegment) << "the caller's DS";
    EXPECT_EQ(mem_read16_seg(cpu.ss(), cpu.sp() + 20), kGuestSegment) << "and its CS, for the IRET";
}

TEST_F(DiskBios, HardDiskFunctions) {
    // Software finds the disks by asking each unit: one without an image must not look like an empty disk.
    for (const u8 unit : {0x00, 0x01, 0x80, 0x81, 0x82, 0x83}) {
        for (const u8 function : {0x84, 0x04, 0x06, 0x05, 0x03, 0x01, 0x0D}) {
            EXPECT_EQ(call({make_word(unit, function), 256, 0x1111, 0x2222}), 0x60)
                << std::hex << int{function} << ' ' << int{unit};
            EXPECT_EQ((std::array{cpu.bx(), cpu.cx(), cpu.dx()}), (std::array<u16, 3>{256, 0x1111, 0x2222}));
        }
    }

    const Bytes contents = disk_contents(kSmallHardDisk);
    diskbind_set_hdd_file(0, rig.dir.put("a.hdi", make_hdi(kSmallHardDisk)));
    diskbind_attach_hdds();

    EXPECT_EQ(call({0x0380}), 0);
    EXPECT_EQ(mem_read8(0x55D), 0x01);
    EXPECT_EQ(call({0x8480}), 0x0F);
    EXPECT_EQ((std::array{cpu.bx(), cpu.cx(), cpu.dx()}), (std::array<u16, 3>{256, 4, 0x0821}));
    EXPECT_EQ(call({0x0480, 0x1111, 0x2222, 0x3333}), 0x0F);
    EXPECT_EQ((std::array{cpu.bx(), cpu.cx(), cpu.dx()}), (std::array<u16, 3>{0x1111, 0x2222, 0x3333}))
        << "only the new sense tells the geometry";
    EXPECT_EQ(call({0x0680, 0, 2, 0x0305}), 0);
    EXPECT_EQ(buffer(0x10000), slice(contents, kSmallHardDisk.offset(2, 3, 5), 0x10000));

    EXPECT_EQ(call({0x0500, 300, 1000}), 0);
    EXPECT_EQ(call({0x0D80, 0, 1, 0x0200}), 0);
    const Bytes changed = patched(patched(contents, 1000 * 256, buffer(300)), kSmallHardDisk.offset(1, 2, 0),
                                  Bytes(33 * 256, 0xE5));

    const std::pair<CallRegisters, int> refused[] = {
        {{0x0580, 256, 4, 0}, 0xD0},
        {{0x0580, 256, 0, 0x0800}, 0xD0},
        {{0x0580, 256, 0, 33}, 0xD0},
        {{0x0500, 256, 1056, 0}, 0xD0},
        {{0x0600, 512, 1055, 0}, 0x40},
        {{0x0D80, 0, 0, 1}, 0x30},
        {{0x8D80}, 0xD0},
        {{0x0280}, 0x40},
        {{0x0684, 256}, 0x60},
        {{0x8481}, 0x60},
        {{0x0681, 256}, 0x60},
    };
    for (const auto& [registers, status] : refused) {
        EXPECT_EQ(call(registers), status) << std::hex << registers.ax << ' ' << registers.dx;
    }
    EXPECT_TRUE(read_file(rig.dir / "a.hdi") == make_hdi(kSmallHardDisk, changed));

    // A read that runs past the end moves the sectors before it, and nothing in place of the others.
    mem_write_linear_block(kScratch, Bytes(768, 0xAA));
    EXPECT_EQ(call({0x0600, 768, 1055}), 0x40);
    EXPECT_EQ(buffer(768), patched(Bytes(768, 0xAA), 0, slice(changed, 1055 * 256, 256)));

    diskbind_set_hdd_file(1, rig.dir.put("b.hdi", make_hdi(kSmallHardDisk)));
    diskbind_attach_hdds();
    EXPECT_EQ(call({0x0380}), 0);
    EXPECT_EQ(mem_read8(0x55D), 0x03) << "a bit for each unit";

    std::filesystem::permissions(rig.dir / "a.hdi", std::filesystem::perms::owner_read);
    diskbind_attach_hdds();
    EXPECT_EQ(call({0x0580, 256}), 0x70);
    machine_settings.disk_interface = 0;
    EXPECT_EQ(call({0x0680, 256}), 0x60);
}

// Named by number, a track is formatted by the number of its first sector, whose high byte is in DL; a
// number inside a track is refused as a sector number is.
TEST_F(DiskBios, HardDiskTrackIsFormattedByTheNumberOfItsFirstSector) {
    constexpr DiskShape kLarge{260, 2, 128, 256};  // more sectors than CX can number
    constexpr std::size_t kTrackBytes = 128 * 256;
    diskbind_set_hdd_file(0, rig.dir.put("large.hdi", patched32(make_hdi({1, 2, 128, 256}), 28, 260)));
    std::filesystem::resize_file(rig.dir / "large.hdi", kHdiHeaderSize + kLarge.size());  // sparse
    diskbind_attach_hdds();
    const Bytes before = read_file(rig.dir / "large.hdi");

    EXPECT_EQ(call({0x0D00, 0, 0x0000, 0x0001}), 0);  // sector 10000h, the start of track 512
    EXPECT_EQ(call({0x0D00, 0, 0x0005}), 0x30);
    EXPECT_EQ(call({0x0D00, 0, 0x0002}), 0x30) << "the sides do not divide a track";
    const Bytes after = read_file(rig.dir / "large.hdi");
    EXPECT_TRUE(after == patched(before, kHdiHeaderSize + 512 * kTrackBytes, Bytes(kTrackBytes, 0xE5)));
}

}  // namespace
}  // namespace mge::test
