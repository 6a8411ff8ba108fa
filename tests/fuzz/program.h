// Writes x86 code. The fuzzers reach the machine only as a guest can, so whatever they find is a real fault.

#pragma once

#include <initializer_list>
#include <span>

#include "core/cpu/cpu.h"
#include "core/iobus/iobus.h"
#include "support/files.h"

namespace mge::fuzz {

// Where parameter blocks and buffers lie.
constexpr u16 kDataSegment = 0x3000;

class Program {
public:
    // It begins by pointing the processor's exceptions at a handler that goes on one byte further.
    explicit Program(bool interrupts_on);

    Program& code(std::span<const u8> bytes);
    Program& code(std::initializer_list<u8> bytes) { return code(std::span(bytes.begin(), bytes.size())); }

    Program& set(Register reg, u16 value);
    Program& set(Segment segment, u16 value);  // not CS
    // Changes ES.
    Program& store(u16 segment, u16 offset, std::span<const u8> bytes);

    // These change AX and DX.
    Program& out(Port port, u8 value);
    Program& out(Port port, std::span<const u8> values);
    Program& out16(Port port, u16 value);
    Program& in(Port port);
    Program& in16(Port port);
    // `count` bytes of the ROM, or into the data segment.
    Program& out_block(Port port, u16 count);
    Program& in_block(Port port, u16 count);

    Program& interrupt(u8 vector);
    // As an interrupt would.
    Program& call(u16 segment, u16 offset);
    Program& delay(u16 loops);
    // Runs what was written since `start` so many times in all.
    Program& repeat(std::size_t start, u16 times);
    [[nodiscard]] std::size_t size() const { return code_.size(); }

    // Ends as the rig's guests do.
    [[nodiscard]] test::Bytes finish();

private:
    Program& word(u16 value) { return code({low_byte(value), high_byte(value)}); }

    test::Bytes code_;
};

}  // namespace mge::fuzz
