// The state file byte by byte, and what becomes of one that was altered.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "core/cpu/cpu.h"
#include "core/iobus/iobus.h"
#include "core/memory/memory.h"
#include "core/scheduler/scheduler.h"
#include "core/settings/settings.h"
#include "devices/dmac.h"
#include "devices/keyboard.h"
#include "state_rig.h"
#include "storage/floppy_drive.h"
#include "storage/sxsi.h"
#include "support/file_size_limit.h"

namespace mge::test {
namespace {

namespace fs = std::filesystem;
using namespace std::literals;

// A tag that does not occur gives data.size(), because the search then returns an empty range at
// the end. The result is therefore an offset to use only once the tag is known to be there.
std::size_t offset_of(const Bytes& data, std::string_view tag) {
    return std::ranges::search(data, text_bytes(tag)).begin() - data.begin();
}

// Only the first occurrence is overwritten, in place, so the other tag should have the same
// length: the bytes that follow keep their offsets and the section its size.
void replace_tag(Bytes& data, std::string_view tag, std::string_view other) {
    data = patched(data, offset_of(data, tag), text_bytes(other));
}

// The system timer, the keyboard and the mouse each have an event.
void start_with_events(StateRig& rig) {
    // The order matters: the key and the port write come after the last frame, so the events they
    // leave are still pending when the caller saves.
    rig.power_on();
    // 0xF4 is HLT, so the guest does nothing of its own while the frames pass.
    rig.start_code(Bytes{0xF4});
    rig.run_frames(2);
    kbd_push_key(0x1C);
    ioport_write8(0x7FDD, 0);
}

TEST(StateFile, HasItsSectionsInOrderAndOfTheirSizes) {
    StateRig rig({"", Board::Board86, "EPSON"});
    // The disk has to be in the configuration before the machine is powered on inside
    // start_with_events.
    machine_config.hard_disks[0].assign(rig.dir.put("disk.hdi", make_hdi(kSmallHardDisk)));
    start_with_events(rig);
    ioport_read8(0xE0D2);  // the MIDI interface gets its back end
    // The parsed image, put together again, must equal the file. This covers the bytes between the
    // sections, which the listing of names and sizes below cannot show.
    StateImage image = rig.save();
    EXPECT_TRUE(image.bytes() == read_file(rig.state_file)) << "headers and padding";

    std::string listing;
    for (const StateImage::Section& section : image.sections) {
        listing += section.name + ' ' + std::to_string(section.data.size()) + ' ';
    }
    // Some sizes can be worked out from the other tests: EVENT is 8 + 3 * 16 = 56 for three
    // events, FDD is 4 * 276 = 1104, and FMBOARD is 1084 + 65624 = 66708, that is kOpn + kPcm. A
    // new field in a saved record shows up here as a changed number.
    EXPECT_EQ(
        listing,
        "PCCORE 28 CPU286 104 MEMORY 1245184 EXTMEM 1048576 ARTIC 8 CGROM 12 CGWINDOW 12 CRTC 24 CRTC2 6 "
        "DMAC 140 EGC 636 EPSON 229378 FDC 32884 EMSIO 20 GDC1 768 GDC2 7 PIT 40 MOUSE 36 NECIO 1 NMIIO 4 "
        "MGESYSPORT 48 PIC 24 RS232C 16 SYSTEMPORT 1 uPD4990 20 VRAMCTRL 4 TEXTRAM 12 GAIJI 8192 EVENT 56 "
        "CALENDAR 40 KEYSTAT 6 KEYBOARD 144 PALEVENT 8268 MPU98II 1312 CMMPU98 582 FDD 1104 SXSI 288 "
        "FMBOARD 66708 BEEP 2084 MUSICGEN 20 AMD98 4 TERMINATE 0 ");
}

// Each size is a sum of the parts that a board has. The 4 bytes are there even without a board,
// and kOpn, 1084 bytes, already includes them, so Board26And86 comes to 1084 + 16 + 65624 = 66724.
TEST(StateFile, HoldsOnlyWhatTheMachineHas) {
    constexpr std::size_t kOpn = 4 + 8 + 1040 + 16 + 16;
    constexpr std::size_t kAdpcm = 262228;
    constexpr std::size_t kPcm = 65624;
    const std::pair<Board, std::size_t> boards[] = {
        {Board::None, 4},
        {Board::Board14, 4 + 20},
        {Board::Board26, kOpn},
        {Board::Board26And86, kOpn + 16 + kPcm},
        {Board::Board118, kOpn + 592},
        {Board::Board86Adpcm, kOpn + kAdpcm + kPcm},
        {Board::Speak, kOpn + kAdpcm},
        {Board::Spark, kOpn + kAdpcm},
        {Board::Amd98, 4 + 3 * 16},
    };
    StateRig rig;
    // Without extended memory there is no EXTMEM section at all, rather than an empty one.
    machine_config.ext_mb = 0;
    for (const auto& [board, size] : boards) {
        machine_config.sound_board = static_cast<u8>(board);
        rig.power_on();
        StateImage image = rig.save();
        EXPECT_EQ(image["FMBOARD"].size(), size);
        // The 42 is the number of sections in the full listing above. The count stays the same for
        // every board in the table, since a board changes the size of FMBOARD and not which
        // sections exist.
        EXPECT_EQ(image.sections.size(), 42U - 4) << "no EXTMEM, no EPSON, no back ends";
        EXPECT_EQ(rig.check() | rig.load(), kSnapOk);
    }
}

TEST(StateFile, SpellsOutCallbacksMemoryAreasAndImages) {
    StateRig rig;
    start_with_events(rig);
    const std::string disk = rig.dir.put("disk.bin", make_d88(kFloppy2HD));
    // The image is called disk.bin, so its name does not tell the format. The type passed here has
    // to be in the file for the drive to be opened again in the same way.
    fdd_open_image(1, disk, FloppyTypeCode::D88, true);
    // The numbers are chosen so that the saved bytes count upwards: 0x030201 becomes 1 2 3 0,
    // 0x0504 becomes 4 5, and so on up to 0x0A. A field that moved or changed its width breaks the
    // sequence.
    dmac.channels[2] = {0x030201,      0x0504,      0x0706, 0x0908, 0x0A, fdc_write_data,
                        fdc_read_data, fdc_dma_ext, 1,      2,      3};
    // The two addresses are 0x3FFFF apart, but land at 0x110000 and at the last byte, 0x12FFFF,
    // only 0x1FFFF apart. The section thus leaves out a gap between the areas, and an offset in it
    // is not simply a guest address.
    guest_memory[0x1A8000] = 0xB1;
    guest_memory[0x1E7FFF] = 0xE1;
    guest_memory[kFontRom + (3 << 12) + (1 << 11) + 0x560 + 17] = 0x5A;
    StateImage image = rig.save();

    // A channel takes 28 bytes: 12 of numbers, three callbacks as tags of four letters, and 4 more
    // bytes. The sv suffix is needed because the text contains zero bytes, at the first of which a
    // plain literal would end.
    EXPECT_EQ(slice(image["DMAC"], 2 * 28, 28),
              text_bytes("\1\2\3\0\4\5\6\7\10\11\12\0difddofddefd\1\2\3\0"sv));
    EXPECT_EQ(slice(image["DMAC"], 12, 12), text_bytes("dodmdidmdedm"));
    // A count and a zero word come first, then 16 bytes for each event: the slot's tag, the
    // deadline, a zero word and the callback's tag. The first event so has its slot at 8, its
    // deadline at 12 and its callback at 20.
    EXPECT_EQ(slice(image["EVENT"], 0, 12), text_bytes("\3\0\0\0\0\0\0\0keyb"sv));
    EXPECT_EQ(slice(image["EVENT"], 16, 8), text_bytes("\0\0\0\0ekey"sv));
    EXPECT_EQ(image["MEMORY"][0x110000], 0xB1);
    EXPECT_EQ(image["MEMORY"].back(), 0xE1);
    EXPECT_EQ(image["GAIJI"][(128 + 3) * 32 + 17], 0x5A);
    // Drive 0 is empty and its record is all zeros. Drive 1 follows at 276: the path in 260 bytes,
    // the type at 260 and the write protection at 264. The last 8 bytes of its record are not
    // compared.
    EXPECT_EQ(slice(image["FDD"], 0, 276), Bytes(276));
    EXPECT_EQ(slice(image["FDD"], 276, 268),
              patched32(patched32(patched(Bytes(268), 0, text_bytes(disk)), 260, 0x2E443838), 264, 1));

    // The keyboard's event finds its slot under the mouse's tag too.
    const std::pair deadlines{sched_time_left(EventId::Keyboard), sched_time_left(EventId::Mouse)};
    // The first pass replaces the tag by itself and so loads the file as it was saved, which also
    // leaves the tag in place for the second pass to find.
    for (const std::string_view tag : {"keyb", "mous"}) {
        replace_tag(image["EVENT"], "keyb", tag);
        rig.power_on();
        ASSERT_EQ(rig.load(image), kSnapOk);
        EXPECT_EQ(std::pair(sched_time_left(EventId::Keyboard), sched_time_left(EventId::Mouse)), deadlines);
        EXPECT_TRUE(fdd_is_protected(1));
    }
}

// A file from before transfers were paced by an event of their own has a working channel without one.
TEST(StateFile, ATransferWhoseEventTheFileLacksGoesOn) {
    constexpr std::size_t kEventSize = 16;
    StateRig rig;
    rig.power_on();
    // EB FE is a jump to itself, which keeps the processor busy without touching the transfer.
    rig.start_code(Bytes{0xEB, 0xFE});
    // In the mode byte the low two bits choose the channel and bits 2 and 3 the kind of transfer,
    // so 0x02 is channel 2 with kind 0, verify. The write of 0x02 to port 0x15 below then clears
    // the mask of the same channel.
    ioport_write8(0x17, 0x02);  // channel 2 verifies
    dmac.channels[2].count = 1000;
    dmac.channels[2].ready = 1;
    ioport_write8(0x15, 0x02);
    ASSERT_EQ(dmac.working, 0x04);
    StateImage image = rig.save();
    Bytes& events = image["EVENT"];
    const std::size_t dma_event = offset_of(events, "dmac");
    // An absent tag would give the size of the section, and the erase below would run past its
    // end.
    ASSERT_LT(dma_event, events.size());
    events.erase(events.begin() + static_cast<std::ptrdiff_t>(dma_event),
                 events.begin() + static_cast<std::ptrdiff_t>(dma_event + kEventSize));
    // The count in the first word has to go down with the record, or it would promise one event
    // more than the section holds.
    events = patched32(events, 0, load_le<u32>(events.data()) - 1);

    rig.power_on();
    ASSERT_EQ(rig.load(image), kSnapOk);
    rig.run_frames(1);
    EXPECT_EQ(dmac.working, 0);
    // Bit 2 of the status stands for channel 2: the transfer ran to its end, and was not merely
    // dropped from dmac.working.
    EXPECT_EQ(ioport_read8(0x11), 0x04) << "the terminal count";
}

TEST(StateFile, TheCheckNamesEachImageThatChangedOrWent) {
    StateRig rig;
    machine_config.hard_disks[0].assign(rig.dir.put("first.hdi", make_hdi(kSmallHardDisk)));
    machine_config.hard_disks[1].assign(rig.dir.put("second.thd", make_thd(kSmallHardDisk)));
    rig.power_on();
    sxsi_set_kind(2, SxsiDeviceKind::CdRom);
    sxsi_open_image(2, rig.dir.put("disc.iso", make_iso(20)));
    for (const unsigned drive : {0, 1, 3}) {
        fdd_open_image(drive, rig.dir.put(std::to_string(drive) + ".fdi", make_fdi(kFloppy2HD)));
    }
    // The write comes before the save, so the file's new time is the one recorded, and the first
    // check finds nothing changed. The sevens also show, after the load, that device 0 has this
    // image again.
    ASSERT_EQ(sxsi_write_sectors(0, 5, Bytes(256, 7)), DiskStatus::Ok);
    rig.save();

    // With no disks configured, the images that are open after the load can only come from the
    // state file.
    machine_config.hard_disks = {};
    rig.power_on();
    EXPECT_EQ(rig.check(), kSnapOk);
    fs::last_write_time(rig.dir / "0.fdi", fs::last_write_time(rig.dir / "0.fdi") + 1s);
    // A time that went backwards counts as a change just as a later one does.
    fs::last_write_time(rig.dir / "second.thd", fs::last_write_time(rig.dir / "second.thd") - 48h);
    fs::remove(rig.dir / "3.fdi");
    EXPECT_EQ(rig.check(), kSnapImageChanged);
    // The report numbers drives from 1, so drive 3 is FDD4 and device 1 is SASI2. Images that
    // stayed as they were are not mentioned.
    EXPECT_EQ(rig.report.view(), "FDD1: updated\r\nFDD4: not found\r\nSASI2: updated\r\n");

    // The check's warning does not stop the load: a changed image is opened all the same, and the
    // missing one leaves drive 3 empty.
    ASSERT_EQ(rig.load(), kSnapOk);
    EXPECT_TRUE(fdd_has_image(0) && fdd_has_image(1) && !fdd_has_image(2) && !fdd_has_image(3));
    EXPECT_THAT(std::string(sxsi_get_image_path(2)), testing::EndsWith("disc.iso"));
    Bytes sector(256);
    EXPECT_EQ(sxsi_read_sectors(0, 5, sector), DiskStatus::Ok);
    EXPECT_EQ(sector, Bytes(256, 7));
}

// A CD that a cue sheet names is there only with the image that the sheet names: with the image gone the
// check says so, as for any other image, and the load leaves the device empty.
TEST(StateFile, TheCheckFollowsACueSheetToItsImage) {
    StateRig rig;
    rig.power_on();
    sxsi_set_kind(2, SxsiDeviceKind::CdRom);
    rig.dir.put("disc.bin", make_raw_cd(20));
    ASSERT_TRUE(sxsi_open_image(2, rig.dir.put("disc.cue", make_cue("disc.bin"))));
    rig.save();

    rig.power_on();
    EXPECT_EQ(rig.check(), kSnapOk);
    // The sheet itself stays in place, so looking for the path that was opened would not be enough
    // to notice the loss.
    fs::remove(rig.dir / "disc.bin");
    EXPECT_EQ(rig.check(), kSnapImageChanged);
    EXPECT_EQ(rig.report.view(), "SASI3: not found\r\n");
    ASSERT_EQ(rig.load(), kSnapOk);
    EXPECT_EQ(sxsi_get_image_path(2), "");
}

// The expected results come in pairs because the check accepts much that the load refuses: a
// missing PIC or a bad register passes the check, while a missing end or a cut PIT record fails
// both.
TEST(StateFile, WhatCannotBeUsedIsFoundByTheCheckOrFailsTheLoad) {
    using Alteration = std::function<void(StateImage&)>;
    // The closures capture by value because they run long after the call that made them has
    // returned.
    const auto word = [](const char* name, std::size_t offset, u32 value) -> Alteration {
        return [=](StateImage& image) { image[name] = patched32(image[name], offset, value); };
    };
    const auto tag = [](const char* name, const char* from, const char* to) -> Alteration {
        return [=](StateImage& image) { replace_tag(image[name], from, to); };
    };
    const auto shorten = [](const char* name) -> Alteration {
        return [=](StateImage& image) { image[name].pop_back(); };
    };
    const auto remove = [](const char* name) -> Alteration {
        return [=](StateImage& image) { image.sections.erase(image.find(name)); };
    };
    const auto insert = [](const StateImage::Section& section) -> Alteration {
        return [=](StateImage& image) { image.sections.insert(image.find("FDD"), section); };
    };
    StateRig rig;
    start_with_events(rig);
    StateImage intact = rig.save();
    // The limit depends on the clock multiple. The cases write it to EVENT at 44, which is 8 + 2 *
    // 16 + 4, the third event's deadline: latest itself loads and latest + 1 fails.
    const u32 latest = sched_latest_deadline(machine_settings.multiple);

    constexpr SnapResult kOk = kSnapOk;
    constexpr SnapResult kFailed = kSnapFailed;
    // Where a limit is tested, neighbouring rows sit on either side of it. A window at 0x1FC000
    // covers 16 KB and ends exactly at 0x200000, so it loads, while one that starts at 0x200000
    // does not.
    const struct {
        const char* what;
        Alteration alter;
        SnapResult check;
        SnapResult load;
    } cases[] = {
        {"another order", [](StateImage& i) { std::reverse(i.find("CPU286"), i.find("TERMINATE")); }, kOk,
         kOk},
        {"an unknown section", insert({"FUTURE", Bytes(5)}), kSnapUnknown, kSnapUnknown},
        {"settings twice", insert({"PCCORE", intact["PCCORE"]}), kOk, kFailed},
        {"no settings", remove("PCCORE"), kOk, kFailed},
        {"no interrupt controller", remove("PIC"), kOk, kFailed},
        {"no extended memory", remove("EXTMEM"), kOk, kFailed},
        {"no end", remove("TERMINATE"), kFailed, kFailed},
        {"a short record", shorten("PIT"), kFailed, kFailed},
        {"short memory", shorten("MEMORY"), kFailed, kFailed},
        {"short extended memory", shorten("EXTMEM"), kOk, kFailed},
        {"a short board", shorten("FMBOARD"), kOk, kFailed},
        {"a back end's block of 4 GB", insert({"CMRS232C", patched32(Bytes(32), 0, 0xFFFFFFF0)}), kOk,
         kFailed},
        {"a back end's empty block", insert({"CMRS232C", Bytes(16)}), kOk, kOk},
        {"a path without end", [](StateImage& i) { std::fill_n(i["FDD"].begin(), 260, 'a'); }, kFailed,
         kFailed},
        {"an unknown kind of disk", word("SXSI", 0, 3), kFailed, kFailed},
        {"no clock multiple", word("PCCORE", 4, 0), kOk, kFailed},
        {"a segment beyond 16 MB", word("CPU286", 28, 0xFFFFFFF0), kOk, kFailed},
        {"a time before its slice", word("CPU286", 92, 0x1000000), kOk, kFailed},
        {"a slice beyond the first deadline", word("CPU286", 96, 0x1000000), kOk, kFailed},
        {"nine DMA assignments", word("DMAC", 120, 9), kOk, kFailed},
        {"an unknown DMA callback", tag("DMAC", "dofd", "doxx"), kOk, kSnapUnknown},
        {"an unknown slot", tag("EVENT", "pit ", "pot "), kOk, kSnapUnknown},
        {"another slot's callback", tag("EVENT", "epit", "esc1"), kOk, kSnapUnknown},
        {"a slot twice",
         [](StateImage& i) { i["EVENT"] = patched(i["EVENT"], 24, slice(i["EVENT"], 8, 16)); }, kOk,
         kSnapUnknown},
        {"33 events", word("EVENT", 0, 33), kOk, kFailed},
        {"events out of order", word("EVENT", 12, 0x1000000), kOk, kFailed},
        {"the longest deadline that a device sets", word("EVENT", 44, latest), kOk, kOk},
        {"a deadline beyond any device's", word("EVENT", 44, latest + 1), kOk, kFailed},
        {"a deadline minutes away", word("EVENT", 44, 0x7FFFFFFF), kOk, kFailed},
        {"expanded memory that the machine lacks",
         [](StateImage& i) { i["EMSIO"] = patched(i["EMSIO"], 0, Bytes{2}); }, kOk, kFailed},
        {"a window on the last page of extended memory", word("EMSIO", 4, 0x1FC000), kOk, kOk},
        {"a window beyond extended memory", word("EMSIO", 4, 0x200000), kOk, kFailed},
    };
    for (const auto& [what, alter, check, load] : cases) {
        // Each case alters a fresh copy, so alterations do not add up. The machine is not powered
        // on again in between, so a load also has to work after one that failed.
        StateImage image = intact;
        alter(image);
        EXPECT_EQ(rig.load(image), load) << what;
        EXPECT_EQ(rig.check(), check) << what;
    }

    // These alterations are made in the raw bytes, since they concern headers and cut files rather
    // than the contents of sections. A section's size stands 4 bytes before its data and its
    // version 6 bytes before.
    const Bytes file = intact.bytes();
    const std::size_t extmem = intact.find("EXTMEM")->offset;
    for (const Bytes& damaged :
         {patched32(file, 44, 0x32B), patched32(file, extmem - 4, 0xFFFFFFF0), slice(file, 0, 47),
          slice(file, 0, extmem + 1), slice(file, 0, file.size() - 1)}) {
        write_file(rig.state_file, damaged);
        EXPECT_EQ(rig.check(), kFailed);
        EXPECT_EQ(rig.load(), kFailed);
    }
    write_file(rig.state_file, patched(file, extmem - 6, Bytes{1}));
    EXPECT_EQ(rig.check(), kFailed) << "another version of a section";
}

TEST(StateFile, AWriteThatFailsAnywhereFailsTheSave) {
    StateRig rig;
    rig.power_on();
    StateImage image = rig.save();
    const std::size_t size = fs::file_size(rig.state_file);
    // The rooms end within the first 48 bytes, right after the 4 bytes of AMD98, halfway, one byte
    // short and exactly at the end. Only the last lets the save succeed.
    for (const std::size_t room :
         {std::size_t{47}, image.find("AMD98")->offset + 4, size / 2, size - 1, size}) {
        const FileSizeLimit limit(room);
        EXPECT_EQ(snap_save(rig.state_path), room == size) << room;
        // A save that fails at the very start leaves no file, not even the earlier one, whereas
        // one that fails later leaves a file behind. The result of snap_save, not the file's
        // existence, tells whether the state was saved.
        EXPECT_EQ(fs::exists(rig.state_file), room != 47);
    }
    // The file holds callbacks as tags, and this function has none, so the save has to fail even
    // with room enough.
    dmac.channels[1].to_device = [](u8) {};
    EXPECT_FALSE(snap_save(rig.state_path)) << "a callback without a tag";
}

}  // namespace
}  // namespace mge::test
