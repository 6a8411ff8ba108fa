#include "fuzz/program.h"

#include "firmware/rom_layout.h"
#include "support/rig.h"

namespace mge::fuzz {

Program::Program(bool interrupts_on) {
    constexpr u16 kHandler = 2;
    code({0xEB, 8});                                         // JMP over the handler
    code({0x55, 0x89, 0xE5, 0xFF, 0x46, 0x02, 0x5D, 0xCF});  // PUSH BP; MOV BP,SP; INC [BP+2]; POP BP; IRET
    const std::array vector{kHandler, test::kGuestSegment};
    for (const u16 exception : {0, 5, 6, 7}) {
        store(0, exception * 4, bytes_of(vector));
    }
    if (interrupts_on) {
        code({0xFB});  // STI
    }
}

Program& Program::code(std::span<const u8> bytes) {
    code_.insert(code_.end(), bytes.begin(), bytes.end());
    return *this;
}

Program& Program::set(Register reg, u16 value) {
    return code({static_cast<u8>(0xB8 + reg)}).word(value);  // MOV
}

Program& Program::set(Segment segment, u16 value) {
    return code({0x68}).word(value).code({static_cast<u8>(0x07 + 8 * segment)});  // PUSH; POP
}

Program& Program::store(u16 segment, u16 offset, std::span<const u8> bytes) {
    set(kEs, segment);
    for (const u8 byte : bytes) {
        code({0x26, 0xC6, 0x06}).word(offset++).code({byte});  // MOV BYTE [ES:offset]
    }
    return *this;
}

Program& Program::out(Port port, u8 value) {
    return set(kDx, port).code({0xB0, value, 0xEE});  // MOV AL; OUT DX,AL
}

Program& Program::out(Port port, std::span<const u8> values) {
    for (const u8 value : values) {
        out(port, value);
    }
    return *this;
}

Program& Program::out16(Port port, u16 value) {
    return set(kDx, port).set(kAx, value).code({0xEF});  // OUT DX,AX
}

Program& Program::in(Port port) {
    return port <= 0xFF ? code({0xE4, low_byte(port)}) : set(kDx, port).code({0xEC});  // IN AL
}

Program& Program::in16(Port port) {
    return set(kDx, port).code({0xED});  // IN AX,DX
}

Program& Program::out_block(Port port, u16 count) {
    return set(kDs, rom::kBiosSegment)
        .set(kSi, 0)
        .set(kCx, count)
        .set(kDx, port)
        .code({0xF3, 0x6E});  // REP OUTSB
}

Program& Program::in_block(Port port, u16 count) {
    return set(kEs, kDataSegment).set(kDi, 0).set(kCx, count).set(kDx, port).code({0xF3, 0x6C});  // REP INSB
}

Program& Program::interrupt(u8 vector) {
    return code({0xCD, vector});
}

Program& Program::call(u16 segment, u16 offset) {
    return code({0x9C, 0x9A}).word(offset).word(segment);  // PUSHF; CALL FAR
}

Program& Program::delay(u16 loops) {
    return set(kCx, loops + 1).code({0xE2, 0xFE});  // LOOP
}

Program& Program::repeat(std::size_t start, u16 times) {
    constexpr u16 kCounter = test::kGuestResults;
    code({0x2E, 0xFF, 0x06}).word(kCounter);              // INC WORD [CS:counter]
    code({0x2E, 0x81, 0x3E}).word(kCounter).word(times);  // CMP WORD [CS:counter],times
    code({0x73, 3, 0xE9});                                // JAE over a JMP
    word(start - (size() + 2));
    return code({0x2E, 0x83, 0x26}).word(kCounter).code({0});  // AND WORD [CS:counter],0
}

test::Bytes Program::finish() {
    code({0x2E, 0xC6, 0x06}).word(test::kGuestDoneFlag).code({1});  // MOV BYTE [CS:done_flag],1
    code({0xF4, 0xEB, 0xFD});                                       // HLT for ever
    return std::move(code_);
}

}  // namespace mge::fuzz
