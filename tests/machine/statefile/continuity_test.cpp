// A resumed machine cannot be told from one that never stopped.

#include "continuity.h"

#include <gtest/gtest.h>

#include "core/iobus/iobus.h"
#include "core/memory/memory.h"
#include "core/scheduler/scheduler.h"
#include "devices/keyboard.h"
#include "storage/floppy_drive.h"
#include "support/audio.h"
#include "support/port_script.h"

namespace mge::test {
namespace {

constexpr Port kKeyboardData = 0x41;

class Continuity : public testing::TestWithParam<MachineKind> {};

// Without these the comparison would prove little.
void expect_guest_was_busy(const StateRig& rig, Board board) {
    const auto interrupts = [&rig](int request) { return rig.result16(16 + 2 * request); };
    EXPECT_GT(rig.result16(4), 50) << "disk transfers";
    for (const int request : {0, 2, 6, 11, 13}) {
        EXPECT_GT(interrupts(request), 50) << "request " << request;
    }
    if (board != Board::None) {
        EXPECT_GT(board == Board::Amd98 ? interrupts(13) - 150 : interrupts(12), 50) << "the board's request";
    }
}

TEST_P(Continuity, ABusyGuestResumedInFreshProcessesRunsAsIfItHadNeverStopped) {
    constexpr int kRuns = 12;
    constexpr int kFramesPerRun = 7;
    StateRig rig(GetParam());
    in_fresh_process([&] {
        rig.start_busy_guest();
        trace_frames(rig, kRuns * kFramesPerRun, "uninterrupted");
        expect_guest_was_busy(rig, GetParam().board);
    });
    for (int run = 0; run < kRuns; ++run) {
        in_fresh_process([&] {
            if (run == 0) {
                rig.start_busy_guest();
            } else {
                // The file says what machine this is. Only an NEC model's test firmware comes from the reset.
                if (GetParam().model == std::string_view("EPSON")) {
                    machine_config.model.assign("VX");
                }
                machine_config.multiple = 4;
                machine_config.ext_mb = 3;
                machine_config.sound_board = static_cast<u8>(Board::Board26);
                rig.power_on();
                ASSERT_EQ(rig.check(), kSnapOk);
                ASSERT_EQ(rig.load(), kSnapOk);
            }
            trace_frames(rig, kFramesPerRun, "resumed");
            rig.save();
        });
    }

    expect_same_traces(rig, kRuns * kFramesPerRun);
}

INSTANTIATE_TEST_SUITE_P(Machines, Continuity, testing::ValuesIn(kMachineKinds),
                         testing::PrintToStringParamName());

// Interrupt shadows carry the processor past the end of a frame. The next frame is that much shorter.
TEST(ResumedTime, AFrameThatEndedLateDoesNotDelayTheNext) {
    constexpr u8 kSti = 0xFB;
    StateRig rig;
    const auto clock_after_two_frames = [&](bool resume) {
        rig.power_on();
        rig.start_code(Bytes(kSegmentSize, kSti));
        rig.run_frames(1);
        EXPECT_LT(scheduler.item(EventId::Frame).clocks, 0);
        if (resume) {
            rig.save();
            EXPECT_EQ(rig.load(), kSnapOk);
        }
        rig.run_frames(1);
        return cpu_now();
    };
    EXPECT_EQ(clock_after_two_frames(true), clock_after_two_frames(false));
}

TEST(ResumedSound, GoesOnAtTheSamePitchWhateverTheOutputRateIsNow) {
    const PortScript extended = PortScript().extend();
    const struct {
        Board board;
        PortScript script;
        double hz;
    } cases[] = {
        {Board::None, PortScript().out(0x77, 0x76).out(0x73, {0x00, 0x10}).out(0x37, 6), 600},
        {Board::Board14, PortScript().out(0x8C, {0x00, 0x80, 0x8C}).out(0x188, 0xFF), 830.6},
        {Board::Board26, PortScript().psg_tone(kOpn, 1), kPsgToneHz},
        {Board::Board86, PortScript(extended).fm_tone(kOpn, 4), kFmToneHz},
        {Board::Board26And86, PortScript().fm_tone(0x088, 1), kFmToneHz},
        {Board::Board26And86, PortScript().psg_tone(kOpn, 0), kPsgToneHz},
        {Board::Board86Adpcm, PortScript().fm_tone(kOpn, 2), kFmToneHz},
        {Board::Board118, PortScript(extended).fm_tone(kOpn, 5), kFmToneHz},
        {Board::Speak, PortScript().fm_tone(kOpn, 3), kFmToneHz},
        {Board::Spark, PortScript().fm_tone(0x588, 4), kFmToneHz},
        {Board::Amd98, PortScript().psg_tone(0xD9, 1), kPsgToneHz},
    };
    for (const auto& [board, script, hz] : cases) {
        SCOPED_TRACE(static_cast<int>(board));
        StateRig rig({"", board});
        rig.power_on();
        script.run(rig);
        rig.run_seconds(0.3);
        rig.save();

        machine_config.sample_rate = 44100;
        rig.power_on();
        ASSERT_EQ(rig.load(), kSnapOk);
        EXPECT_LT(snd_frames_ready(), 3U) << "the time before the save is not played again";
        const Signal heard = record_audio(rig, 0.3).left;
        EXPECT_NEAR(heard.pitch(), hz, hz / 200);
        EXPECT_NEAR(heard.duration(), 0.3, 0.005);
    }
}

// The codec's place in its block of frames is saved. A file saved before it was kept holds zeros there.
TEST(ResumedSound, TheCodecEndsItsBlockWhereItWouldHave) {
    constexpr Port kCodec = 0xF40;
    constexpr u16 kBlock = 800;  // 0.1 s at 8 kHz, two in the looping buffer
    constexpr std::size_t kCodecBlock = 4 + 8 + 1040 + 16 + 16;
    const auto reg = [](PortScript& script, u8 index, u8 value) -> PortScript& {
        return script.out(kCodec + 4, index).out(kCodec + 5, value);
    };
    PortScript script;
    script.out(0x15, 5).out(0x19, 0).out(0x17, 0x59).out(0x03, {0, 0}).out(0x21, 3);
    script.out(0x07, {low_byte(2 * kBlock - 1), high_byte(2 * kBlock - 1)}).out(0x15, 1);
    reg(reg(reg(reg(script, 15, low_byte(kBlock - 1)), 14, high_byte(kBlock - 1)), 10, 0x02), 9, 0x05);
    // Unheard, the codec plays on without a listener to take its frames.
    platform::memory::set_audio_device_present(false);
    for (const bool old_file : {false, true}) {
        SCOPED_TRACE(old_file);
        StateRig rig({"", Board::Board118});
        rig.power_on();
        script.run(rig, PortScript().out(kCodec + 6, 0));
        rig.run_seconds(0.15);
        StateImage image = rig.save();
        ASSERT_EQ(logged_interrupts(rig).size(), 1U);
        Bytes& board = image["FMBOARD"];
        ASSERT_EQ(board.size(), kCodecBlock + 592);
        // Such a file goes on from the saved frame, where a new block starts.
        const double played =
            (kBlock - make_word(board[kCodecBlock + 590], board[kCodecBlock + 591])) / 8000.0;
        EXPECT_GT(played, 0.02);
        if (old_file) {
            board[kCodecBlock + 43] = 0;
            board[kCodecBlock + 590] = board[kCodecBlock + 591] = 0;
        }

        rig.power_on();
        ASSERT_EQ(rig.load(image), kSnapOk);
        rig.run_seconds(0.15);
        const auto log = logged_interrupts(rig);
        ASSERT_GE(log.size(), 2U);
        EXPECT_NEAR(log[1].seconds, old_file ? played + 0.1 : 0.1, 0.003);
    }
    platform::memory::set_audio_device_present(true);
}

// The notes that were sounding are not saved.
TEST(ResumedSound, TheSynthesizerKeepsItsChannelsSettings) {
    constexpr Port kMidiData = 0xE0D0;
    constexpr u8 kUartMode = 0x3F;
    StateRig rig;
    rig.power_on();
    PortScript().out(kMidiData + 2, kUartMode).out(kMidiData, {0xE1, 0x00, 0x60, 0xB1, 10, 0}).run(rig);
    rig.save();

    rig.power_on();
    ASSERT_EQ(rig.load(), kSnapOk);
    PortScript().out(kMidiData, {0x91, 69, 100}).run(rig);
    const Recording heard = record_audio(rig, 0.3);
    EXPECT_NEAR(heard.left.pitch(), 466.2, 1) << "bent by a semitone";
    EXPECT_LT(heard.right.rms(), heard.left.rms() / 10);
}

// The keyboard takes the byte that follows a command of two bytes as its parameter, though the machine was
// saved and loaded between the two.
TEST(ResumedKeyboard, ACommandTakesItsParameterAfterTheLoad) {
    constexpr Port kKeyboardCommand = 0x43;
    constexpr u8 kTransmitEnable = 0x01;
    constexpr u8 kLamps = 0x9D;
    constexpr u8 kCapsLampOn = 0x74;
    constexpr u8 kWhichLamps = 0x60;
    StateRig rig;
    const auto answer = [&rig] {
        rig.run_frames(1);
        return ioport_read8(kKeyboardData);
    };
    const auto answers = [&](bool resume) {
        rig.power_on();
        rig.start_code(Bytes{0xFA, 0xEB, 0xFE});  // no handler takes the bytes
        ioport_write8(kKeyboardCommand, kTransmitEnable);
        ioport_write8(kKeyboardData, kLamps);
        Bytes heard{answer()};
        if (resume) {
            rig.save();
            rig.power_on();
            EXPECT_EQ(rig.load(), kSnapOk);
        }
        for (const u8 byte : {kCapsLampOn, kLamps, kWhichLamps}) {
            ioport_write8(kKeyboardData, byte);
            heard.push_back(answer());
        }
        heard.push_back(answer());
        return heard;
    };
    const Bytes expected{kKeyboardAck, kKeyboardAck, kKeyboardAck, kKeyboardAck, kCapsLampOn};
    ASSERT_EQ(answers(false), expected);
    EXPECT_EQ(answers(true), expected);
}

// The data port holds the last byte that came, read or not, and a guest that polls it for the last key code
// reads that code again after the load.
TEST(ResumedKeyboard, TheDataPortHoldsTheLastByteAfterTheLoad) {
    StateRig rig;
    rig.power_on();
    rig.start_code(Bytes{0xFA, 0xEB, 0xFE});  // no handler takes the bytes
    rig.key_down('A');
    rig.run_frames(1);
    const u8 made = ioport_read8(kKeyboardData);
    rig.key_up('A');
    rig.run_frames(1);
    const u8 broken = ioport_read8(kKeyboardData);
    constexpr u8 kBreak = 0x80;
    ASSERT_EQ(broken, made | kBreak) << "the key came up";
    rig.save();
    rig.power_on();
    ASSERT_EQ(rig.load(), kSnapOk);
    EXPECT_EQ(ioport_read8(kKeyboardData), broken);
}

// The EPSON model's firmware bank is rebuilt in a shadow that the processor writes while it reads the bank,
// and put in place at a command. What the guest wrote there before a save is what the command puts in place
// after the load. A file written before the shadow was kept has it start as the bank.
TEST(ResumedMemory, TheEpsonShadowBankKeepsWhatWasWrittenToIt) {
    constexpr Port kFirmwareBank = 0x43D;
    constexpr Port kBankEnable = 0x43F;
    constexpr Port kRomCopy = 0xC07;
    constexpr u8 kSecondBank = 0x02;
    constexpr u8 kEnableSwitch = 0x42;
    constexpr u8 kCommitShadow = 0x2A;
    constexpr u32 kPatched = 0xF8000;
    constexpr std::size_t kSectionWithoutShadow = 2 + 0x8000 + 0x18000;
    const Bytes patch{0x12, 0x34, 0x56, 0x78};
    StateRig rig({"", Board::Board86, "EPSON"});
    const auto read_bank = [&] {
        Bytes bank;
        for (u32 i = 0; i < patch.size(); ++i) {
            bank.push_back(mem_read8(kPatched + i));
        }
        return bank;
    };
    for (const bool old_file : {false, true}) {
        SCOPED_TRACE(old_file);
        rig.power_on();
        rig.start_code(Bytes{0xFA, 0xEB, 0xFE});
        ioport_write8(kBankEnable, kEnableSwitch);
        ioport_write8(kFirmwareBank, kSecondBank);
        const Bytes bank = read_bank();
        ASSERT_NE(bank, patch);
        for (u32 i = 0; i < patch.size(); ++i) {
            mem_write8(kPatched + i, patch[i]);
        }
        StateImage image = rig.save();
        if (old_file) {
            image["EPSON"].resize(kSectionWithoutShadow);
        }
        rig.power_on();
        ASSERT_EQ(rig.load(image), kSnapOk);
        EXPECT_EQ(read_bank(), bank);
        ioport_write8(kRomCopy, kCommitShadow);
        EXPECT_EQ(read_bank(), old_file ? bank : patch);
    }
}

// A sector whose data fail their CRC is read out whole, and the controller reports the error at its end: a
// protection check asks for just that. The machine may be saved while the guest is taking the bytes.
TEST(ResumedDisk, ASectorReadWithADataErrorEndsWithItAfterTheLoad) {
    constexpr Port kFdcStatus = 0x90;
    constexpr Port kFdcData = 0x92;
    constexpr u8 kReading = 0xF0;
    const Bytes data(1024, 0x6C);
    StateRig rig;
    const auto receive = [](std::size_t most) {
        Bytes bytes;
        while (bytes.size() < most && ioport_read8(kFdcStatus) == kReading) {
            bytes.push_back(ioport_read8(kFdcData));
        }
        return bytes;
    };
    in_fresh_process([&] {
        rig.power_on();
        rig.start_code(Bytes{0xEB, 0xFE});
        const D88Disk disk{.tracks = {{{.id = {0, 0, 1, 3}, .data = data, .status = 0xB0}}}};
        fdd_open_image(0, rig.dir.put("a.d88", disk.bytes()));
        for (const u8 byte : {0x46, 0, 0, 0, 1, 3, 1, 0, 0}) {
            ioport_write8(kFdcData, byte);
        }
        ASSERT_EQ(receive(512), Bytes(512, 0x6C));
        rig.save();
    });
    in_fresh_process([&] {
        rig.power_on();
        ASSERT_EQ(rig.load(), kSnapOk);
        EXPECT_EQ(receive(1024), Bytes(512, 0x6C));
        Bytes result;
        while (ioport_read8(kFdcStatus) == 0xD0) {
            result.push_back(ioport_read8(kFdcData));
        }
        EXPECT_EQ(result, (Bytes{0x40, 0x20, 0x20, 0, 0, 1, 3})) << "data CRC error";
    });
}

// A program that formats a track through the controller itself hands it the IDs one by one. Saved and loaded
// half way, the controller still puts every sector of the track on the disk.
TEST(ResumedDisk, ATrackFormattedByTheProgramIsWholeAfterTheLoad) {
    constexpr Port kFdcStatus = 0x90;
    constexpr Port kFdcData = 0x92;
    constexpr u8 kTakes = 0xB0;  // the processor hands the controller a byte of the command's data
    constexpr u8 kGives = 0xF0;  // and takes one
    constexpr u8 kResult = 0xD0;
    constexpr u8 kSectors = 8;
    constexpr u8 kFill = 0xE5;
    StateRig rig;
    const auto give_ids = [&](u8 from, u8 to) {
        for (u8 r = from; r <= to; ++r) {
            for (const u8 byte : Bytes{0, 0, r, 3}) {
                ASSERT_EQ(ioport_read8(kFdcStatus), kTakes) << "sector " << int{r};
                ioport_write8(kFdcData, byte);
            }
        }
    };
    const auto result = [&] {
        Bytes bytes;
        while (ioport_read8(kFdcStatus) == kResult) {
            bytes.push_back(ioport_read8(kFdcData));
        }
        return bytes;
    };
    in_fresh_process([&] {
        rig.power_on();
        rig.start_code(Bytes{0xFA, 0xEB, 0xFE});
        const D88Disk disk{.tracks = {{{.id = {0, 0, 1, 3}, .data = Bytes(1024, 0x6C)}}}};
        fdd_open_image(0, rig.dir.put("a.d88", disk.bytes()));
        for (const u8 byte : Bytes{0x4D, 0, 3, kSectors, 0x74, kFill}) {
            ioport_write8(kFdcData, byte);
        }
        give_ids(1, kSectors / 2);
        rig.save();
    });
    in_fresh_process([&] {
        // The sectors of the track must follow one another up to its end.
        constexpr std::size_t kFirstLength = 16 + 14;
        const StateImage intact(read_file(rig.state_file));
        StateImage damaged = intact;
        damaged["FDFORMAT"] = patched(damaged["FDFORMAT"], kFirstLength, Bytes{0xFF, 0xFF});
        rig.power_on();
        EXPECT_EQ(rig.load(damaged), kSnapFailed);
        rig.power_on();
        ASSERT_EQ(rig.load(intact), kSnapOk);
        give_ids(kSectors / 2 + 1, kSectors);
        rig.run_frames(1);
        const Bytes status = result();
        ASSERT_EQ(status.size(), 7U);
        EXPECT_EQ(Bytes(status.begin(), status.begin() + 3), Bytes(3, 0)) << "the format ends normally";
        for (u8 r = 1; r <= kSectors; ++r) {
            for (const u8 byte : Bytes{0x46, 0, 0, 0, r, 3, r, 0x74, 0xFF}) {
                ioport_write8(kFdcData, byte);
            }
            Bytes data;
            while (data.size() < 1024 && ioport_read8(kFdcStatus) == kGives) {
                data.push_back(ioport_read8(kFdcData));
            }
            EXPECT_TRUE(data == Bytes(1024, kFill)) << "sector " << int{r} << ", " << data.size() << " bytes";
            rig.run_frames(1);
            result();
        }
    });
}

}  // namespace
}  // namespace mge::test
