// The floppy controller's interrupt services, and the wait for them that ends INT 1Bh. Unlike the disk
// functions, the services talk to the controller through its ports.

#include "core/cpu/cpu.h"
#include "core/iobus/iobus.h"
#include "core/memory/memory.h"
#include "firmware/floppy_bios.h"
#include "firmware/rom_layout.h"
#include "firmware/service.h"
#include "firmware/work_area.h"
#include "storage/seek_sound.h"

namespace mge {

namespace {

constexpr s32 kPollClocks = 1000;

// What tells the two interfaces apart.
struct Interface {
    Port status_port;
    u32 received_flags;  // a work-area byte with a bit for each unit whose interrupt has come
    u8 first_flag;
    u32 (*result_address)(u8 st0);

    [[nodiscard]] Port data_port() const { return status_port + kFdcDataPortOffset; }
    [[nodiscard]] u8 flag_of(unsigned unit) const { return static_cast<u8>(first_flag << unit); }
};

u32 result_address_1m(u8 st0) {
    return work::kFloppyResults1M + 8 * (st0 & kSt0Unit);
}

// The short results, of seeks and of changed disks, are kept by unit.
u32 result_address_640k(u8 st0) {
    return (st0 & (kSt0Invalid | kSt0SeekEnd)) != 0 ? work::kFloppySeekResults640K + 2 * (st0 & kSt0Unit)
                                                    : work::kFloppyResults640K;
}

constexpr Interface kInterface1M{kFdcStatusPort1M, work::kFloppyInterrupt1M, 0x01, result_address_1m};
constexpr Interface kInterface640K{kFdcStatusPort640K, work::kFloppyInterrupt640K, 0x10, result_address_640k};

const Interface& selected_interface() {
    return fdc.is_1m_interface() ? kInterface1M : kInterface640K;
}

// The interface that is not selected reads as an open bus, which would pass for endless results.
bool has_result(u8 status) {
    return status != kOpenBus && (status & kFdcResultWaiting) == kFdcResultWaiting;
}

void store_result(const Interface& interface, u8 st0) {
    const u32 address = interface.result_address(st0);
    mem_write8(address, st0);
    for (u32 i = 1; i < kFdcResultSize && has_result(ioport_read8(interface.status_port)); ++i) {
        mem_write8(address + i, ioport_read8(interface.data_port()));
    }
    bios_set_bits(interface.received_flags, interface.flag_of(st0 & kSt0Unit), true);
}

// Fetches everything that the controller has to report. True when it ended by saying that this was all.
bool collect_results(const Interface& interface) {
    for (;;) {
        u8 status = ioport_read8(interface.status_port);
        if ((status & kFdcResultWaiting) == kFdcRequest) {
            ioport_write8(interface.data_port(), kFdcSenseInterrupt);
            status = ioport_read8(interface.status_port);
        }
        if (!has_result(status)) {
            return false;
        }
        const u8 st0 = ioport_read8(interface.data_port());
        if (st0 == kSt0Invalid) {
            return true;
        }
        store_result(interface, st0);
    }
}

void count_down(u32 timer) {
    if (const u8 count = mem_read8(timer); count != 0) {
        mem_write8(timer, count - 1);
    }
}

// Tells whether the flag was set.
bool take_received_flag(unsigned unit) {
    const Interface& interface = selected_interface();
    const bool received = bios_test_bits(interface.received_flags, interface.flag_of(unit));
    bios_set_bits(interface.received_flags, interface.flag_of(unit), false);
    return received;
}

// The unit of the call that is waiting, which AL still names. The controller's own unit is not it: a handler
// that asks INT 1Bh about another drive while the wait lets interrupts in moves that.
unsigned waiting_unit() {
    return cpu.al() & kFloppyDeviceUnit;
}

}  // namespace

void bios_fdc_interrupt_640k() {
    bios_end_slave_interrupt();
    if (collect_results(kInterface640K)) {
        count_down(work::kFloppyMotorTimer640K);
    }
}

void bios_fdc_interrupt_1m() {
    bios_end_slave_interrupt();
    collect_results(kInterface1M);
    if (bios_test_bits(work::kSystemType, work::kSystemTypeDualFloppy)) {
        count_down(work::kFloppyMotorTimer1M);
    }
}

void bios_fdc_await_interrupt() {
    take_received_flag(fdc.unit);
    cpu.cs() = rom::kBiosSegment;
    cpu.ip = rom::kCellFloppyWait;
}

void bios_fdc_wait() {
    if (seeksnd_is_busy()) {
        bios_wait();
    } else if (!take_received_flag(waiting_unit())) {
        cpu.remaining_clocks -= kPollClocks;
        bios_repeat_cell();
    }
}

}  // namespace mge
