// Ports and commands stand here as numbers, as in a guest's source: the engine's own names are not used, so
// that a wrong one there is not repeated here.

#include "fuzz/operations.h"

#include <string_view>
#include <vector>

#include "core/memory/memory.h"
#include "firmware/rom_layout.h"
#include "support/port_script.h"

namespace mge::fuzz {

namespace {

using Operation = void (*)(Program&, Input&);
using test::kOpn;
using test::kOpnBank1;

// --- Values

u16 any_segment(Input& in) {
    // Three times in four the data segment, otherwise video memory, ROM or an edge. 0xFFFF reaches
    // past 1 MB, as 0xFFFF0 + 0x10 is 0x100000.
    return in.one_in(4) ? in.pick<u16>({0x0000, 0x0040, 0x9FFF, 0xA000, 0xA200, 0xA3FE, 0xA400, 0xA800,
                                        0xB800, 0xC000, 0xCC00, 0xE000, 0xE800, 0xF800, 0xFFFF})
                        : kDataSegment;
}

// A parameter block with these fields: b a byte, w a word, s a segment.
Bytes block(Input& in, std::string_view fields) {
    // Words go low byte first, as the guest's processor reads them: "bws" gives five bytes. Any
    // letter other than b and w counts as a segment.
    Bytes bytes;
    for (const char field : fields) {
        const u16 value = field == 'b' ? in.small() : field == 'w' ? in.number() : any_segment(in);
        bytes.push_back(low_byte(value));
        if (field != 'b') {
            bytes.push_back(high_byte(value));
        }
    }
    return bytes;
}

// --- Ports

// Every second port from `first` on.
struct PortRow {
    Port first;
    // {0x60, 8} is 0x60, 0x62 and so on to 0x6E; odd ports need a row of their own.
    u8 count;
};

constexpr PortRow kScreenPorts[] = {{0x60, 8}, {0x68, 2}, {0x70, 8}, {0xA0, 8}, {0xA1, 5}, {0xA8, 4}};
constexpr PortRow kFmPorts[] = {{0x88, 4}, {0x188, 4}, {0x288, 4}, {0x588, 4},
                                {0xD8, 4}, {0xD9, 2},  {0xA460, 1}};
// The first two rows overlap, so 0xA466 to 0xA46C are tried more often than their neighbours.
constexpr PortRow kPcmPorts[] = {{0xA460, 8}, {0xA466, 4}, {0xF40, 6}, {0xF41, 6}, {0xC24, 1},
                                 {0xC2B, 2},  {0x40, 4},   {0x37, 1},  {0x73, 3}};
constexpr PortRow kFloppyPorts[] = {{0x90, 3}, {0xC8, 3}, {0xBE, 1}, {0x4BE, 1}, {0x11, 8}};
constexpr PortRow kDevicePorts[] = {
    {0x00, 8},  {0x01, 8},  {0x11, 8},  {0x20, 1},  {0x21, 5},   {0x30, 2},   {0x31, 4},   {0x40, 4},
    {0x41, 2},  {0x50, 2},  {0x51, 4},  {0x5C, 2},  {0x5D, 2},   {0x71, 4},   {0xF2, 3},   {0x439, 4},
    {0x7EF, 1}, {0x8E1, 5}, {0xC03, 3}, {0xC13, 1}, {0x3FD9, 4}, {0x7FD9, 4}, {0xBFDB, 1},
};

// The table is a template argument, so that each instance is a plain function and fits in
// kOperations.
template <const auto& kRows>
void touch_port(Program& p, Input& in) {
    const PortRow row = in.pick(kRows);
    const Port port = row.first + 2 * in.below(row.count);
    // Five cases in twelve write one arbitrary byte and two a small one; the others read, or move
    // words and blocks.
    switch (in.below(12)) {
        case 0:
            p.in(port);
            break;
        case 1:
            p.in16(port);
            break;
        case 2:
            p.out16(port, in.word());
            break;
        case 3:
            p.out(port, in.bytes(in.below(8)));
            break;
        case 4:
            p.in_block(port, in.below(20));
            break;
        case 5:
        case 6:
            p.out(port, in.small());
            break;
        default:
            p.out(port, in.byte());
    }
}

void touch_any_port(Program& p, Input& in) {
    // make_word takes the low byte first, so 0x1E and 0xF0 are low bytes here, under any high
    // byte.
    const Port port = make_word(in.pick<u8>({0x1E, 0xF0, in.byte()}), in.byte());
    p.in(port).out(port, in.byte());
}

void wait(Program& p, Input& in) {
    p.delay(in.byte() * 8);
}

void start_dma(Program& p, Input& in, u8 channel, u8 mode) {
    const Port address = 0x01 + 4 * channel;
    // The banks do not lie in the channels' order: channel 0 has 0x27, 1 has 0x21, 2 has 0x23 and
    // 3 has 0x25.
    const Port bank = 0x21 + 2 * ((channel + 3) % 4);
    // The write to 0x19 resets the controller's byte order, so that the address and the count
    // below are taken low byte first. A mode's two low bits name the channel, hence the mask 0xFC.
    p.out(0x19, 0).out(0x17, (in.one_in(4) ? in.byte() & 0xFC : mode) | channel);
    // The bank is the top four bits of a 20-bit address: segment 0xA200 gives 0xA. The address is
    // free within those 64 KB.
    p.out(address, block(in, "w")).out(bank, any_segment(in) >> 12);
    // The controller moves one byte more than the count, so 0x03FF means 1024.
    p.out(address + 2, in.one_in(3) ? Bytes{0xFF, 0x03} : block(in, "w"));  // often just one sector
    // Lets the channel run, and so comes after the rest of its setup.
    p.out(0x15, channel);
}

// --- Memory and the processor

void string_instruction(Program& p, Input& in, u16 segment) {
    p.set(kEs, segment).set(kDs, in.one_in(2) ? segment : any_segment(in));
    // CX stays below 0x1000, so that one repeated instruction does not use up the guest's time.
    p.set(kSi, in.number()).set(kDi, in.number()).set(kAx, in.word()).set(kCx, in.number() % 0x1000);
    const u8 direction = in.one_in(4) ? 0xFD : 0xFC;
    // STD or CLD, REP, then a store, copy, load, compare or scan. The CLD at the end keeps a
    // downward direction from leaking into later operations.
    p.code({direction, 0xF3, in.pick<u8>({0xAB, 0xAA, 0xA5, 0xA4, 0xAD, 0xAC, 0xA7, 0xAE}), 0xFC});
}

void access_memory(Program& p, Input& in) {
    string_instruction(p, in, any_segment(in));
}

void set_registers(Program& p, Input& in) {
    // SP is left out, so that later calls and interrupts still find a stack.
    for (const Register reg : {kAx, kBx, kCx, kDx, kSi, kDi, kBp}) {
        p.set(reg, in.number());
    }
    p.set(kDs, any_segment(in)).set(kEs, any_segment(in));
}

// The NOPs take the place of operands that the last instruction lacks.
void arbitrary_code(Program& p, Input& in) {
    p.code(in.bytes(1 + in.below(12))).code(Bytes(5, 0x90));
}

void system_instruction(Program& p, Input& in) {
    // Eight bytes laid out as a descriptor: limit, base, access rights, rest. The same bytes serve
    // instructions that load a table's limit and base.
    p.store(kDataSegment, 0, block(in, "wwbbw")).set(kDs, kDataSegment).set(kBx, 0);
    // The last byte is the operand: the low bits 0x07 mean memory at [BX], which is the block
    // above, and 0xC0 means AX. The three bits between choose the instruction within its group.
    p.code({0x0F, static_cast<u8>(in.below(7)), static_cast<u8>(in.below(8) << 3 | in.pick({0x07, 0xC0}))});
}

void set_flags(Program& p, Input& in) {
    p.set(kAx, in.word()).code({0x50, 0x9D});  // PUSH AX; POPF
}

// --- Video

void gdc_command(Program& p, Input& in) {
    const Port gdc = in.pick({0x60, 0xA0});
    const u8 command = in.one_in(8) ? in.byte()
                                    : in.pick<u8>({0x0D, 0x0C, 0x00, 0x0E, 0x0F, 0x46, 0x47, 0x49, 0x4A, 0x4B,
                                                   0x70, 0x70, 0x74, 0x78, 0xA0, 0xC0, 0xE0});
    const std::size_t count = in.below(9);
    // Commands go to the upper port and parameters to the lower. Up to eight follow, whether the
    // command takes fewer or more.
    p.out(gdc + 2, command).out(gdc, in.one_in(2) ? in.bytes(count) : block(in, std::string(count, 'b')));
}

void gdc_figure(Program& p, Input& in) {
    // Cursor, pattern, drawing mode and figure come first and the start last, since the GDC draws
    // with what it was last given.
    p.out(0xA2, 0x49).out(0xA0, in.bytes(3)).out(0xA2, 0x78).out(0xA0, in.bytes(2));
    p.out(0xA2, 0x20 + in.below(4)).out(0xA2, 0x4C);
    // The upper bits name the figure and the low three one of eight directions; 0x00 names no
    // figure and 0xF8 all at once. The five words are its counts and steps.
    p.out(0xA0, in.pick({0x08, 0x10, 0x20, 0x40, 0x90, 0x00, 0xF8}) | in.below(8))
        .out(0xA0, block(in, "wwwww"));
    p.out(0xA2, in.pick({0x6C, 0x68, 0x6C, 0x20, 0x31, 0x3B})).out(0xA0, in.bytes(in.below(3))).in(0xA0);
}

void set_mode(Program& p, Input& in) {
    // Bit 0 is the new state and the bits above it number the flag, so 0 to 15 turn each of eight
    // flags off and on.
    p.out(0x68, in.below(16))
        .out(0x6A, in.pick({0x01, 0x00, 0x04, 0x05, 0x06, 0x07, 0x41, 0x83, 0x84, 0x85}));
}

void set_palette(Program& p, Input& in) {
    for (Port port = 0xA8; port <= 0xAE; port += 2) {
        p.out(port, in.byte());
    }
    // Mostly an empty block, but one time in eight a long run of changes to a single port.
    p.out_block(0xAC, in.one_in(8) ? in.number() % 0x800 : 0);
}

void write_text(Program& p, Input& in) {
    // Even and below 0x2000, with the attribute at the same offset in 0xA200. From 0x1FFE the four
    // bytes run over into the attributes.
    const u16 cell = in.number() * 2 % 0x2000;
    p.store(0xA000, cell, in.bytes(4)).store(0xA200, cell, in.bytes(3));
}

void access_text(Program& p, Input& in) {
    // The memory switches lie in segment 0xA3FE, at the end of the text area.
    string_instruction(p, in, in.pick({0xA000, 0xA200, 0xA3FE}));
}

void access_glyph(Program& p, Input& in) {
    // 0xA1 and 0xA3 name the character and 0xA5 its line. Rows 0x56 and 0x57 hold characters that
    // a guest may define, so the write to 0xA9 can take effect there.
    p.out(0xA1, in.byte()).out(0xA3, in.pick<u8>({0x56, 0x57, 0x09, 0x00, in.byte()})).out(0xA5, in.byte());
    p.in(0xA9).out(0xA9, in.byte());
    string_instruction(p, in, 0xA400);
}

void access_planes(Program& p, Input& in) {
    string_instruction(p, in, in.pick({0xA800, 0xB000, 0xB800, 0xE000}));
}

void set_grcg(Program& p, Input& in) {
    // Bit 7 turns the GRCG on, which is forced three times in four. Four tile bytes follow, one
    // for each plane.
    p.out(0x7C, in.byte() | (in.one_in(4) ? 0 : 0x80)).out(0x7E, in.bytes(4));
}

void set_egc(Program& p, Input& in) {
    // Any of the eight word registers from 0x4A0 to 0x4AE is written first, then the raster
    // operation, so that drawing often has a common one.
    p.out16(0x4A0 + 2 * in.below(8), in.word())
        .out16(0x4A4, make_word(in.pick<u8>({0xF0, 0x0F, 0xFC, 0xFF, 0, in.byte()}), in.byte()));
}

void start_egc_run(Program& p, Input& in) {
    p.out16(0x4AC, in.word()).out16(0x4AE, in.number()).out(0x4A0 + in.below(16), in.byte());
}

void graphics_bios(Program& p, Input& in) {
    // The fields fill 0x00 to 0x0D and 0x16 to 0x28; the gap keeps what earlier operations left
    // there.
    p.store(kDataSegment, 0, block(in, "bbbbbbbbwww")).store(kDataSegment, 0x16, block(in, "wwwwwwwwwb"));
    p.set(kDs, kDataSegment).set(kBx, 0).set(kCx, in.word());
    p.set(kAx, make_word(0, 0x40 + in.pick({7, 8, 9, 0, 1, 2, 3, 10}))).interrupt(0x18);
}

void text_bios(Program& p, Input& in) {
    // BX:CX is where the font services have their buffer, and DX names the character.
    p.set(kBx, any_segment(in)).set(kCx, in.number());
    p.set(kDx, in.one_in(2) ? in.word() : make_word(in.small(), in.pick({0x00, 0x80, 0x76, 0x29, 0x01})));
    p.set(kAx, make_word(in.small(), 0x0A + in.below(0x12))).interrupt(0x18);
}

void call_lio(Program& p, u32 command) {
    // The entry is read while the program is being built, so the LIO ROM must already be in guest
    // memory. The table begins 4 bytes in with 4 bytes to a command: command 12 is at 52.
    const u16 entry = load_le<u16>(&guest_memory[rom::kLioBase + 4 * command + 4]);
    p.set(kDs, kDataSegment).set(kBx, 0).call(rom::kLioSegment, entry);
}

void lio_command(Program& p, Input& in) {
    // The index is the command. An empty string stores nothing, so such a command finds what was
    // last in the block.
    constexpr std::array<std::string_view, rom::kLioCellCount> kBlocks{
        "", "bbbb",    "wwwwbb",    "bbbbb",   "bbb", "",   "wwb", "wwwwbbbbbbws", "wwwwb", "",
        "", "wwwwwsw", "wwwswbbbb", "wwwbbbb", "",    "ww", ""};
    const u32 command = in.one_in(2) ? in.pick({7, 11, 12, 13}) : in.below(kBlocks.size());
    p.store(kDataSegment, 0, block(in, kBlocks[command])).set(kAx, make_word(0, in.small()));
    call_lio(p, command);
}

// Few arbitrary blocks would name an image that fits its buffer.
void lio_put_image(Program& p, Input& in) {
    // Position, the image's far address, and a length of 0xFFFF, which leaves room for almost any
    // size that the image claims.
    const std::array<u16, 5> head{in.number(), in.number(), 0x2000, kDataSegment, 0xFFFF};
    // The image begins with two words for its size; its dots are whatever memory holds behind
    // them.
    p.store(kDataSegment, 0x2000, block(in, "ww")).store(kDataSegment, 0, bytes_of(head));
    // The head takes 10 bytes, and these four complete the block of command 12, "wwwswbbbb".
    p.store(kDataSegment, sizeof head, block(in, "bbbb"));
    call_lio(p, 12);
}

void damage_lio_state(Program& p, Input& in) {
    // LIO keeps its state in the caller's data segment, so a guest can change it between two
    // calls.
    p.store(kDataSegment, in.one_in(8) ? 0xA08 : 0x620 + in.below(24), block(in, "b"));
}

// --- Sound

void write_register(Program& p, Port chip, u8 number, u8 value) {
    p.out(chip, number).out(chip + 2, value);
}

Port any_chip(Input& in) {
    return in.one_in(2) ? in.pick<Port>({kOpnBank1, 0x088, 0x08C, 0x288, 0x588, 0x58C, 0xD8, 0xD9}) : kOpn;
}

void chip_register(Program& p, Input& in) {
    const Port chip = any_chip(in);
    // The ranges lie within one another, so low registers, such as those of the SSG below 0x10,
    // come up more often than the FM ones.
    write_register(p, chip, in.below(in.pick({0xB8, 0x10, 0x30, 0x100})), in.byte());
    p.in(chip).in(chip + 2);
}

void fm_note(Program& p, Input& in) {
    const Port chip = any_chip(in);
    const u8 channel = in.below(3);
    const Bytes voice = in.bytes(9);
    for (u8 number = 0x30; number < 0xA0; number += 4) {
        // Registers 0x30 to 0x9C use voice[0] to voice[6], one byte to a group of four operators.
        // The third and fourth get half the value: 0x38 has voice[0] >> 1.
        write_register(p, chip, number + channel, voice[number / 16 - 3] >> (number % 16 / 8));
    }
    write_register(p, chip, 0xB0 + channel, voice[7]);
    // The chip holds the upper part of the pitch back until the lower is written, so 0xA4 goes
    // before 0xA0.
    write_register(p, chip, 0xA4 + channel, voice[8]);
    write_register(p, chip, 0xA0 + channel, voice[0]);
    // Keys are struck through the first bank only. For 0x8C this writes to 0x88, with bit 2 set
    // for the second bank's channels; 0xF0 strikes all four operators.
    write_register(p, chip & ~4, 0x28, 0xF0 | (chip & 4) | channel);
}

void fm_timers(Program& p, Input& in) {
    // The timers count up to an overflow, so a value near 0xFF makes a short period.
    write_register(p, kOpn, 0x24 + in.below(3), 0xFF - in.small());
    write_register(p, kOpn, 0x27, in.byte());
    write_register(p, kOpn, 0x10, in.byte());  // the rhythm's keys
}

// The AMD-98's third chip and its drums lie behind the output ports of the other two.
void amd_third_chip(Program& p, Input& in) {
    for (const auto& [command, value] : {std::pair<u8, u8>{0x42, in.below(16)}, {0x40, in.byte()}}) {
        // The value is laid on one chip's port, then the other's bit 0 goes up and down as a
        // strobe. The first round sends a register's number, the second its contents.
        write_register(p, 0xD8, 0x0F, value);
        write_register(p, 0xD9, 0x0F, command | 1);
        write_register(p, 0xD9, 0x0F, command);
    }
}

void board14_keys(Program& p, Input& in) {
    p.out(0x188, in.byte()).out(0x8C, 0x00).out(0x8C, 0x80);
    for (const u8 key : in.bytes(in.below(10))) {
        // Bit 7 stays up through the row, while bit 6 rises and falls once for each key, so the
        // same key twice is still two strokes.
        p.out(0x8C, key | 0xC0).out(0x8C, 0x80);
    }
}

void adpcm_command(Program& p, Input& in) {
    const Port chip = in.pick<Port>({kOpnBank1, kOpnBank1, 0x58C});
    for (u32 count = in.below(5); count > 0; --count) {
        write_register(p, chip, in.below(0x11), in.small());
    }
    // Limits and levels come before register 0x00, which starts the transfer with what is set by
    // then.
    write_register(p, chip, 0x01, in.byte());
    write_register(p, chip, 0x00, in.pick<u8>({0xA0, 0xB0, 0x60, 0x20, 0x01, in.byte()}));
    // Register 0x08 stays selected, so both blocks pass through the ADPCM's data register.
    p.out(chip, 0x08).out_block(chip + 2, in.small()).in_block(chip + 2, in.small()).in(chip);
}

void pcm86_play(Program& p, Input& in) {
    // Bit 7 is clear while the buffer is filled. Up to 0x8FFF bytes go in, more than its 32 KB.
    p.out(0xA468, in.byte() & 0x1F).out(0xA46A, in.byte()).out_block(0xA46C, in.number() % 0x9000);
    // Bit 7 now starts the playing.
    p.out(0xA468, in.byte() | 0x80).out(0xA46A, in.small()).in(0xA466).in(0xA468);
}

void codec_register(Program& p, Input& in) {
    p.out(0xF44, in.one_in(2) ? 8 + in.below(3) : in.byte()).out(0xF45, in.byte()).in(0xF45);
}

void codec_play(Program& p, Input& in) {
    // Mode 0x58 reads memory and begins again at its end, so the sound loops. Channels other than
    // 1 are tried too.
    start_dma(p, in, in.one_in(4) ? in.below(4) : 1, 0x58);
    p.out(0xF44, 8)
        .out(0xF45, (in.byte() & 0x1F) | in.pick({0x00, 0xC0}))
        .out(0xF44, 10)
        .out(0xF45, in.small());
    // Register 9 starts the playing: 0x05 by DMA, 0x41 from the bytes that are written to 0xF47.
    p.out(0xF44, 9).out(0xF45, in.pick({0x05, 0x41})).out_block(0xF47, in.number() % 0x400);
}

void move_codec(Program& p, Input& in) {
    p.out(0xC24, in.pick({0x20, 0x25})).out(in.pick({0xC2B, 0xC2D}), in.byte());
}

void program_timer(Program& p, Input& in) {
    const u8 counter = in.below(3);
    // 0x36 asks for the low byte, then the high one, and a square wave. Other values may take just
    // one byte, and the second then begins a new count.
    p.out(0x77, counter << 6 | (in.one_in(2) ? in.below(0x40) : 0x36))
        .out(0x71 + 2 * counter, block(in, "w"));
    // 6 and 7 turn the beep on and off.
    p.out(0x37, in.pick({6, 7})).in(0x71 + 2 * counter);
}

// --- MIDI

constexpr Port kMidiData = 0xE0D0;
constexpr Port kMidiCommand = 0xE0D2;

void midi_command(Program& p, Input& in) {
    const u8 command =
        in.one_in(2) ? in.byte() : in.pick<u8>({0x0A, 0x8F, 0x95, 0xB8, 0xD0, 0xDF, 0xE0, 0xE1, 0xE7, 0xEC});
    // At most one byte follows, so a command that wants more is left waiting.
    p.out(kMidiCommand, command).in(kMidiCommand).in(kMidiData).out(kMidiData, in.bytes(in.below(2)));
}

void midi_message(Program& p, Input& in) {
    const u8 kind = in.pick({0x90, 0x90, 0x90, 0x80, 0xA0, 0xB0, 0xB0, 0xB0, 0xC0, 0xD0, 0xE0});
    const u8 controller =
        in.pick({1, 6, 7, 10, 11, 32, 38, 64, 98, 99, 100, 101, 120, 121, 123, 126, 127, 0});
    // Channel 9, counted from 0, is the one for drums.
    p.out(kMidiData, kind | in.pick({0, 0, 1, 9}));
    p.out(kMidiData, kind == 0xB0 ? controller : (in.one_in(2) ? in.small() : in.byte()) & 0x7F);
    // Sent after 0xC0 and 0xD0 as well, which take a single byte; the second then counts as a new
    // message under running status.
    p.out(kMidiData, in.small() & 0x7F);
}

// A message behind a timing byte, as a track or the conductor asks for it.
void midi_track_event(Program& p, Input& in) {
    p.delay(in.byte() * 8).in(kMidiData).out(kMidiData, in.small());
    if (in.one_in(4)) {
        p.out(kMidiData, in.pick({0xFC, 0xF8, 0xF9, 0xE0, 0xD0, 0xDF})).out(kMidiData, in.bytes(in.below(3)));
    } else {
        midi_message(p, in);
    }
}

// Up to more than there are voices.
void midi_chord(Program& p, Input& in) {
    const u8 status = in.pick({0x90, 0x90, 0x80, 0x91});
    // The first note decides the number: from 30 there are 30 of them, from 59 just one.
    for (u8 note = 30 + in.below(30); note < 60; ++note) {
        p.out(kMidiData, Bytes{status, note, 100});
    }
}

void midi_exclusive(Program& p, Input& in) {
    // Each breaks off inside a message, so that the address, values or checksum behind it are
    // arbitrary.
    const Bytes heads[] = {{0xF0, 0x41, 0x10, 0x42, 0x12, 0x40},
                           {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x11, 0x15},
                           {0xF0, 0x7E, 0x7F, 0x09},
                           {0xF0, 0x7F, 0x7F, 0x04},
                           {0xF0, 0x43, 0x10, 0x4C},
                           {0xF0, 0x41, 0x10, 0x16, 0x12},
                           {0xF0}};
    p.out(kMidiData, in.pick(heads));
    for (u32 count = in.below(6); count > 0; --count) {
        // Cut to 7 bits, as a byte with its top bit set would end the message early.
        p.out(kMidiData, in.small() & 0x7F);
    }
    p.out(kMidiData, 0xF7);
}

void midi_bytes(Program& p, Input& in) {
    p.out(kMidiData, in.bytes(in.below(6))).out_block(kMidiData, in.one_in(8) ? in.number() % 0x800 : 0);
}

// --- Disks

Bytes sector_id(Input& in) {
    // Cylinder, head, sector and length code. Sectors count from 1, and code 3 means 128 << 3 =
    // 1024 bytes.
    return {in.one_in(2) ? in.small() : u8{0}, in.one_in(4) ? in.small() : u8{0},
            static_cast<u8>(in.small() + 1), in.one_in(2) ? in.small() : u8{3}};
}

void fdc_command(Program& p, Input& in) {
    const bool is_1m = !in.one_in(4);
    const Port data = is_1m ? 0x92 : 0xCA;
    const u8 code = in.pick({0x06, 0x05, 0x0D, 0x0A, 0x0F, 0x07, 0x08, 0x04, 0x03, 0x02, 0x11, 0x1F});
    const bool writes = code == 0x05 || code == 0x0D;
    const bool by_dma = in.one_in(2);
    // Bit 4 of the control port lets the data go by DMA. It is written both ways, with the wanted
    // state last.
    p.out(0xBE, is_1m ? 3 : 0).out(data + 2, by_dma ? 0x00 : 0x10).out(data + 2, by_dma ? 0x10 : 0x00);
    if (by_dma) {
        // A disk write reads memory, mode 0x48, and a disk read fills it, mode 0x44.
        start_dma(p, in, is_1m ? 2 : 3, writes ? 0x48 : 0x44);
    }
    p.out(data, code | in.pick({0x40, 0xC0, 0x00})).out(data, in.one_in(2) ? in.below(8) : 0);
    // Nine parameter bytes with the one above, as a read or write takes; shorter commands are sent
    // too many.
    p.out(data, sector_id(in)).out(data, block(in, "bbb"));
    // Without DMA the processor has to move the data itself. Seven bytes of result are read at the
    // end in both cases.
    const u16 count = by_dma ? 0 : in.number() % 0x1000;
    (writes ? p.out_block(data, count) : p.in_block(data, count)).delay(by_dma ? 1100 : 50).in_block(data, 7);
}

void floppy_bios(Program& p, Input& in) {
    const u8 function = in.pick({0x6, 0x5, 0xD, 0xA, 0x1, 0x2, 0x0, 0x3, 0x4, 0x7, 0xE, 0xF});
    const u8 device = in.one_in(2) ? in.pick({0x10, 0x30, 0x50, 0x70, 0xB0, 0xF0}) : 0x90;
    const Bytes id = sector_id(in);
    // Formatting reads a list of sector IDs from ES:BP, which is mostly the start of the data
    // segment. This one numbers sectors 1 to 8.
    for (u8 sector = 0; function == 0xD && sector < 8; ++sector) {
        p.store(kDataSegment, 4 * sector, Bytes{id[0], id[1], static_cast<u8>(sector + 1), id[3]});
    }
    p.out(0xBE, (device & 0x40) != 0 ? 0 : 3)
        .set(kEs, any_segment(in))
        .set(kBp, in.one_in(4) ? in.number() : 0);
    // The ID is spread over CL, DH, DL and CH, in that order.
    p.set(kBx, in.number()).set(kCx, make_word(id[0], id[3])).set(kDx, make_word(id[2], id[1]));
    p.set(kAx, make_word(device | (in.one_in(4) ? in.below(8) : 0),
                         function | in.pick({0x50, 0xD0, 0x40, 0x10, 0x80})));
    p.interrupt(0x1B);
}

// As DOS and games do, for formats that the ROM does not know.
void set_floppy_table(Program& p, Input& in) {
    const std::array<u16, 2> pointer{0x100, kDataSegment};
    // All four point to the same eight entries, and these are alike, so whichever format is looked
    // up meets the arbitrary entry.
    const std::array<u16, 4> tables{0x110, 0x110, 0x110, 0x110};
    p.store(0, in.pick({0x5F8, 0x5CC}), bytes_of(pointer)).store(kDataSegment, 0x100, bytes_of(tables));
    const Bytes entry = block(in, "bbbb");
    for (u16 offset = 0x110; offset < 0x130; offset += 4) {
        p.store(kDataSegment, offset, entry);
    }
}

void hard_disk_bios(Program& p, Input& in) {
    p.set(kEs, any_segment(in)).set(kBp, in.number()).set(kBx, in.number());
    p.set(kCx, in.one_in(2) ? in.number() : in.small()).set(kDx, make_word(in.small(), in.small()));
    // 0x80 addresses the disk by cylinder, head and sector, 0x00 by a running sector number.
    const u8 device = in.pick({0x80, 0x00, 0x80, 0x00, 0x81, 0x02, 0x83, 0xA0});
    p.set(kAx, make_word(device, in.pick({0x06, 0x05, 0x0D, 0x84, 0x03, 0x01, 0x8D, 0x09}))).interrupt(0x1B);
}

void boot(Program& p, Input& in) {
    // Mostly adds nothing, since a boot can take the guest away from the rest of its program.
    if (in.one_in(4)) {
        p.call(rom::kBiosSegment, in.pick({rom::kCellBootLoad, rom::kCellBootstrap}));
    }
}

// --- The other devices and services

void set_up_pic(Program& p, Input& in) {
    const Port pic = in.pick({0x00, 0x08});
    // Bit 4 begins the controller's setup, which takes up to three more bytes. If the first one
    // asks for fewer, the others already set the mask.
    p.out(pic, in.byte() | 0x10).out(pic + 2, in.bytes(3)).out(pic + 2, in.small());
}

void dma_transfer(Program& p, Input& in) {
    start_dma(p, in, in.below(4), 0x44);
}

void calendar_command(Program& p, Input& in) {
    for (const u8 lines : in.bytes(in.below(8))) {
        // The strobe and clock bits, 0x08 and 0x10, are held down first, so each that is set in
        // lines makes a rising edge.
        p.out(0x20, lines & 0x27).out(0x20, lines).in(0x33);
    }
}

void keyboard_command(Program& p, Input& in) {
    // 0x17 leaves the transmitter on for the bytes below, while the longer sequence ends with it
    // off, bit 0 being clear in 0x16.
    p.out(0x43, in.one_in(4) ? Bytes{0x3A, 0x32, 0x16} : Bytes{0x17});
    p.out(0x41, in.pick({0x9D, 0x9F, 0x9C, 0x96, 0x95})).out(0x41, in.byte()).in(0x43).in(0x41);
}

void serial_command(Program& p, Input& in) {
    // Three zeros bring the serial chip to where it expects a command, whatever it was waiting
    // for, and 0x40 resets it. The next three bytes then set it up anew.
    p.out(0x32, Bytes{0, 0, 0, 0x40})
        .out(0x32, in.bytes(3))
        .out(0x35, in.byte())
        .out(0x30, in.byte())
        .in(0x30);
}

void control_command(Program& p, Input& in) {
    constexpr std::string_view kWords[] = {"MGE",      "ver",    "cpu",          "clock",
                                           "multiple", "credit", "hardwarereset"};
    p.out(0x7EF, bytes_of_text(in.pick(kWords))).in_block(0x7EF, in.small());
}

void switch_bank(Program& p, Input& in) {
    // The write to 0xF2 opens address line A20, without which segment 0xFFFF would wrap round to
    // address 0.
    p.out(0xF2, 0).out(0x8E9, in.below(16)).out(0x8E1 + 2 * in.below(4), in.byte());
    p.out(0x43F, in.pick({0x42, 0x40}))
        .out(0x43D, in.pick({0x12, 0x10, 0x00, 0x02}))
        .out(0xC07, in.pick({0x2A, 0x2B, 0x2C, 0x2D, 0xA6, 0xA7, 0xE6, 0xE7}));
    string_instruction(p, in, in.pick({0xC000, 0xCC00, 0xE800, 0xF800, 0xFFFF}));
}

void any_service(Program& p, Input& in) {
    set_registers(p, in);
    // Set after set_registers, which would otherwise put any number into AX and so seldom name a
    // service.
    p.set(kAx, make_word(in.byte(),
                         in.one_in(2) ? in.below(8) : in.pick<u8>({0x10, 0x11, 0x12, 0x30, in.byte()})));
    p.interrupt(in.pick<u8>({0x18, 0x19, 0x19, 0x1A, 0x1C, 0x1B, 0x09, 0x0C, 0x12, 0x13, 0x08, 0x1F}));
}

void block_move(Program& p, Input& in) {
    // Two descriptors, at 0x10 and 0x18, for the source and the target of the move.
    p.store(kDataSegment, 0x10, block(in, "wwbbwwwbb")).set(kBx, 0);
    p.set(kSi, in.small()).set(kDi, in.small()).set(kCx, in.number()).set(kAx, 0x9000).interrupt(0x1F);
}

void damage_work_area(Program& p, Input& in) {
    // The BIOS keeps its variables from 0x400 to 0x5FF.
    p.store(0, 0x400 + in.below(0x200), block(in, "b"));
}

void damage_buffer(Program& p, Input& in) {
    // Parameter blocks begin at offset 0, so this changes one that a later call may still use.
    p.store(kDataSegment, in.below(0x20), block(in, "w"));
}

// By topic.
const std::vector<Operation> kOperations[kTopicCount] = {
    {write_text, access_text, gdc_command, gdc_command, set_mode, set_palette, access_glyph, access_planes,
     text_bios, touch_port<kScreenPorts>, touch_port<kScreenPorts>, wait},
    {access_planes, access_planes, set_grcg, set_egc, start_egc_run, gdc_figure, gdc_command, graphics_bios,
     touch_port<kScreenPorts>},
    {lio_command, lio_command, lio_command, lio_command, lio_put_image, damage_lio_state, set_grcg},
    {chip_register, chip_register, chip_register, fm_note, fm_timers, amd_third_chip, board14_keys,
     touch_port<kFmPorts>, wait},
    {adpcm_command, pcm86_play, codec_register, codec_play, program_timer, touch_port<kPcmPorts>,
     touch_port<kPcmPorts>, wait},
    {midi_message, midi_message, midi_message, midi_command, midi_track_event, midi_chord, midi_exclusive,
     midi_bytes, wait},
    {floppy_bios, floppy_bios, floppy_bios, fdc_command, fdc_command, set_floppy_table,
     touch_port<kFloppyPorts>, boot},
    {hard_disk_bios, hard_disk_bios, hard_disk_bios, boot},
    {touch_port<kDevicePorts>, touch_port<kDevicePorts>, touch_port<kDevicePorts>, touch_port<kDevicePorts>,
     touch_any_port, set_up_pic, dma_transfer, program_timer, calendar_command, keyboard_command,
     control_command, serial_command, move_codec, switch_bank, wait},
    {any_service, any_service, any_service, any_service, text_bios, block_move, damage_work_area,
     damage_buffer},
    {arbitrary_code, arbitrary_code, arbitrary_code, arbitrary_code, set_registers, system_instruction,
     set_flags, access_memory},
};

}  // namespace

void add_opening(Program& p, Topic topic, Input& in) {
    switch (topic) {
        case Topic::Screen:
        case Topic::Drawing:
            // Turns on both GDCs' display and then the screen as a whole, as drawing would
            // otherwise stay unseen.
            p.out(0x62, 0x0D).out(0xA2, 0x0D).out(0x68, 0x0F).out(0x6A, in.below(2));
            // 0x07 unlocks the mode register, without which the EGC's switch behind it is not
            // obeyed.
            p.out(0x6A, 0x07).out(0x6A, 0x04 + in.below(2));  // the EGC
            p.out(0x7C, in.pick({0x80, 0xC0, 0}));            // the GRCG
            break;
        case Topic::Lio:
            // Command 0 sets up LIO's state in the data segment, on which the other commands
            // build.
            call_lio(p, 0);
            break;
        case Topic::Fm:
        case Topic::Pcm:
            // The first write opens the chip's second bank, used just below. 0x7F keeps bit 7 of
            // the first interrupt mask clear, so that the second controller's interrupts can get
            // through.
            p.out(0xA460, 1).out(0x02, in.byte() & 0x7F).out(0x0A, in.byte());
            write_register(p, kOpnBank1, 0x0B, in.byte());  // the ADPCM's level and pace
            write_register(p, kOpnBank1, 0x0A, in.byte());
            break;
        case Topic::Midi:
            // 0x3F goes over to UART mode. Otherwise a reset and 0xEC, for which the data byte is
            // the choice of tracks.
            p.out(kMidiCommand, in.one_in(3) ? Bytes{0xFF, 0xEC} : Bytes{0x3F}).out(kMidiData, in.byte());
            p.out(kMidiCommand, Bytes{0x8F, 0xB8, 0x0A});  // plays the tracks, unless in UART mode
            break;
        default:
            break;
    }
}

void add_operation(Program& program, Topic topic, Input& input) {
    const std::size_t start = program.size();
    // The rows of kOperations have to stand in the order of Topic's values.
    input.pick(kOperations[static_cast<unsigned>(topic)])(program, input);
    if (input.one_in(24)) {  // to fill a queue or a log
        // Repeats all that the operation added since start, operands included, and spends no input
        // on it.
        program.repeat(start, input.pick({3, 3, 20, 40, 300}));
    }
}

}  // namespace mge::fuzz
