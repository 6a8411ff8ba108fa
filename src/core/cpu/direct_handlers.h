// The fast copies of the instructions, for code in conventional memory. Each has its instruction inlined
// whole, so that the CodeStream dissolves into host registers and whatever is known of the ModR/M byte or the
// operand's address removes the branches, and most often all the calls, that depend on it.

#pragma once

#include <utility>

#include "core/cpu/operands.h"

namespace mge::interpreter {

template <OperandInstruction kInstruction>
void decode_and_run(CodeStream& code) {
    kInstruction(code, decode(code, fetch_modrm(code)));
}

template <Instruction kInstruction>
[[gnu::flatten, gnu::noinline]] u16 run_direct(std::size_t ip, const u8* segment) {
    CodeStream code(ip, segment);
    kInstruction(code);
    return code.ip();
}

constexpr int kAnyRegField = -1;

// The register form or the memory form of an instruction; in a group, of one operation.
template <OperandInstruction kInstruction, bool kIsRegister, int kRegField = kAnyRegField>
[[gnu::flatten]] u16 run_form(std::size_t ip, const u8* segment) {
    CodeStream code(ip, segment);
    ModRm modrm = fetch_modrm(code);
    modrm.is_register = kIsRegister;
    if constexpr (kRegField != kAnyRegField) {
        modrm.reg = kRegField;
    }
    const Operands operands = decode(code, modrm);
    if (operands.address >= kDirectWriteEnd - 1) [[unlikely]] {
        // Nothing has changed yet, so the copy that can reach the memory map starts afresh.
        return run_direct<decode_and_run<kInstruction>>(ip, segment);
    }
    kInstruction(code, operands);
    return code.ip();
}

template <OperandInstruction kInstruction>
[[gnu::flatten]] u16 run_by_form(std::size_t ip, const u8* segment) {
    const ModRm modrm{segment[ip + 1]};
    return modrm.is_register ? run_form<kInstruction, true>(ip, segment)
                             : run_form<kInstruction, false>(ip, segment);
}

// The forms of a group, by the mod and reg fields.
template <OperandInstruction kGroup, unsigned... kFields>
constexpr std::array<DirectHandler, sizeof...(kFields)> forms_of(
    std::integer_sequence<unsigned, kFields...>) {
    return {run_form<kGroup, ModRm{kFields << 3}.is_register, ModRm{kFields << 3}.reg>...};
}

template <OperandInstruction kGroup>
u16 run_by_operation(std::size_t ip, const u8* segment) {
    static constexpr auto kForms = forms_of<kGroup>(std::make_integer_sequence<unsigned, 32>{});
    return kForms[segment[ip + 1] >> 3](ip, segment);
}

}  // namespace mge::interpreter
