// The EGC's registers, its raster operations and its part in a read or a write of VRAM. A byte access works
// on one half of the plane words, chosen by its address; in the templates T is u8 or u16.

#include "video/egc/egc.h"

#include <bit>

#include "core/board.h"
#include "video/egc/egc_shifter.h"
#include "video/vram_access.h"

namespace mge {

EgcState egc;

namespace {

constexpr Port kEgcPorts = 0x4A0;
constexpr Port kEgcPortCount = 16;

// Two ports each, from the first.
enum class EgcRegister : u8 { Access, Fgbg, Ope, Foreground, Mask, Background, Shift, Length };

// EgcState::fgbg.
constexpr unsigned kFgbgReadPlaneShift = 8;
constexpr u16 kFgbgColourMask = 0x6000;
constexpr u16 kFgbgBackground = 0x2000;
constexpr u16 kFgbgForeground = 0x4000;

// EgcState::ope. Its low byte is the raster operation.
constexpr u16 kOpePatternMask = 0x0300;
constexpr u16 kOpePatternOnRead = 0x0100;
constexpr u16 kOpePatternOnWrite = 0x0200;
constexpr u16 kOpeCpuSource = 0x0400;  // the shifter is fed by writes, not by reads
constexpr u16 kOpeDataMask = 0x1800;
constexpr u16 kOpeDataRasterOperation = 0x0800;
constexpr u16 kOpeDataColour = 0x1000;  // or the shifter's output, when no colour is selected
constexpr u16 kOpePlainRead = 0x2000;

// The words of all four planes side by side, for logic that treats them alike.
using AllPlanes = u64;
constexpr AllPlanes kAllOnes = ~AllPlanes{0};

AllPlanes joined(const PlaneWords& words) {
    return std::bit_cast<AllPlanes>(words);
}

PlaneWords in_every_plane(u16 word) {
    return {word, word, word, word};
}

// Bit 2a + b of `code` is the result for the operand bits a and b.
AllPlanes combine(unsigned code, AllPlanes a, AllPlanes b) {
    const auto result = [code](unsigned bit) { return (code >> bit & 1) != 0 ? kAllOnes : 0; };
    return merge_bits(merge_bits(result(0), result(1), b), merge_bits(result(2), result(3), b), a);
}

// Bit 4s + 2d + p of `code` is the result for the bits s, d and p of source, destination and pattern.
AllPlanes raster_operation(u8 code, AllPlanes source, AllPlanes destination, AllPlanes pattern) {
    switch (code) {
        case 0x00:
            return 0;
        case 0x0F:
            return ~source;
        case 0xC0:
            return source & destination;
        case 0xF0:
            return source;
        case 0xFC:
            return source | destination;
        case 0xFF:
            return kAllOnes;
        default:
            return merge_bits(combine(code, destination, pattern), combine(code >> 4, destination, pattern),
                              source);
    }
}

// The foreground or background colour, or null when neither is selected.
const PlaneWords* selected_colour() {
    switch (egc.fgbg & kFgbgColourMask) {
        case kFgbgBackground:
            return &egc.background_planes;
        case kFgbgForeground:
            return &egc.foreground_planes;
        default:
            return nullptr;
    }
}

const PlaneWords& selected_pattern() {
    if (const PlaneWords* colour = selected_colour()) {
        return *colour;
    }
    return (egc.ope & kOpePatternMask) == kOpePatternOnRead ? egc.output : egc.pattern;
}

// One access: the words that it touches in the four planes, and its part of them.
template <typename T>
struct Access {
    explicit Access(u32 address)
        : page(gdc_flags.access_page), offset(address & kPlaneOffsetMask & ~1U), half(address & 1) {
        for (unsigned plane = 0; plane < kPlaneCount; ++plane) {
            vram[plane] = load_le<u16>(vram_at(page, plane, offset));
        }
    }

    [[nodiscard]] u16 own_bits() const { return sizeof(T) == 2 ? 0xFFFF : 0xFF << (8 * half); }
    [[nodiscard]] T own_part(u16 word) const { return static_cast<T>(word >> (8 * half)); }

    void copy_vram_to(PlaneWords& words) const {
        words = std::bit_cast<PlaneWords>(
            merge_bits(joined(words), joined(vram), joined(in_every_plane(own_bits()))));
    }

    void shift(const PlaneWords& source) const {
        if constexpr (sizeof(T) == 2) {
            egc_shift_word(source);
        } else {
            egc_shift_byte(source, half);
        }
    }

    unsigned page;
    u32 offset;
    unsigned half;
    PlaneWords vram{};
};

template <typename T>
T read_vram(u32 address) {
    const Access<T> access(address);
    const bool feeds_shifter = (egc.ope & kOpeCpuSource) == 0;
    access.copy_vram_to(egc.latch);
    if (feeds_shifter) {
        access.shift(access.vram);
    }
    if ((egc.ope & kOpePatternMask) == kOpePatternOnRead) {
        access.copy_vram_to(egc.pattern);
    }

    if ((egc.ope & kOpePlainRead) != 0) {
        return load_le<T>(&guest_memory[access.page * kSecondPage + address]);
    }
    const unsigned plane = (egc.fgbg >> kFgbgReadPlaneShift) % kPlaneCount;
    return access.own_part(feeds_shifter ? egc.output[plane] : access.vram[plane]);
}

// What a write of `value` brings to the planes. Also settles its mask.
template <typename T>
PlaneWords data_to_write(const Access<T>& access, u16 value) {
    const u16 choice = egc.ope & kOpeDataMask;
    egc.write_mask = egc.mask;
    if (choice != kOpeDataRasterOperation && choice != kOpeDataColour) {
        return in_every_plane(value);
    }
    if (const PlaneWords* colour = selected_colour(); choice == kOpeDataColour && colour != nullptr) {
        return *colour;
    }

    if ((egc.ope & kOpeCpuSource) != 0) {
        access.shift(in_every_plane(value));
    }
    egc.write_mask &= egc.source_mask;
    if (choice == kOpeDataColour) {
        return egc.output;
    }
    return std::bit_cast<PlaneWords>(raster_operation(low_byte(egc.ope), joined(egc.output),
                                                      joined(access.vram), joined(selected_pattern())));
}

// A byte is given in both halves of `value`.
template <typename T>
void write_vram(u32 address, u16 value) {
    const Access<T> access(address);
    vram_mark_written<T>(access.page, access.offset + access.half);
    if ((egc.ope & kOpePatternMask) == kOpePatternOnWrite) {
        access.copy_vram_to(egc.pattern);
    }

    const PlaneWords data = data_to_write(access, value);
    const u16 mask = egc.write_mask & access.own_bits();
    for (unsigned plane = 0; plane < kPlaneCount; ++plane) {
        if ((egc.access >> plane & 1) == 0) {
            store_masked(vram_at(access.page, plane, access.offset), data[plane], mask);
        }
    }
}

PlaneWords expand_colour(u16 colour) {
    PlaneWords words{};
    for (unsigned plane = 0; plane < kPlaneCount; ++plane) {
        words[plane] = (colour >> plane & 1) != 0 ? 0xFFFF : 0;
    }
    return words;
}

void begin_transfer() {
    egc_shifter_restart();
    egc.source_mask = 0xFFFF;
}

// Changes the bits `written` of the register that the port belongs to.
void write_register(Port port, u16 value, u16 written) {
    if ((vram_access_mode & kVramEgc) == 0) {
        return;
    }
    const auto store = [value, written](u16& reg) { return reg = merge_bits(reg, value, written); };
    switch (static_cast<EgcRegister>(port % kEgcPortCount / 2)) {
        case EgcRegister::Access:
            store(egc.access);
            break;
        case EgcRegister::Fgbg:
            store(egc.fgbg);
            break;
        case EgcRegister::Ope:
            store(egc.ope);
            break;
        case EgcRegister::Foreground:
            egc.foreground_planes = expand_colour(store(egc.foreground));
            break;
        case EgcRegister::Mask:
            // Dropped while a colour is selected as the source.
            if ((egc.fgbg & kFgbgColourMask) == 0) {
                store(egc.mask);
            }
            break;
        case EgcRegister::Background:
            egc.background_planes = expand_colour(store(egc.background));
            break;
        case EgcRegister::Shift:
            store(egc.shift);
            begin_transfer();
            break;
        case EgcRegister::Length:
            store(egc.length);
            begin_transfer();
            break;
    }
}

void egc_write_register_byte(Port port, u8 value) {
    write_register(port, make_word(value, value), (port & 1) != 0 ? 0xFF00 : 0x00FF);
}

}  // namespace

void egc_write_register_word(Port port, u16 value) {
    if ((port & 1) == 0) {
        write_register(port, value, 0xFFFF);
    }
}

u8 egc_vram_read_byte(u32 address) {
    return read_vram<u8>(address);
}

u16 egc_vram_read_word(u32 address) {
    return read_vram<u16>(address);
}

void egc_vram_write_byte(u32 address, u8 value) {
    write_vram<u8>(address, make_word(value, value));
}

void egc_vram_write_word(u32 address, u16 value) {
    write_vram<u16>(address, value);
}

void egc_power_on() {
    egc = {};
    egc.access = 0xFFF0;
    egc.fgbg = 0x00FF;
    egc.mask = 0xFFFF;
    egc.length = 15;
    begin_transfer();
}

void egc_attach_ports() {
    for (Port port = kEgcPorts; port < kEgcPorts + kEgcPortCount; ++port) {
        ioport_set_writer(port, egc_write_register_byte);
    }
}

}  // namespace mge
