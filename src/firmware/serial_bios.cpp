// The RS-232C BIOS: INT 19h, and the receive interrupt that fills the guest's ring buffer.
// Not emulated: the time-outs. Sending never waits, and receiving from an empty buffer returns at once.

#include <array>
#include <optional>

#include "core/cpu/cpu.h"
#include "core/iobus/iobus.h"
#include "core/memory/memory.h"
#include "core/settings/config.h"
#include "devices/pic.h"
#include "devices/pit.h"
#include "devices/system_port.h"
#include "firmware/entry_points.h"
#include "firmware/ports.h"
#include "firmware/service.h"
#include "firmware/work_area.h"

namespace mge {

namespace {

enum class Function : u8 { Init, InitWithFlowControl, Count, Send, Receive, Command, Status };

constexpr u8 kResultOk = 0x00;
constexpr u8 kResultNotInitialised = 0x01;
constexpr u8 kResultOverflow = 0x02;

// The 8251's command byte.
constexpr u8 kCommandReceive = 0x04;
constexpr u8 kCommandOverflowMark = 0x20;  // in the control block's copy only
constexpr u8 kCommandReset = 0x40;

constexpr u8 kShiftOut = 0x0E;
constexpr u8 kShiftIn = 0x0F;
constexpr u8 kXon = 0x11;
constexpr u8 kXoff = 0x13;
constexpr u8 kDelete = 0x7F;
constexpr u8 kEighthBit = 0x80;

constexpr u8 kSwitch3DropDelete = 0x80;

// Of an entry's status byte, these come from the modem lines and the rest from the 8251.
constexpr u8 kStatusModemBits = 0x03;

// ControlBlock::activity and state.
constexpr u8 kActivityReceived = 0x80;
constexpr u8 kStateXoffSent = 0x08;
constexpr u8 kStateFlowControl = 0x10;
constexpr u8 kStateOverflow = 0x20;
constexpr u8 kStateFull = 0x40;
constexpr u8 kStateOpen = 0x80;

// In the guest's memory, followed by the buffer: a word for each character, its status in the low byte.
struct ControlBlock {
    u8 activity;
    u8 reserved;
    u8 state;
    u8 command;
    u8 send_timeout;
    u8 receive_timeout;
    u16 xon_count;
    u16 xoff_count;
    u16 start;  // these are offsets in the block's segment
    u16 end;
    u16 count;
    u16 write_position;
    u16 read_position;

    [[nodiscard]] bool has(u8 bit) const { return (state & bit) != 0; }
    void set(u8 bit, bool on) { state = with_bits(state, bit, on); }
    // Measured from the start, so that a buffer that ends at the end of its segment, whose end offset
    // wraps to 0, keeps its whole size.
    [[nodiscard]] u16 next(u16 position) const {
        const u16 after = position + 2;
        return static_cast<u16>(after - start) >= static_cast<u16>(end - start) ? start : after;
    }
};
static_assert(sizeof(ControlBlock) == 20);

// Rate 0 is 75 baud, and each of the eight doubles the one before.
constexpr u16 baud_divisor(u16 divisor_for_75_baud, u8 rate) {
    return divisor_for_75_baud >> rate;
}

// The 8251 takes 16 clocks a bit.
constexpr u32 kClocksFor75Baud = 16 * 75;

void set_baud_rate(u8 rate) {
    constexpr u8 kRate1200 = 4;
    const u32 clock =
        bios_test_bits(work::kBiosFlags1, work::kBiosFlags1Clock2MHz) ? kBaseClock2MHz : kBaseClock2_5MHz;
    const auto slowest = static_cast<u16>(clock / kClocksFor75Baud);
    const u16 divisor = baud_divisor(slowest, rate < 8 ? rate : kRate1200);
    ioport_write8(port::kTimerControl, port::timer_control(kPitRs232c, port::kTimerSquareWave));
    ioport_write8(port::kBaudCounter, low_byte(divisor));
    ioport_write8(port::kBaudCounter, high_byte(divisor));
}

void enable_receive_interrupt(bool enabled) {
    sysport_set_port_c_bits(kSysportRxInterrupt, enabled);
    pic_set_mask(kIrqRs232c, !enabled);
}

constexpr bool enables_receiver(u8 command) {
    return (command & (kCommandReset | kCommandReceive)) == kCommandReceive;
}

std::optional<FarPointer> find_control_block() {
    const FarPointer at = bios_read_pointer(work::kSerialBlock);
    return at.linear() != 0 ? std::optional(at) : std::nullopt;
}

// The 8251 from whatever it was doing: three bytes that every phase of its set-up takes harmlessly, which
// leave it expecting a command, the internal reset, then the caller's mode and command.
void set_up_chip(u8 mode, u8 command) {
    constexpr int kHarmlessBytes = 3;
    for (int i = 0; i < kHarmlessBytes; ++i) {
        ioport_write8(port::kSerialControl, 0x00);
    }
    ioport_write8(port::kSerialControl, kCommandReset);
    ioport_write8(port::kSerialControl, mode);
    ioport_write8(port::kSerialControl, command);
}

void initialise(bool flow_control) {
    set_baud_rate(cpu.al());
    set_up_chip(cpu.ch(), cpu.cl());

    const FarPointer at{cpu.es(), cpu.di()};
    const u16 size = cpu.dx();
    ControlBlock block{};
    block.command = cpu.cl();
    block.set(kStateFlowControl, flow_control);
    block.set(kStateOpen, (block.command & kCommandReset) == 0);
    block.send_timeout = cpu.bh() != 0 ? cpu.bh() : 0x04;
    block.receive_timeout = cpu.bl() != 0 ? cpu.bl() : 0x40;
    // The size is in bytes and the counts in words: these are a quarter and three quarters full.
    block.xon_count = size / 8;
    block.xoff_count = size / 8 + size / 4;
    block.start = block.write_position = block.read_position = at.offset + sizeof block;
    block.end = block.start + size;
    bios_write_pointer(work::kSerialBlock, at);
    bios_store(at, block);

    sysport_set_port_c_bits(kSysportRs232cInterrupts, false);
    if (enables_receiver(block.command)) {
        enable_receive_interrupt(true);
    }
}

void take_entry(ControlBlock& block, u16 segment) {
    if (block.count == 0) {
        return;
    }
    cpu.cx() = mem_read16_seg(segment, block.read_position);
    block.read_position = block.next(block.read_position);
    --block.count;
    block.set(kStateFull | kStateOverflow, false);
    if (block.has(kStateXoffSent) && block.count < block.xon_count) {
        ioport_write8(port::kSerialData, kXon);
        block.set(kStateXoffSent, false);
    }
}

void put_entry(ControlBlock& block, u16 segment, u16 entry) {
    mem_write16_seg(segment, block.write_position, entry);
    block.write_position = block.next(block.write_position);
    ++block.count;
    block.set(kStateFull, block.write_position == block.read_position);
    if (block.has(kStateFlowControl) && !block.has(kStateXoffSent) && block.count >= block.xoff_count) {
        ioport_write8(port::kSerialData, kXoff);
        block.set(kStateXoffSent, true);
    }
}

void send_command(ControlBlock& block, u8 command) {
    ioport_write8(port::kSerialControl, command);
    enable_receive_interrupt(enables_receiver(command));
    block.set(kStateOpen, (command & kCommandReset) == 0);
    block.command = command;
}

// The functions of an open port.
u8 serve(Function function) {
    const std::optional<FarPointer> at = find_control_block();
    ControlBlock block = at ? bios_load<ControlBlock>(*at) : ControlBlock{};
    if (!at || !block.has(kStateOpen)) {
        return kResultNotInitialised;
    }
    switch (function) {
        case Function::Count:
            cpu.cx() = block.count;
            break;
        case Function::Send:
            ioport_write8(port::kSerialData, cpu.al());
            break;
        case Function::Receive:
            take_entry(block, at->segment);
            break;
        case Function::Command:
            send_command(block, cpu.al());
            break;
        default:
            cpu.ch() = ioport_read8(port::kSerialControl);
            cpu.cl() = ioport_read8(port::kModemLines);
            break;
    }
    const bool overflowed = block.has(kStateOverflow);
    block.set(kStateOverflow, false);
    bios_store(*at, block);
    return overflowed ? kResultOverflow : kResultOk;
}

// On a seven-bit line SO and SI switch the eighth bit of the printable characters, and are not passed on.
std::optional<u8> translate(u8 character) {
    if (bios_test_bits(work::kSerialShift, work::kSerialShiftEnabled)) {
        if (character == kShiftOut || character == kShiftIn) {
            bios_set_bits(work::kSerialShift, work::kSerialShiftShifted, character == kShiftOut);
            return std::nullopt;
        }
        if (character >= ' ') {
            const bool shifted = bios_test_bits(work::kSerialShift, work::kSerialShiftShifted);
            character = with_bits(character, kEighthBit, shifted);
        }
    }
    const bool drop_delete = bios_test_bits(work::kSerialDelete, work::kSerialDeleteDropped) &&
                             (bios_memory_switch(3) & kSwitch3DropDelete) != 0;
    return drop_delete && (character & ~kEighthBit) == kDelete ? 0 : character;
}

void receive(FarPointer at, u8 character, u8 status) {
    auto block = bios_load<ControlBlock>(at);
    if (block.has(kStateFull)) {
        block.command |= kCommandOverflowMark;
        block.set(kStateOverflow, true);
    } else if (const std::optional<u8> translated = translate(character)) {
        put_entry(block, at.segment, make_word(status, *translated));
    } else {
        return;
    }
    block.activity |= kActivityReceived;
    bios_store(at, block);
}

}  // namespace

void bios_int19() {
    const auto function = static_cast<Function>(cpu.ah());
    u8 result = kResultOk;
    if (function <= Function::InitWithFlowControl) {
        initialise(function == Function::InitWithFlowControl);
    } else if (function <= Function::Status) {
        result = serve(function);
    }
    cpu.ah() = result;
}

// The answers of a channel on which nothing ever arrives.
void bios_int19_status() {
    cpu.ah() = static_cast<Function>(cpu.ah()) == Function::Receive ? kResultOverflow : kResultOk;
}

void bios_rs232c_receive() {
    const u8 character = ioport_read8(port::kSerialData);
    const u8 line_status = ioport_read8(port::kSerialControl) & ~kStatusModemBits;
    const u8 modem_status = ioport_read8(port::kModemLines) & kStatusModemBits;
    if (const std::optional<FarPointer> at = find_control_block()) {
        receive(*at, character, line_status | modem_status);
    }
    bios_end_interrupt();
}

}  // namespace mge
