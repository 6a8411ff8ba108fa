// Replays single instructions that were captured from a real 80286. A line of a vector file holds, between
// bars: the registers and the memory before, the registers after, the memory that changed, the FLAGS bits
// that are defined, and the disassembly.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>

#include "core/cpu/cpu.h"
#include "core/memory/memory.h"

namespace mge {
namespace {

// In the order of the files.
const std::array<std::pair<const char*, u16*>, 14> kRegisters{{
    {"AX", &cpu.ax()},
    {"BX", &cpu.bx()},
    {"CX", &cpu.cx()},
    {"DX", &cpu.dx()},
    {"CS", &cpu.cs()},
    {"SS", &cpu.ss()},
    {"DS", &cpu.ds()},
    {"ES", &cpu.es()},
    {"SP", &cpu.sp()},
    {"BP", &cpu.bp()},
    {"SI", &cpu.si()},
    {"DI", &cpu.di()},
    {"IP", &cpu.ip},
    {"FLAGS", &cpu.flags},
}};
// Index of SP in kRegisters, counted from zero; it must follow any change to that table's order.
constexpr std::size_t kSpColumn = 8;

using Registers = std::array<u16, kRegisters.size()>;
using Memory = std::map<u32, u8>;

// Once parse is done, memory_after holds every byte that the vector names, not just the changed
// ones that the file lists.
struct Vector {
    Registers registers_before{};
    Memory memory_before;
    Registers registers_after{};
    Memory memory_after;
    u16 defined_flags = 0;
    std::string disassembly;
};

// Each reader consumes a field and the bar behind it.
bool read_bar(std::istream& in) {
    char bar = 0;
    return in >> bar && bar == '|';
}

// Values are not checked one by one: a failed extraction leaves the stream failed, and read_bar
// then returns false.
bool read_registers(std::istream& in, Registers& registers) {
    for (u16& value : registers) {
        in >> value;
    }
    return read_bar(in);
}

// Takes pairs such as 400=12 up to the bar. An empty list is valid, and a repeated address keeps
// its last value. Addresses outside main memory are refused because load and differences index
// guest_memory with them.
bool read_memory(std::istream& in, Memory& memory) {
    while (in >> std::ws && in.peek() != '|') {
        u32 address = 0;
        char equals = 0;
        // A u32, since extraction into a u8 would take a single character instead of a number.
        u32 value = 0;
        if (!(in >> address >> equals >> value) || address >= kMainMemorySize) {
            return false;
        }
        memory[address] = low_byte(value);
    }
    return read_bar(in);
}

std::optional<Vector> parse(const std::string& line) {
    std::istringstream in(line);
    in >> std::hex;
    Vector vector;
    if (!(read_registers(in, vector.registers_before) && read_memory(in, vector.memory_before) &&
          read_registers(in, vector.registers_after) && read_memory(in, vector.memory_after) &&
          in >> vector.defined_flags && read_bar(in) && std::getline(in, vector.disassembly))) {
        return std::nullopt;
    }
    // insert skips keys that exist, so changed bytes keep their new value and the others are
    // expected to stay as they were. With 100=1 and 101=2 before and 101=5 after, the result is
    // 100=1 and 101=5.
    vector.memory_after.insert(vector.memory_before.begin(), vector.memory_before.end());
    return vector;
}

// Writes only the bytes that the vector names, so it relies on differences having zeroed those of
// the vector before.
void load(const Vector& vector) {
    cpu_power_on();
    cpu.address_mask = kAddressMaskA20On;
    for (std::size_t i = 0; i < kRegisters.size(); ++i) {
        *kRegisters[i].second = vector.registers_before[i];
    }
    // The selectors were stored through plain pointers, which updates no base, so each base is
    // derived here from its register.
    cpu.es_base = linear_address(cpu.es(), 0);
    cpu.cs_base = linear_address(cpu.cs(), 0);
    cpu.ss_base = cpu.ea_stack_base = linear_address(cpu.ss(), 0);
    cpu.ds_base = cpu.ea_data_base = linear_address(cpu.ds(), 0);
    for (const auto& [address, value] : vector.memory_before) {
        guest_memory[address] = value;
    }
}

// One slice is enough for the longest string instruction, and HLT ends it.
void run_to_halt() {
    cpu.slice_clocks = cpu.remaining_clocks = 1'000'000;
    cpu_run();
}

// A division that faults leaves the status flags undefined, both in FLAGS and in the word it pushes.
void forget_flags_after_divide_error(Vector& vector) {
    // "div " also matches idiv, and aam divides by its operand.
    const bool divides = vector.disassembly.find("div ") != std::string::npos ||
                         vector.disassembly.find("aam") != std::string::npos;
    const u16 sp = vector.registers_before[kSpColumn];
    // These instructions do not move SP themselves, so a changed SP means that the fault pushed
    // its frame.
    if (!divides || vector.registers_after[kSpColumn] == sp) {
        return;
    }
    vector.defined_flags &= kFlagTrap | kFlagInterrupt | kFlagDirection;
    // FLAGS is pushed first and so lies at SP-2. The cast wraps the offset within the segment: SP
    // 0 gives FFFE.
    const u32 pushed = cpu.ss_base + static_cast<u16>(sp - 2);
    for (const u32 address : {pushed, pushed + 1}) {
        // Takes the pushed word from the emulated run as the expectation, so it compares equal and
        // still gets cleared. This has to happen after the run and before differences zeroes the
        // memory.
        vector.memory_after[address] = guest_memory[address];
    }
}

// Empty when all is as the chip left it. Clears the memory that it has compared.
std::string differences(const Vector& vector) {
    std::ostringstream out;
    out << std::hex << std::uppercase;
    for (std::size_t i = 0; i < kRegisters.size(); ++i) {
        const auto [name, value] = kRegisters[i];
        // With FLAGS at 0056, 0046 on the chip and a mask of FFEF, the XOR gives 0010 and the mask
        // turns it into 0, so nothing is reported.
        const u16 compared = value == &cpu.flags ? vector.defined_flags : 0xFFFF;
        if (((*value ^ vector.registers_after[i]) & compared) != 0) {
            out << ' ' << name << '=' << *value << " (chip " << vector.registers_after[i] << ')';
        }
    }
    for (const auto& [address, expected] : vector.memory_after) {
        if (const u32 value = std::exchange(guest_memory[address], 0); value != expected) {
            out << " [" << address << "]=" << value << " (chip " << u32{expected} << ')';
        }
    }
    return out.str();
}

struct Tally {
    int vectors = 0;
    int mismatches = 0;

    // Counts every mismatch but reports only the first 50 of the whole run, as one Tally serves
    // all files.
    void mismatch(const std::string& message) {
        constexpr int kMostReported = 50;
        if (++mismatches <= kMostReported) {
            ADD_FAILURE() << message;
        }
    }
};

void replay_file(const std::filesystem::path& path, Tally& tally) {
    std::ifstream file(path);
    ASSERT_TRUE(file) << path;
    const std::string name = path.filename().string();
    int line_number = 0;
    for (std::string line; std::getline(file, line);) {
        const std::string place = name + ':' + std::to_string(++line_number);
        std::optional<Vector> vector = parse(line);
        // ASSERT_TRUE returns from this function only, so a malformed line ends this file and the
        // caller goes on to the next.
        ASSERT_TRUE(vector) << place << " is no vector";
        ++tally.vectors;
        load(*vector);
        run_to_halt();
        forget_flags_after_divide_error(*vector);
        if (const std::string found = differences(*vector); !found.empty()) {
            tally.mismatch(place + vector->disassembly + ':' + found);
        }
    }

    static const GuestMemory kBlank{};
    // differences has zeroed the bytes that the vectors named, so one that is still nonzero was
    // written elsewhere. The check runs once per file, hence a message without a line number.
    if (guest_memory != kBlank) {
        tally.mismatch(name + ": memory was written that the chip left alone");
        guest_memory = kBlank;
    }
}

TEST(CpuVectors, AgreeWithTheRealChip) {
    const char* const named = std::getenv("MARIGOLD_CPU_VECTORS");
    const std::filesystem::path folder = named != nullptr ? named : MGE_SOURCE_DIR "/../shared/cpu-vectors";
    if (!std::filesystem::is_directory(folder)) {
        GTEST_SKIP() << "no vectors in " << folder << "; MARIGOLD_CPU_VECTORS names another folder";
    }

    cpu_clear_all();
    Tally tally;
    // The set sorts the paths, since directory iteration has no fixed order.
    const std::set<std::filesystem::path> files(std::filesystem::directory_iterator(folder), {});
    for (const std::filesystem::path& path : files) {
        if (path.extension() == ".txt") {
            replay_file(path, tally);
        }
    }
    std::cout << tally.vectors << " vectors, " << tally.mismatches << " mismatches\n";
    // Without this, a folder that holds no vectors would pass with zero mismatches.
    EXPECT_GT(tally.vectors, 0);
    EXPECT_EQ(tally.mismatches, 0);
}

}  // namespace
}  // namespace mge
