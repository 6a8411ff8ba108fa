// The ports through which the services drive the devices, as any guest program would.
#pragma once

#include "core/iobus/iobus.h"

namespace mge::port {

// Interrupt controllers. After an initialise command the mask port takes the three set-up words first.
constexpr Port kMasterCommand = 0x00;
constexpr Port kMasterMask = 0x02;
constexpr Port kSlaveCommand = 0x08;
constexpr Port kSlaveMask = 0x0A;

// DMA controller.
constexpr Port kDmaCommand = 0x11;
constexpr Port kDmaMasterClear = 0x1B;
constexpr Port kDmaBank1 = 0x21;
constexpr Port kDmaBank2 = 0x23;
constexpr Port kDmaBank3 = 0x25;
constexpr Port kDmaBank0 = 0x27;
constexpr Port kDmaBankCarry = 0x29;

// RS-232C, and the system port beside it.
constexpr Port kSerialData = 0x30;
constexpr Port kSerialControl = 0x32;
constexpr Port kModemLines = 0x33;
constexpr Port kSystemControl = 0x37;

// The system port's control port sets or clears a single bit of port C. Bit 3 set silences the beeper.
constexpr u8 kBeeperOnCommand = 0x06;
constexpr u8 kBeeperOffCommand = 0x07;

// Printer and keyboard.
constexpr Port kPrinterData = 0x40;
constexpr Port kPrinterStatus = 0x42;
constexpr Port kKeyboardControl = 0x43;
constexpr Port kPrinterControl = 0x46;

// Interval timer.
constexpr Port kSystemCounter = 0x71;
constexpr Port kBeepCounter = 0x73;
constexpr Port kBaudCounter = 0x75;
constexpr Port kTimerControl = 0x77;

// A control word for the interval timer: the counter in bits 7-6, a count that comes as two bytes, low first,
// and the counter's mode in bits 3-1.
constexpr u8 kTimerInterruptOnCount = 0;  // one period, which ends with the output high
constexpr u8 kTimerSquareWave = 3;

constexpr u8 timer_control(u8 counter, u8 mode) {
    constexpr u8 kBothBytes = 0x30;
    return static_cast<u8>(counter << 6 | kBothBytes | mode << 1);
}

// The sound board's FM chip.
constexpr Port kFmRegister = 0x188;
constexpr Port kFmData = 0x18A;

}  // namespace mge::port
