// The I/O port bus. A port's upper byte selects a page and its lower byte a slot with a write and a
// read handler. Where two devices claim a slot, the later attach wins.

#pragma once

#include <span>

#include "base/types.h"

namespace mge {

using Port = u16;
using IoWriteHandler = void (*)(Port port, u8 value);
using IoReadHandler = u8 (*)(Port port);

// What a port reads when nothing drives the bus.
constexpr u8 kOpenBus = 0xFF;

// The mask of most pattern attaches: eight ports, at every second address of a row of sixteen. Its bits 10
// and 11 only echo the 10-bit decoding, which the attach's name selects: a pattern compares low bytes alone.
constexpr Port kPortRowMask = 0xCF1;

void ioport_build_classes();
// Forgets every attach.
void ioport_build_pages();
void ioport_free_pages();
// The clocks that each access costs.
void ioport_set_wait(u32 clocks);

// A device's reset or bind function.
using DeviceHook = void (*)();
void ioport_run_hooks(std::span<const DeviceHook> hooks);

// In every attach a null handler leaves its slot as it is.

// One fully decoded port.
void ioport_set_writer(Port port, IoWriteHandler handler);
void ioport_set_reader(Port port, IoReadHandler handler);

// A port decoded on its low 12 bits.
void ioport_set_writer_12bit(Port port, IoWriteHandler handler);
void ioport_set_reader_12bit(Port port, IoReadHandler handler);

// The low bytes with (byte & mask) == match get the handlers of `table` in turn, round and round:
// wherever port bits 10 and 11 are clear, or on every page.
void ioport_attach_writers_10bit(Port match, Port mask, std::span<const IoWriteHandler> table);
void ioport_attach_readers_10bit(Port match, Port mask, std::span<const IoReadHandler> table);
void ioport_attach_writers_all(Port match, Port mask, std::span<const IoWriteHandler> table);
void ioport_attach_readers_all(Port match, Port mask, std::span<const IoReadHandler> table);

void ioport_write8(Port port, u8 value);
u8 ioport_read8(Port port);
void ioport_write16(Port port, u16 value);
u16 ioport_read16(Port port);

}  // namespace mge
