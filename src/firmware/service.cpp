// What the BIOS services have in common.

#include "firmware/service.h"

#include "core/cpu/cpu.h"
#include "devices/pic.h"
#include "firmware/ports.h"
#include "firmware/work_area.h"

namespace mge {

namespace {

constexpr u8 kPicEndInterrupt = 0x20;

// INT pushes FLAGS, CS and IP.
constexpr u16 kStackedFlags = 4;

}  // namespace

FarPointer bios_read_pointer(u32 address) {
    return {.segment = mem_read16(address + 2), .offset = mem_read16(address)};
}

void bios_write_pointer(u32 address, FarPointer pointer) {
    mem_write16(address, pointer.offset);
    mem_write16(address + 2, pointer.segment);
}

void bios_set_bits(u32 address, u8 mask, bool set) {
    mem_write8(address, with_bits(mem_read8(address), mask, set));
}

bool bios_test_bits(u32 address, u8 mask) {
    return (mem_read8(address) & mask) != 0;
}

u8 bios_memory_switch(u32 number) {
    return guest_memory[memory_switch_address(number)];
}

void bios_set_memory_switch(u32 number, u8 value) {
    guest_memory[memory_switch_address(number)] = value;
}

void bios_set_stacked_carry(bool carry) {
    bios_set_bits(FarPointer{cpu.ss(), cpu.sp()}.plus(kStackedFlags).linear(), kFlagCarry, carry);
}

void bios_repeat_cell() {
    --cpu.ip;
}

void bios_wait() {
    bios_repeat_cell();
    cpu.remaining_clocks = -1;
}

void bios_write_ports(std::span<const PortWrite> writes) {
    for (const auto& [port, value] : writes) {
        ioport_write8(port, value);
    }
}

void bios_end_interrupt() {
    ioport_write8(port::kMasterCommand, kPicEndInterrupt);
}

void bios_end_slave_interrupt() {
    ioport_write8(port::kSlaveCommand, kPicEndInterrupt);
    if (pic.slave.isr == 0) {
        bios_end_interrupt();
    }
}

}  // namespace mge
