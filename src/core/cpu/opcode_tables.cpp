// The opcode map, and the prefixes that lead from one table to another.

#include <type_traits>
#include <utility>

#include "core/cpu/arithmetic.h"
#include "core/cpu/control.h"
#include "core/cpu/direct_handlers.h"
#include "core/cpu/moves.h"
#include "core/cpu/shifts.h"
#include "core/cpu/string_io.h"

namespace mge::interpreter {

namespace {

// Runs what follows a prefix, and undoes the prefixes however that ends.
void finish_prefixed(CodeStream& code) {
    if (++cpu.prefix_count < kPrefixLimit) {
        code.dispatch(*interpreter_state.current_table);
    } else {
        // An invalid opcode, whose handler returns seven bytes before where the next opcode would stand:
        // behind the first prefix, not at it as a fault would.
        code.jump(code.ip() - (kPrefixLimit - 1));
        code.trap(kVectorInvalidOpcode);
    }
    reset_operand_bases();
    cpu.prefix_count = 0;
    interpreter_state.current_table = &opcode_table_main;
}

template <Segment kSegment>
void segment_prefix(CodeStream& code) {
    cpu.ea_stack_base = cpu.ea_data_base = segment_base(kSegment);
    finish_prefixed(code);
}

template <const OpcodeTable* kTable>
void repeat_prefix(CodeStream& code) {
    interpreter_state.current_table = kTable;
    finish_prefixed(code);
}

// LOCK has no bus to lock here, but it is a prefix all the same: a segment override or a repeat before it
// still reaches the instruction behind it, as on the chip. It keeps the two clocks that it costs.
void lock_prefix(CodeStream& code) {
    charge(2);
    finish_prefixed(code);
}

// Calls `function` with each of 0 to kCount - 1 as its template argument.
template <unsigned kCount>
constexpr void for_each_constant(auto function) {
    [&]<unsigned... kValues>(std::integer_sequence<unsigned, kValues...>) {
        (function.template operator()<kValues>(), ...);
    }
    (std::make_integer_sequence<unsigned, kCount>{});
}

class TableBuilder {
public:
    // The three tables differ only in their string instructions.
    template <Repeat kRepeat>
    static constexpr OpcodeTable build() {
        TableBuilder builder;
        builder.fill<invalid_opcode>(0x00, 0xFF);
        builder.add_prefixes();
        builder.add_arithmetic();
        builder.add_shifts();
        builder.add_moves();
        builder.add_stack();
        builder.add_flags();
        builder.add_control();
        builder.add_ports();
        builder.add_strings<kRepeat>();
        return builder.table_;
    }

private:
    template <Instruction kInstruction>
    constexpr void set(unsigned opcode) {
        table_.direct[opcode] = run_direct<kInstruction>;
        table_.mapped[opcode] = kInstruction;
    }

    template <OperandInstruction kInstruction>
    constexpr void set(unsigned opcode) {
        table_.direct[opcode] = run_by_form<kInstruction>;
        table_.mapped[opcode] = decode_and_run<kInstruction>;
    }

    // For the instructions whose only access to memory is the stack word at SP + kOffset.
    template <Instruction kInstruction, int kOffset>
    constexpr void set_on_stack(unsigned opcode) {
        table_.direct[opcode] = run_on_stack<kInstruction, kOffset>;
        table_.mapped[opcode] = kInstruction;
    }

    // For the instructions where a copy of their own for conventional memory would gain nothing: they are
    // seldom run, or spend their time elsewhere. Their one copy is called with a stream that fetches from
    // host memory there.
    template <Instruction kInstruction>
    constexpr void set_shared(unsigned opcode) {
        table_.direct[opcode] = run_by_mapped_entry;
        table_.mapped[opcode] = kInstruction;
    }

    template <OperandInstruction kInstruction>
    constexpr void set_shared(unsigned opcode) {
        table_.direct[opcode] = run_by_mapped_entry;
        table_.mapped[opcode] = decode_and_run<kInstruction>;
    }

    // For the instructions whose memory form is seldom run.
    template <OperandInstruction kInstruction>
    constexpr void set_seldom_in_memory(unsigned opcode) {
        table_.direct[opcode] = run_register_form<kInstruction>;
        table_.mapped[opcode] = decode_and_run<kInstruction>;
    }

    // With a copy of its own for conventional memory that runs only some of its forms, and hands the others
    // to the memory map's table.
    template <DirectHandler kCopy, auto kInstruction>
    constexpr void set_in_part(unsigned opcode) {
        table_.direct[opcode] = kCopy;
        if constexpr (std::is_same_v<decltype(kInstruction), OperandInstruction>) {
            table_.mapped[opcode] = decode_and_run<kInstruction>;
        } else {
            table_.mapped[opcode] = kInstruction;
        }
    }

    // For the shifts and rotates, whose memory forms are seldom run.
    template <OperandInstruction kInstruction>
    constexpr void set_shift_group(unsigned opcode) {
        set_in_part<run_register_form_by_halves<kInstruction>, kInstruction>(opcode);
    }

    template <auto kInstruction>
    constexpr void fill_shared(unsigned first, unsigned last) {
        for (unsigned opcode = first; opcode <= last; ++opcode) {
            set_shared<kInstruction>(opcode);
        }
    }

    template <auto kInstruction>
    constexpr void fill(unsigned first, unsigned last) {
        for (unsigned opcode = first; opcode <= last; ++opcode) {
            set<kInstruction>(opcode);
        }
    }

    constexpr void add_prefixes() {
        set<segment_prefix<kEs>>(0x26);
        set<segment_prefix<kCs>>(0x2E);
        set<segment_prefix<kSs>>(0x36);
        set<segment_prefix<kDs>>(0x3E);
        set<repeat_prefix<&opcode_table_repne>>(0xF2);
        set<repeat_prefix<&opcode_table_rep>>(0xF3);
        set<lock_prefix>(0xF0);
        // Its alias stays an instruction of its own.
        set<do_nothing>(0xF1);
    }

    constexpr void add_arithmetic() {
        for_each_constant<8>([this]<unsigned kRow>() {
            constexpr auto kOperation = static_cast<Alu>(kRow);
            if constexpr (kOperation == Alu::Adc || kOperation == Alu::Sbb) {
                // ADC and SBB are seldom run with their r/m operand in memory.
                set_seldom_in_memory<alu_operand_register<kOperation, u8>>(kRow * 8);
                set_seldom_in_memory<alu_operand_register<kOperation, u16>>(kRow * 8 + 1);
                set_seldom_in_memory<alu_register_operand<kOperation, u8>>(kRow * 8 + 2);
                set_seldom_in_memory<alu_register_operand<kOperation, u16>>(kRow * 8 + 3);
            } else {
                set<alu_operand_register<kOperation, u8>>(kRow * 8);
                set<alu_operand_register<kOperation, u16>>(kRow * 8 + 1);
                set<alu_register_operand<kOperation, u8>>(kRow * 8 + 2);
                set<alu_register_operand<kOperation, u16>>(kRow * 8 + 3);
            }
            set<alu_accumulator_immediate<kOperation, u8>>(kRow * 8 + 4);
            set<alu_accumulator_immediate<kOperation, u16>>(kRow * 8 + 5);
        });
        for_each_constant<8>([this]<unsigned kRegister>() {
            set<step_register<1, kRegister>>(0x40 + kRegister);
            set<step_register<-1, kRegister>>(0x48 + kRegister);
        });
        set_shared<daa>(0x27);
        set_shared<das>(0x2F);
        set_shared<ascii_adjust<1>>(0x37);
        set_shared<ascii_adjust<-1>>(0x3F);
        set_shared<multiply_immediate<u16>>(0x69);
        set_shared<multiply_immediate<s8>>(0x6B);
        set<alu_immediate_group<u8, u8>>(0x80);
        set<alu_immediate_group<u16, u16>>(0x81);
        set<alu_immediate_group<u8, u8>>(0x82);
        set<alu_immediate_group<u16, s8>>(0x83);
        set_seldom_in_memory<alu_operand_register<Alu::Test, u8>>(0x84);
        set_seldom_in_memory<alu_operand_register<Alu::Test, u16>>(0x85);
        set<extend_sign<u8>>(0x98);
        set<extend_sign<u16>>(0x99);
        set<alu_accumulator_immediate<Alu::Test, u8>>(0xA8);
        set<alu_accumulator_immediate<Alu::Test, u16>>(0xA9);
        set_shared<aam>(0xD4);
        set_shared<aad>(0xD5);
        set_shared<salc>(0xD6);
        set_in_part<run_first_four_of_group<unary_group<u8>>, unary_group<u8>>(0xF6);
        set_in_part<run_first_four_of_group<unary_group<u16>>, unary_group<u16>>(0xF7);
        set_seldom_in_memory<step_operand<u8>>(0xFE);  // INC and DEC of a byte in memory are seldom run
    }

    constexpr void add_shifts() {
        set_shift_group<shift_group<u8, ShiftCount::Immediate>>(0xC0);
        set_shift_group<shift_group<u16, ShiftCount::Immediate>>(0xC1);
        set_shift_group<shift_group<u8, ShiftCount::One>>(0xD0);
        set_shift_group<shift_group<u16, ShiftCount::One>>(0xD1);
        set_shift_group<shift_group<u8, ShiftCount::Cl>>(0xD2);
        set_shift_group<shift_group<u16, ShiftCount::Cl>>(0xD3);
    }

    constexpr void add_moves() {
        for_each_constant<8>([this]<unsigned kRegister>() {
            set<exchange_accumulator<kRegister>>(0x90 + kRegister);
            set<move_immediate_to_register<u8, kRegister>>(0xB0 + kRegister);
            set<move_immediate_to_register<u16, kRegister>>(0xB8 + kRegister);
        });
        set_seldom_in_memory<exchange<u8>>(0x86);
        set_seldom_in_memory<exchange<u16>>(0x87);
        set<move_to_operand<u8>>(0x88);
        set<move_to_operand<u16>>(0x89);
        set<move_to_register<u8>>(0x8A);
        set<move_to_register<u16>>(0x8B);
        set_seldom_in_memory<move_from_segment>(0x8C);
        set_in_part<run_memory_form<lea>, lea>(0x8D);
        set<move_to_segment>(0x8E);
        // In conventional memory NOP is what its encoding says, XCHG AX,AX; only in the ROM's top bank, where
        // no fast copy runs, does it lead to the BIOS.
        set_in_part<run_direct<exchange_accumulator<kAx>>, nop>(0x90);
        set<do_nothing>(0x9B);
        set_in_part<run_on_offset<load_accumulator<u8>>, load_accumulator<u8>>(0xA0);
        set_in_part<run_on_offset<load_accumulator<u16>>, load_accumulator<u16>>(0xA1);
        set_in_part<run_on_offset<store_accumulator<u8>>, store_accumulator<u8>>(0xA2);
        set_in_part<run_on_offset<store_accumulator<u16>>, store_accumulator<u16>>(0xA3);
        set<load_far_pointer<kEs>>(0xC4);
        set<load_far_pointer<kDs>>(0xC5);
        set<move_immediate_to_operand<u8>>(0xC6);
        set<move_immediate_to_operand<u16>>(0xC7);
        set_shared<xlat>(0xD7);
        fill_shared<coprocessor_escape>(0xD8, 0xDF);
    }

    constexpr void add_stack() {
        for_each_constant<8>([this]<unsigned kRegister>() {
            set_on_stack<push_register<kRegister>, -2>(0x50 + kRegister);
            set_on_stack<pop_register<kRegister>, 0>(0x58 + kRegister);
        });
        set_on_stack<push_segment<kEs>, -2>(0x06);
        set_in_part<run_segment_pop<pop_segment<kEs>>, pop_segment<kEs>>(0x07);
        set_on_stack<push_segment<kCs>, -2>(0x0E);
        set_on_stack<push_segment<kSs>, -2>(0x16);
        set<pop_segment<kSs>>(0x17);
        set_on_stack<push_segment<kDs>, -2>(0x1E);
        set_in_part<run_segment_pop<pop_segment<kDs>>, pop_segment<kDs>>(0x1F);
        set_shared<pusha>(0x60);
        set_shared<popa>(0x61);
        set_on_stack<push_immediate<u16>, -2>(0x68);
        set_on_stack<push_immediate<s8>, -2>(0x6A);
        set_shared<pop_operand>(0x8F);
        set_shared<enter>(0xC8);
        set<leave>(0xC9);
    }

    constexpr void add_flags() {
        set<pushf>(0x9C);
        set<popf>(0x9D);
        set_shared<sahf>(0x9E);
        set_shared<lahf>(0x9F);
        set<cmc>(0xF5);
        set<assign_flag<kFlagCarry, false>>(0xF8);
        set<assign_flag<kFlagCarry, true>>(0xF9);
        set<assign_flag<kFlagInterrupt, false>>(0xFA);
        set<sti>(0xFB);
        set<assign_flag<kFlagDirection, false>>(0xFC);
        set<assign_flag<kFlagDirection, true>>(0xFD);
    }

    constexpr void add_control() {
        for_each_constant<16>(
            [this]<unsigned kCondition>() { set<jump_conditional<kCondition>>(0x70 + kCondition); });
        set_shared<system_instruction>(0x0F);
        set_shared<bound>(0x62);
        set_shared<far_direct<Transfer::Call>>(0x9A);
        set_on_stack<return_from_call<Distance::Near, Arguments::Released>, 0>(0xC2);
        set_on_stack<return_from_call<Distance::Near, Arguments::Kept>, 0>(0xC3);
        set_shared<return_from_call<Distance::Far, Arguments::Released>>(0xCA);
        set_shared<return_from_call<Distance::Far, Arguments::Kept>>(0xCB);
        set_shared<breakpoint>(0xCC);
        set<software_interrupt>(0xCD);
        set_shared<into>(0xCE);
        set<iret>(0xCF);
        set<loop_while_zero_is<false>>(0xE0);
        set<loop_while_zero_is<true>>(0xE1);
        set<loop>(0xE2);
        set<jcxz>(0xE3);
        set_on_stack<call_relative, -2>(0xE8);
        set<jump_relative<u16>>(0xE9);
        set_shared<far_direct<Transfer::Jump>>(0xEA);
        set<jump_relative<s8>>(0xEB);
        set_shared<halt>(0xF4);
        set_in_part<run_operations_of_group<near_word_operation, is_near_word_operation>, word_operand_group>(
            0xFF);
    }

    constexpr void add_ports() {
        set_shared<in_immediate<u8>>(0xE4);
        set_shared<in_immediate<u16>>(0xE5);
        set_shared<out_immediate<u8>>(0xE6);
        set_shared<out_immediate<u16>>(0xE7);
        set_shared<in_dx<u8>>(0xEC);
        set_shared<in_dx<u16>>(0xED);
        set_shared<out_dx<u8>>(0xEE);
        set_shared<out_dx<u16>>(0xEF);
    }

    // A string instruction spends its time in its loop. REPNE repeats those that do not compare as REP does.
    template <StringOp kOperation, Repeat kRepeat>
    constexpr void set_string_pair(unsigned opcode) {
        constexpr Repeat kAs =
            kRepeat == Repeat::WhileUnequal && !compares(kOperation) ? Repeat::WhileEqual : kRepeat;
        set_shared<string_instruction<kOperation, u8, kAs>>(opcode);
        set_shared<string_instruction<kOperation, u16, kAs>>(opcode + 1);
    }

    template <Repeat kRepeat>
    constexpr void add_strings() {
        set_string_pair<StringOp::Ins, kRepeat>(0x6C);
        set_string_pair<StringOp::Outs, kRepeat>(0x6E);
        set_string_pair<StringOp::Movs, kRepeat>(0xA4);
        set_string_pair<StringOp::Cmps, kRepeat>(0xA6);
        set_string_pair<StringOp::Stos, kRepeat>(0xAA);
        set_string_pair<StringOp::Lods, kRepeat>(0xAC);
        set_string_pair<StringOp::Scas, kRepeat>(0xAE);
    }

    OpcodeTable table_{};
};

}  // namespace

constexpr OpcodeTable opcode_table_main = TableBuilder::build<Repeat::Once>();
constexpr OpcodeTable opcode_table_repne = TableBuilder::build<Repeat::WhileUnequal>();
constexpr OpcodeTable opcode_table_rep = TableBuilder::build<Repeat::WhileEqual>();

}  // namespace mge::interpreter
