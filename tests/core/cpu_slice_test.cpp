// How instructions end, shorten and lengthen a slice: what interrupts and traces rest on.

#include <gtest/gtest.h>

#include <vector>

#include "core/cpu/cpu.h"
#include "core/memory/memory.h"
#include "devices/pic.h"
#include "support/bare_cpu.h"
#include "support/rig.h"

namespace mge::test {
namespace {

constexpr u8 kPopSs = 0x17;
constexpr u8 kIncAx = 0x40;
constexpr u8 kPopf = 0x9D;
constexpr u8 kIret = 0xCF;
constexpr u8 kCli = 0xFA;
constexpr u8 kSti = 0xFB;
constexpr u8 kHlt = 0xF4;
constexpr u16 kTracing = kFlagTrap | kFlagInterrupt;

class CpuSlice : public testing::Test {
protected:
    CpuSlice() { pic = {}; }
    ~CpuSlice() override { pic = {}; }
};

u16 top_of_stack() {
    return mem_read16(cpu.ss_base + cpu.sp());
}

TEST_F(CpuSlice, EndsWhereTheNextInterruptOrTraceMayCome) {
    struct Case {
        const char* what;
        Bytes code;
        u16 flags;
        bool request_pending;
        s32 slice;
        u16 final_ip;
        s32 clocks;
    };
    const std::vector<Case> cases{
        {"MOV SS covers one more", {0x8E, 0xD0, kIncAx, kIncAx}, 0, false, 1, 3, 4},
        {"POP SS too", {kPopSs, kIncAx, kIncAx}, 0, false, 1, 2, 7},
        {"MOV DS does not", {0x8E, 0xD8, kIncAx}, 0, false, 1, 2, 2},
        {"STI, MOV SS, MOV SP", {kSti, 0x8E, 0xD0, 0x89, 0xC4, kIncAx}, 0, true, 1, 5, 7},
        {"STI lets a request in", {kSti, kIncAx, kIncAx}, 0, true, 1000, 2, 4},
        {"A trace with IF clear stops at STI", {kSti, kIncAx, kIncAx}, kFlagTrap, false, 1000, 1, 22},
        {"STI with nothing waiting", {kSti, kIncAx, kIncAx, kIncAx}, 0, false, 6, 3, 6},
        {"STI with IF set", {kSti, kIncAx, kIncAx, kIncAx}, kFlagInterrupt, true, 6, 3, 6},
        {"CLI", {kCli, kIncAx, kIncAx, kIncAx}, kFlagInterrupt, true, 6, 3, 6},
        {"POPF lets a request in", {0x68, 0x00, 0x02, kPopf, kIncAx}, 0, true, 1000, 4, 8},
        {"POPF with nothing waiting", {0x68, 0x00, 0x02, kPopf, kIncAx}, 0, false, 9, 5, 10},
        {"POPF with TF alone starts a trace", {0x68, 0x00, 0x01, kPopf, kIncAx}, 0, false, 9, 4, 8},
        {"IRET starts a trace", {0x68, 0x00, 0x03, 0x0E, 0x6A, 7, kIret, kIncAx}, 0, false, 1000, 7, 40},
        {"HLT idles the slice away", {kIncAx}, 0, false, 1000, 1, 1001},
    };
    for (const Case& c : cases) {
        start_bare_cpu(c.code);
        cpu.flags = c.flags;
        pic.slave.irr = c.request_pending ? 1 : 0;
        EXPECT_EQ(run_slice(c.slice), c.clocks) << c.what;
        EXPECT_EQ(cpu.ip, c.final_ip) << c.what;
    }
}

TEST_F(CpuSlice, EndsEvenInASegmentFullOfInterruptShadows) {
    for (const u8 opcode : {kSti, kPopSs}) {
        start_bare_cpu(Bytes(kSegmentSize, opcode));
        EXPECT_LT(run_slice(100), 1000);

        // The next slice grants its shadows again.
        const u16 start = cpu.ip;
        mem_write8_seg(kBareSegment, start + 1, kIncAx);
        run_slice(1);
        EXPECT_EQ(cpu.ip, start + 2);
    }
}

TEST_F(CpuSlice, AnInterruptReturnsBehindHlt) {
    start_bare_cpu(Bytes{kIncAx});
    run_slice(100);
    cpu_enter_interrupt(8);
    EXPECT_EQ(cpu.remaining_clocks, -21);
    EXPECT_EQ(cpu.cs_base + cpu.ip, linear_address(kBareHandlerSegment, 8));
    EXPECT_EQ(top_of_stack(), 2);
}

// One that comes before the HLT has run returns to it, and the HLT then waits for the next.
TEST_F(CpuSlice, AnInterruptBeforeHltReturnsToIt) {
    start_bare_cpu(Bytes{kIncAx, kHlt, kIncAx});
    run_slice(2);
    ASSERT_EQ(cpu.ip, 1);
    cpu_enter_interrupt(8);
    EXPECT_EQ(top_of_stack(), 1);

    // Its handler's HLT has run; the interrupt that ends it returns behind it, and the next instruction
    // is no longer taken for a halt.
    run_slice(100);
    ASSERT_EQ(cpu.cs_base + cpu.ip, linear_address(kBareHandlerSegment, 8));
    cpu_enter_interrupt(8);
    EXPECT_EQ(top_of_stack(), 9);
    cpu.ip = 1;
    cpu_enter_interrupt(8);
    EXPECT_EQ(top_of_stack(), 1);
}

TEST_F(CpuSlice, ATracedInstructionTakesOnlyItsOwnTime) {
    start_bare_cpu(Bytes{kIncAx, kIncAx});
    cpu.flags = kTracing;
    run_slice(1000);
    EXPECT_EQ(cpu.slice_clocks, 2 + 20);
    EXPECT_EQ(cpu.remaining_clocks, 0);
    EXPECT_EQ(cpu.cs_base + cpu.ip, linear_address(kBareHandlerSegment, 1));
    EXPECT_EQ(top_of_stack(), 1);

    // With interrupts off the trap comes all the same.
    start_bare_cpu(Bytes{kCli, kIncAx});
    cpu.flags = kTracing;
    EXPECT_EQ(run_slice(1000), 2 + 20);
    EXPECT_EQ(cpu.cs_base + cpu.ip, linear_address(kBareHandlerSegment, 1));
    EXPECT_EQ(top_of_stack(), 1);
}

// A load of SS holds the trap back, as it does an interrupt, so that its frame does not land on the new SS
// with the old SP; and the trap after HLT returns behind it, so that a traced program gets past it.
TEST_F(CpuSlice, ATraceWaitsBehindALoadOfSsAndGetsPastHlt) {
    struct Case {
        const char* what;
        Bytes code;
        u16 pushed_ip;
    };
    const std::vector<Case> cases{
        {"MOV SS,AX; MOV SP,7000h", {0x8E, 0xD0, 0xBC, 0x00, 0x70, kIncAx}, 5},
        {"POP SS", {kPopSs, kIncAx, kIncAx}, 2},
        {"HLT", {}, 1},
    };
    for (const Case& c : cases) {
        start_bare_cpu(c.code);
        cpu.ax() = kBareSegment;
        mem_write16(kBareCodeBase + kBareStackTop, kBareSegment);  // for POP SS
        cpu.flags = kTracing;
        run_slice(1000);
        EXPECT_EQ(cpu.cs(), kBareHandlerSegment) << c.what;
        EXPECT_EQ(top_of_stack(), c.pushed_ip) << c.what;
    }
}

// Traced, a repeated string instruction traps after each element, from its first prefix while elements
// remain, as a debugger stepping through one sees it; whatever kind of element it repeats.
TEST_F(CpuSlice, ATracedRepeatedStringTrapsAfterEachElement) {
    struct Case {
        const char* what;
        Bytes code;
        u16 count;
        u16 left;
        u16 pushed_ip;
    };
    const std::vector<Case> cases{
        {"REP MOVSB", {0xF3, 0xA4}, 3, 2, 0},
        {"ES: REP STOSW", {0x26, 0xF3, 0xAB}, 3, 2, 0},
        {"REPE SCASB, equal", {0xF3, 0xAE}, 3, 2, 0},
        {"REPNE SCASB, equal", {0xF2, 0xAE}, 3, 2, 2},
        {"REP STOSB, last element", {0xF3, 0xAA}, 1, 0, 2},
        {"REP MOVSB, no element", {0xF3, 0xA4}, 0, 0, 2},
    };
    for (const Case& c : cases) {
        start_bare_cpu(c.code);
        cpu.cx() = c.count;
        cpu.si() = cpu.di() = 0x1000;  // AL and the byte at ES:DI are both 0
        cpu.flags = kTracing;
        run_slice(1000);
        EXPECT_EQ(cpu.cs(), kBareHandlerSegment) << c.what;
        EXPECT_EQ(top_of_stack(), c.pushed_ip) << c.what;
        EXPECT_EQ(cpu.cx(), c.left) << c.what;
        EXPECT_EQ(cpu.di(), c.count == 0 ? 0x1000 : 0x1000 + (c.code.back() == 0xAB ? 2 : 1)) << c.what;
    }
}

TEST_F(CpuSlice, RepeatedStringInstructionsGiveWay) {
    struct Case {
        Bytes code;
        u16 count;
        u16 left;
        s32 clocks;
    };
    const std::vector<Case> cases{
        {{0xF3, 0xA5}, 1000, 976, 101},
        {{0x26, 0xF2, 0x2E, 0xA4}, 1000, 976, 101},
        {{0xF3, 0xAA}, 1000, 968, 100},
        {{0xF3, 0xAB}, 1000, 967, 103},
        {{0xF3, 0xA5}, 24, 0, 101},
        // The others as well, between the elements of a long REP LODSW, REPE CMPSW and REPE SCASB over
        // zeros, so that an interrupt gets in among them.
        {{0xF3, 0xAD}, 1000, 976, 101},
        {{0xF3, 0xA7}, 1000, 989, 104},
        {{0x26, 0xF3, 0xAE}, 1000, 988, 101},
    };
    for (const auto& [code, count, left, clocks] : cases) {
        SCOPED_TRACE(testing::PrintToString(code));
        start_bare_cpu(code);
        cpu.cx() = count;
        cpu.si() = 0x2000;
        cpu.di() = 0x1000;
        EXPECT_EQ(run_slice(100), clocks);
        EXPECT_EQ(cpu.cx(), left);
        EXPECT_EQ(cpu.ip, left == 0 ? code.size() : 0);
    }
}

TEST(CpuOnTheMachine, PrefixedRepMovswCopiesExactlyUnderTimerInterrupts) {
    Rig rig;
    rig.power_on();
    rig.start_guest("interrupted_copy");
    Bytes source(0x8000);
    for (std::size_t i = 0; i < source.size(); ++i) {
        source[i] = 1 + i % 251;
    }
    mem_write_seg_block(kGuestSegment, 0x2000, source);
    ASSERT_TRUE(rig.run_until_done());

    source.resize(source.size() + 2);  // and not a word more
    for (const u16 copy : {0, 1}) {
        Bytes destination(source.size());
        mem_read_seg_block(0x2000 + copy * 0x1000, 0, destination);
        EXPECT_EQ(destination, source);
        EXPECT_GT(rig.result16(copy * 2), 10);
    }
}

}  // namespace
}  // namespace mge::test
