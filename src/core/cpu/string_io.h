// String instructions, their repeated forms, and IN and OUT. T is u8 or u16.

#pragma once

#include <algorithm>
#include <utility>

#include "core/cpu/arithmetic.h"
#include "core/iobus/iobus.h"

namespace mge::interpreter {

template <typename T>
T read_port(CodeStream& code, Port port) {
    T value;
    code.call_port([&] { value = sizeof(T) == 1 ? ioport_read8(port) : ioport_read16(port); });
    return value;
}

template <typename T>
void write_port(CodeStream& code, Port port, T value) {
    code.call_port([=] { sizeof(T) == 1 ? ioport_write8(port, value) : ioport_write16(port, value); });
}

// The GDC looks at the code behind IN AL,imm8 to recognise a loop that polls its status.
template <typename T>
void in_immediate(CodeStream& code) {
    charge(5);
    const Port port = code.fetch<u8>();
    if constexpr (sizeof(T) == 1) {
        cpu.in_next_address = cpu.cs_base + code.ip();
    }
    reg<T>(kAx) = read_port<T>(code, port);
    cpu.in_next_address = 0;
}

template <typename T>
void in_dx(CodeStream& code) {
    charge(5);
    reg<T>(kAx) = read_port<T>(code, cpu.dx());
}

template <typename T>
void out_immediate(CodeStream& code) {
    charge(3);
    const Port port = code.fetch<u8>();
    write_port<T>(code, port, reg<T>(kAx));
}

template <typename T>
void out_dx(CodeStream& code) {
    charge(3);
    write_port<T>(code, cpu.dx(), reg<T>(kAx));
}

enum class StringOp { Movs, Cmps, Stos, Lods, Scas, Ins, Outs };

struct StringClocks {
    s32 single;
    s32 repeat_start;
    s32 repeat_element;
};

constexpr StringClocks string_clocks(StringOp operation) {
    constexpr std::array<StringClocks, 7> kClocks{{
        {5, 5, 4},  // MOVS
        {8, 5, 9},  // CMPS
        {3, 4, 3},  // STOS
        {5, 5, 4},  // LODS
        {7, 5, 8},  // SCAS
        {5, 5, 4},  // INS
        {3, 5, 4},  // OUTS
    }};
    return kClocks[static_cast<std::size_t>(operation)];
}

// SI and DI, held in host registers for the length of an instruction.
template <typename T>
class StringCursor {
public:
    StringCursor() = default;
    StringCursor(const StringCursor&) = delete;
    StringCursor& operator=(const StringCursor&) = delete;
    ~StringCursor() {
        cpu.si() = si_;
        cpu.di() = di_;
    }

    void process_element(CodeStream& code, StringOp operation) {
        switch (operation) {
            case StringOp::Movs:
                return store(load());
            case StringOp::Cmps:
                return compare(load());
            case StringOp::Stos:
                return store(reg<T>(kAx));
            case StringOp::Lods:
                reg<T>(kAx) = load();
                return;
            case StringOp::Scas:
                return compare(reg<T>(kAx));
            case StringOp::Ins:
                return store(read_port<T>(code, cpu.dx()));
            case StringOp::Outs:
                return write_port<T>(code, cpu.dx(), load());
        }
    }

    // Whether MOVS or STOS may run `count` elements by process_in_ram: their offsets do not wrap in their
    // segments, and what they read and write lies where an access needs no handler.
    [[nodiscard]] bool lies_in_ram(StringOp operation, u16 count) const {
        return (operation != StringOp::Movs || lies_below(kDirectReadEnd, cpu.ea_data_base, si_, count)) &&
               lies_below(kDirectWriteEnd, cpu.es_base, di_, count);
    }

    // process_element for MOVS and STOS, with nothing to check on the way.
    void process_in_ram(StringOp operation) {
        const T value = operation == StringOp::Movs
                            ? load_le<T>(&guest_memory[cpu.ea_data_base + std::exchange(si_, si_ + step_)])
                            : reg<T>(kAx);
        store_le<T>(&guest_memory[next_destination()], value);
    }

    [[nodiscard]] bool ascends() const { return step_ == sizeof(T); }

    // A run of REP STOSW's words by the fill16 of the bank at DI, up to `count` of them and the end of the
    // segment. Returns how many it wrote: none where the bank has no fill16 or the first word straddles.
    u16 fill_through_bank(u16 count, s32 clocks) {
        const u32 words_before_wrap = (kSegmentSize - di_) / 2;
        const u32 words = mem_fill16_mapped(cpu.es_base + di_, reg<u16>(kAx),
                                            std::min<u32>(count, words_before_wrap), clocks);
        di_ += 2 * words;
        return static_cast<u16>(words);
    }

private:
    [[nodiscard]] bool lies_below(u32 end, u32 base, u16 offset, u16 count) const {
        const s32 last = offset + (count - 1) * static_cast<s16>(step_);
        const s32 low = std::min<s32>(offset, last);
        const s32 high = std::max<s32>(offset, last);
        return low >= 0 && high + sizeof(T) <= kSegmentSize && base + high + sizeof(T) <= end;
    }

    u32 next_destination() { return cpu.es_base + std::exchange(di_, di_ + step_); }
    T load() { return mem_read<T>(cpu.ea_data_base + std::exchange(si_, si_ + step_)); }
    void store(T value) { mem_write<T>(next_destination(), value); }
    void compare(T value) { alu<T>(Alu::Cmp, value, mem_read<T>(next_destination())); }

    u16 si_ = cpu.si();
    u16 di_ = cpu.di();
    u16 step_ = static_cast<u16>(flag(kFlagDirection) ? -sizeof(T) : sizeof(T));
};

// Every repeated form gives way at the end of a slice, as the 80286 takes an interrupt between any two of its
// elements: a long REPE CMPS or REPNE SCAS must not hold the timer's and the serial port's requests back for
// its whole length. STOSB does so one clock sooner than the others.
template <typename T>
bool gives_way(StringOp operation) {
    if (operation == StringOp::Stos && sizeof(T) == 1) {
        return cpu.remaining_clocks <= 0;
    }
    return cpu.remaining_clocks < 0;
}

// The last two differ only for the operations that compare.
enum class Repeat { Once, WhileEqual, WhileUnequal };

constexpr bool compares(StringOp operation) {
    return operation == StringOp::Cmps || operation == StringOp::Scas;
}

template <StringOp kOperation, typename T, Repeat kRepeat>
void string_instruction(CodeStream& code) {
    constexpr StringClocks kClocks = string_clocks(kOperation);
    constexpr bool kCompares = compares(kOperation);
    StringCursor<T> cursor;
    if constexpr (kRepeat == Repeat::Once) {
        charge(kClocks.single);
        cursor.process_element(code, kOperation);
        return;
    }

    charge(kClocks.repeat_start);
    u16 count = cpu.cx();
    // Traced, the instruction stops after each element, so that the trap comes between them.
    const bool traced = flag(kFlagTrap);
    // `run` charges and processes one element or more, and says how many.
    const auto repeat = [&](auto&& run, bool stepwise) {
        while (count != 0) {
            count -= run();
            if (kCompares && flag(kFlagZero) != (kRepeat == Repeat::WhileEqual)) {
                break;
            }
            if (count != 0 && (stepwise || gives_way<T>(kOperation))) {
                // The next slice runs the instruction again, from its first prefix.
                code.jump(code.instruction_ip());
                break;
            }
        }
    };
    const auto one_element = [&](auto&& process) {
        charge(kClocks.repeat_element);
        process();
        return u16{1};
    };
    const auto checked_element = [&] {
        return one_element([&] { cursor.process_element(code, kOperation); });
    };
    constexpr bool kMayRunInRam = kOperation == StringOp::Movs || kOperation == StringOp::Stos;
    constexpr bool kMayFill = kOperation == StringOp::Stos && sizeof(T) == 2;
    if (kMayRunInRam && !traced && cursor.lies_in_ram(kOperation, count)) {
        repeat([&] { return one_element([&] { cursor.process_in_ram(kOperation); }); }, false);
    } else if (kMayFill && !traced && cursor.ascends()) {
        // From the first word that no bank takes in a run, as in text memory, the rest go one by one.
        bool filling = true;
        const auto fill_then_step = [&] {
            const u16 words = filling ? cursor.fill_through_bank(count, kClocks.repeat_element) : 0;
            filling = words != 0;
            return filling ? words : checked_element();
        };
        repeat(fill_then_step, false);
    } else {
        repeat(checked_element, traced);
    }
    cpu.cx() = count;
}

}  // namespace mge::interpreter
