/*
 * Routes the guest's port accesses to device handlers and decides how a word access splits into
 * bytes. After ioport_build_pages every upper byte points at one of two shared pages; attaching a
 * port on its full address or on 12 bits first gives the upper bytes concerned a copy, while a
 * pattern attach fills the pages in the pool in place. ioport_build_classes must come first, since
 * it clears the whole bus, then ioport_build_pages, and only then attaches and accesses, which
 * follow the page pointers unchecked. Byte accesses go straight to their slot; word accesses first
 * look for the EGC or the time stamp, then ask the port's class.
 */
#include "core/iobus/iobus.h"

#include <array>
#include <initializer_list>

#include "base/chunk_list.h"
#include "core/board.h"
#include "core/cpu/cpu.h"

namespace mge {

namespace {

constexpr u32 IOPAGE_10BIT = 0x01;       // the page shared by the 10-bit ports, or a copy of it
constexpr u32 IOPAGE_12BIT_COPY = 0x02;  // made private by a 12-bit attach
constexpr u32 IOPAGE_PORT_COPY = 0x04;   // made private by a single-port attach

constexpr Port kBeyond10Bits = 0x0C00;
constexpr std::size_t kPagesPerBlock = 32;

template <typename Handler>
using Slots = std::array<Handler, 256>;

struct IoPage {
    Slots<IoWriteHandler> writers;
    Slots<IoReadHandler> readers;
    u32 flags;

    // The argument's value is ignored: its type alone picks the array, so one template serves both
    // writers and readers.
    Slots<IoWriteHandler>& slots_for(IoWriteHandler /*kind*/) { return writers; }
    Slots<IoReadHandler>& slots_for(IoReadHandler /*kind*/) { return readers; }
};

struct IoPortMap {
    // Pointers into page_pool, which owns the pages. Several entries may share one page, so a
    // change made through one entry shows at all of them.
    std::array<IoPage*, 256> pages{};
    s32 io_wait = 0;
    ChunkList<IoPage> page_pool = chunklist_create<IoPage>(kPagesPerBlock);
};

// How the chips on the main board, all of them eight bits wide, answer a word access.
enum class PortClass : u8 {
    TwoBytes,     // like any other port: this one and the next
    NotDecoded,   // nothing is written, and the read finds kFloatingWord
    HighKeepsAh,  // from here on only the low byte is connected, and the high byte reads as named
    HighFF,
    High00,
    High08,
};

constexpr u16 kFloatingWord = 0x2588;

IoPortMap bus;
std::array<PortClass, 256> port_class;

// 801Eh, 811Eh, ... 8F1Eh.
bool is_soft_dip_port(Port port) {
    return (port & 0xF0FF) == 0x801E;
}

// The even ports of 04A0h-04AFh.
bool is_egc_register(Port port) {
    return (port & 0xFFF1) == 0x04A0;
}

// 005Ch-005Fh.
bool is_time_stamp_port(Port port) {
    return (port & 0xFFFC) == 0x005C;
}

// The guest can move the codec's ports, so they are recognised here and not attached.
void ioport_default_write(Port port, u8 value) {
    // Only a slot that no device has filled gets here, so an attached handler takes precedence
    // over the codec at the same port.
    if (wss_is_port(port)) {
        wss_write_port(port, value);
    } else if (wss_is_aux_port(port)) {
        wss_write_aux(port, value);
    } else if (is_soft_dip_port(port)) {
        softdip_write(port, value);
    }
}

u8 ioport_default_read(Port port) {
    if (wss_is_port(port)) {
        return wss_read_port(port);
    }
    if (wss_is_aux_port(port)) {
        return wss_read_aux(port);
    }
    return is_soft_dip_port(port) ? softdip_read(port) : kOpenBus;
}

// The page of an upper byte, copied first unless it has one of the flags `already_private`.
IoPage& private_page(u8 upper, u32 already_private, u32 copy_flag) {
    // A reference to the map entry itself, so that storing the copy's address redirects this upper
    // byte alone and the others stay on the shared page.
    IoPage*& page = bus.pages[upper];
    if (!(page->flags & already_private)) {
        page = &chunklist_append(bus.page_pool, *page);
        // Added to the flags copied from the source: a copy of the 10-bit page keeps IOPAGE_10BIT,
        // and later 10-bit pattern attaches still find it.
        page->flags |= copy_flag;
    }
    return *page;
}

template <typename Handler>
void fill_slot(IoPage& page, u8 slot, Handler handler) {
    if (handler) {
        page.slots_for(handler)[slot] = handler;
    }
}

template <typename Handler>
void attach_port(Port port, Handler handler) {
    fill_slot(private_page(high_byte(port), IOPAGE_PORT_COPY, IOPAGE_PORT_COPY), low_byte(port), handler);
}

template <typename Handler>
void attach_port_12bit(Port port, Handler handler) {
    // Bits 12-15 of the port are dropped and run through all sixteen values: port 0188h is
    // attached in pages 01h, 11h, ... F1h.
    for (u32 upper = high_byte(port) & 0x0F; upper < 0x100; upper += 0x10) {
        IoPage& page = private_page(upper, IOPAGE_12BIT_COPY | IOPAGE_PORT_COPY, IOPAGE_12BIT_COPY);
        fill_slot(page, low_byte(port), handler);
    }
}

template <typename Handler>
void attach_pattern(u32 required_flags, Port match, Port mask, std::span<const Handler> table) {
    // Walks the pool and not the map, so a page shared by many upper bytes is filled once, and
    // private copies made earlier get the handlers too.
    chunklist_for_each(bus.page_pool, [&](IoPage& page) {
        if ((page.flags & required_flags) != required_flags) {
            return;
        }
        std::size_t turn = 0;
        for (u32 slot = 0; slot < 0x100; ++slot) {
            // With match 0060h and kPortRowMask the slots are 60h, 62h, ... 6Eh; a table of four
            // gives its first handler to 60h and 68h. A null entry still uses up its turn. The
            // table must not be empty if a slot matches.
            if ((slot & mask) == low_byte(match)) {
                fill_slot(page, slot, table[turn++ % table.size()]);
            }
        }
    });
}

void write_slot(Port port, u8 value) {
    // The handler gets the whole port, so one that is attached in several pages or slots can tell
    // them apart.
    bus.pages[high_byte(port)]->writers[low_byte(port)](port, value);
}

u8 read_slot(Port port) {
    return bus.pages[high_byte(port)]->readers[low_byte(port)](port);
}

PortClass class_of(Port port) {
    // Only bits 10 and 11 matter beyond the low byte: 0160h has the class of 60h, but 0460h is
    // TwoBytes.
    return (port & kBeyond10Bits) ? PortClass::TwoBytes : port_class[low_byte(port)];
}

void set_class(PortClass kind, std::initializer_list<u8> ports) {
    for (const u8 port : ports) {
        port_class[port] = kind;
    }
}

}  // namespace

void ioport_build_classes() {
    // Also sets the wait back to 0 and leaves the page map null, so ioport_set_wait and
    // ioport_build_pages have to follow.
    bus = {};
    port_class.fill(PortClass::TwoBytes);
    set_class(PortClass::NotDecoded, {0x01, 0x03, 0x05, 0x07, 0x09, 0x0B, 0x0D, 0x0F, 0x15, 0x19, 0x1F, 0x21,
                                      0x23, 0x25, 0x27, 0x29, 0xF2, 0xF6});
    set_class(PortClass::HighKeepsAh, {0xD0, 0xD2, 0xD4, 0xD6, 0xD8, 0xDC, 0xDE});
    set_class(PortClass::HighFF,
              {0x30, 0x32, 0x34, 0x36, 0x40, 0x42, 0x44, 0x46, 0x71, 0x75, 0x79, 0xAD, 0xAF});
    set_class(PortClass::High00, {0x60, 0x62, 0x64, 0x68, 0x6A, 0x6C, 0x70, 0x72, 0x74, 0x76, 0x7A, 0x7C,
                                  0xA0, 0xA2, 0xA4, 0xA6, 0xA8, 0xAC});
    set_class(PortClass::High08, {0x20, 0x22, 0x24, 0x26});
}

void ioport_build_pages() {
    ioport_free_pages();

    IoPage& default_page = chunklist_append(bus.page_pool);
    default_page.writers.fill(ioport_default_write);
    default_page.readers.fill(ioport_default_read);
    // Starts as a copy of the default page, so both fall back on the same handlers until a device
    // attaches.
    IoPage& page_10bit = chunklist_append(bus.page_pool, default_page);
    page_10bit.flags = IOPAGE_10BIT;

    for (u32 upper = 0; upper < bus.pages.size(); ++upper) {
        // Upper bytes with bit 2 or 3 set, such as 04h or 1Ch, get the default page; 00h-03h,
        // 10h-13h and so on share the 10-bit one.
        bus.pages[upper] = (upper & high_byte(kBeyond10Bits)) ? &default_page : &page_10bit;
    }
}

void ioport_free_pages() {
    // The entries would otherwise point into freed pages. No port may be accessed or attached
    // until the pages are built again.
    bus.pages.fill(nullptr);
    chunklist_free(bus.page_pool);
}

void ioport_set_wait(u32 clocks) {
    bus.io_wait = static_cast<s32>(clocks);
}

void ioport_run_hooks(std::span<const DeviceHook> hooks) {
    // The order of the span counts: of two hooks that attach to the same slot, the later one keeps
    // it.
    for (const DeviceHook hook : hooks) {
        hook();
    }
}

void ioport_set_writer(Port port, IoWriteHandler handler) {
    attach_port(port, handler);
}

void ioport_set_reader(Port port, IoReadHandler handler) {
    attach_port(port, handler);
}

void ioport_set_writer_12bit(Port port, IoWriteHandler handler) {
    attach_port_12bit(port, handler);
}

void ioport_set_reader_12bit(Port port, IoReadHandler handler) {
    attach_port_12bit(port, handler);
}

void ioport_attach_writers_10bit(Port match, Port mask, std::span<const IoWriteHandler> table) {
    attach_pattern(IOPAGE_10BIT, match, mask, table);
}

void ioport_attach_readers_10bit(Port match, Port mask, std::span<const IoReadHandler> table) {
    attach_pattern(IOPAGE_10BIT, match, mask, table);
}

void ioport_attach_writers_all(Port match, Port mask, std::span<const IoWriteHandler> table) {
    attach_pattern(0, match, mask, table);
}

void ioport_attach_readers_all(Port match, Port mask, std::span<const IoReadHandler> table) {
    attach_pattern(0, match, mask, table);
}

void ioport_write8(Port port, u8 value) {
    cpu.remaining_clocks -= bus.io_wait;
    write_slot(port, value);
}

u8 ioport_read8(Port port) {
    cpu.remaining_clocks -= bus.io_wait;
    return read_slot(port);
}

void ioport_write16(Port port, u16 value) {
    // Charged once for the word, even when it goes out as two bytes, because the halves use
    // write_slot and not ioport_write8.
    cpu.remaining_clocks -= bus.io_wait;
    if (is_egc_register(port)) {
        egc_write_register_word(port, value);
        return;
    }
    const PortClass kind = class_of(port);
    if (kind != PortClass::NotDecoded) {
        write_slot(port, low_byte(value));
    }
    // For the classes with only the low byte connected, the high byte is dropped here. The port
    // after FFFFh is 0000h.
    if (kind == PortClass::TwoBytes) {
        write_slot(static_cast<Port>(port + 1), high_byte(value));
    }
}

u16 ioport_read16(Port port) {
    cpu.remaining_clocks -= bus.io_wait;
    if (is_time_stamp_port(port)) {
        return artic_read16(port);
    }
    const PortClass kind = class_of(port);
    if (kind == PortClass::NotDecoded) {
        return kFloatingWord;
    }
    // Read into a variable first, so that the low port's handler always runs before that of the
    // next port.
    const u8 low = read_slot(port);
    switch (kind) {
        case PortClass::HighKeepsAh:
            // The guest's AH comes back as the high byte, so a word read into AX changes only AL.
            return make_word(low, cpu.ah());
        case PortClass::HighFF:
            return make_word(low, 0xFF);
        case PortClass::High00:
            return low;
        case PortClass::High08:
            return make_word(low, 0x08);
        default:
            return make_word(low, read_slot(static_cast<Port>(port + 1)));
    }
}

}  // namespace mge
