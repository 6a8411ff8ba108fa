// INT 18h: takes the arguments of the keyboard, text and graphics functions from the guest's registers.
// Not provided: the light pen, and the graphics functions that read or write runs of dots.

#include "core/cpu/cpu.h"
#include "core/iobus/iobus.h"
#include "core/memory/memory.h"
#include "firmware/entry_points.h"
#include "firmware/graphics_bios.h"
#include "firmware/keyboard_bios.h"
#include "firmware/ports.h"
#include "firmware/service.h"
#include "firmware/text_bios.h"
#include "firmware/work_area.h"

namespace mge {

namespace {

// Answers a guest's INT 18h call by the function number in AH, which these enumerators spell out.
// bios_int18 compares that number with the first text and the first graphics function to pick one
// of three servers, so the numeric order here decides who handles a call. The chosen server hands
// register values to a firmware routine, or touches the work area or a port itself, and puts
// results back into registers. A number without a case falls through to a default that changes
// nothing.
enum class Function : u8 {
    ReadKey = 0x00,
    SenseKey = 0x01,
    ShiftState = 0x02,
    InitKeyboard = 0x03,
    KeyGroup = 0x04,
    PollKey = 0x05,

    SetCrtMode = 0x0A,
    GetCrtMode = 0x0B,
    TextOn = 0x0C,
    TextOff = 0x0D,
    OneArea = 0x0E,
    SeveralAreas = 0x0F,
    CursorBlink = 0x10,
    CursorOn = 0x11,
    CursorOff = 0x12,
    CursorPosition = 0x13,
    ReadFont = 0x14,
    FillText = 0x16,
    BeepOn = 0x17,
    BeepOff = 0x18,
    DefineCharacter = 0x1A,
    FontAccessMode = 0x1B,

    GraphicsOn = 0x40,
    GraphicsOff = 0x41,
    GraphicsMode = 0x42,
    Palette = 0x43,
    DrawLine = 0x47,
    DrawCircle = 0x48,
    DrawCharacter = 0x49,
    DrawingTiming = 0x4A,
};

// BH says whether AX has received a key.
void report_key(u16 (*fetch)()) {
    // Asked once and kept, since a fetch that takes the key away could change the answer before BH
    // is set. With no key, AX keeps the caller's value.
    const bool waiting = bios_key_waiting();
    if (waiting) {
        cpu.ax() = fetch();
    }
    cpu.bh() = waiting ? 1 : 0;
}

void serve_keyboard(Function function) {
    switch (function) {
        case Function::ReadKey:
            if (bios_key_waiting()) {
                cpu.ax() = bios_read_key();
            } else {
                // AX is not written on this path, so AH still holds 00h, the number of this
                // function.
                bios_wait();
            }
            break;
        case Function::SenseKey:
            report_key(bios_peek_key);
            break;
        case Function::ShiftState:
            cpu.al() = mem_read8(work::kShiftState);
            break;
        case Function::InitKeyboard:
            bios_init_keyboard();
            break;
        case Function::KeyGroup:
            // The mask keeps the index within 16 bytes: AL = 13h reads byte 3. AL itself is left
            // as it was.
            cpu.ah() = mem_read8(work::kKeyBitmap + (cpu.al() & 0x0F));
            break;
        case Function::PollKey:
            report_key(bios_read_key);
            break;
        default:
            break;
    }
}

void serve_text(Function function) {
    // BX is the segment and CX the offset: 2000h and 0010h name linear address 20010h. The
    // functions that take no buffer ignore it.
    const FarPointer buffer{cpu.bx(), cpu.cx()};
    switch (function) {
        case Function::SetCrtMode:
            bios_set_crt_mode(cpu.al());
            break;
        case Function::GetCrtMode:
            cpu.al() = mem_read8(work::kCrtMode);
            break;
        case Function::TextOn:
            bios_text_display_on();
            break;
        case Function::TextOff:
            bios_text_display_off();
            break;
        case Function::OneArea:
            bios_set_text_area(cpu.dx());
            break;
        case Function::SeveralAreas:
            bios_set_text_areas(buffer, cpu.dh(), cpu.dl());
            break;
        case Function::CursorBlink:
            // Bit 0 alone counts, so 03h asks for the same as 01h.
            bios_set_cursor_steady((cpu.al() & 1) != 0);
            break;
        case Function::CursorOn:
            bios_show_cursor(true);
            break;
        case Function::CursorOff:
            bios_show_cursor(false);
            break;
        case Function::CursorPosition:
            bios_move_cursor(cpu.dx());
            break;
        case Function::ReadFont:
            bios_read_font(buffer, cpu.dx());
            break;
        case Function::FillText:
            bios_fill_text_vram(cpu.dl(), cpu.dh());
            break;
        case Function::BeepOn:
            ioport_write8(port::kSystemControl, port::kBeeperOnCommand);
            break;
        case Function::BeepOff:
            ioport_write8(port::kSystemControl, port::kBeeperOffCommand);
            break;
        case Function::DefineCharacter:
            bios_write_user_char(buffer, cpu.dx());
            break;
        case Function::FontAccessMode:
            // Values above 1 are ignored and leave the access mode as it stands.
            if (cpu.al() <= 1) {
                bios_set_dot_access(cpu.al() == 1);
            }
            break;
        default:
            break;
    }
}

void serve_graphics(Function function) {
    switch (function) {
        case Function::GraphicsOn:
            bios_graphics_display_on();
            break;
        case Function::GraphicsOff:
            bios_graphics_display_off();
            break;
        case Function::GraphicsMode:
            bios_set_graphics_mode(cpu.ch());
            break;
        case Function::Palette:
            // The colours come from offsets 4 to 7 of the block. A first byte of 12h gives entry 6
            // colour 1 and entry 7 colour 2.
            bios_set_palette({cpu.ds(), cpu.bx()});
            break;
        case Function::DrawLine:
        // Both numbers share one routine, because the kind byte in the block at DS:BX chooses the
        // figure: 47h with kind 3 still draws a circle.
        case Function::DrawCircle:
            bios_gdc_draw();
            break;
        case Function::DrawCharacter:
            bios_gdc_graphic_char();
            break;
        case Function::DrawingTiming:
            bios_set_drawing_timing(cpu.ch());
            break;
        default:
            break;
    }
}

}  // namespace

void bios_int18() {
    const auto function = static_cast<Function>(cpu.ah());
    // Below 0Ah is keyboard, 0Ah to 3Fh text, and 40h upwards graphics. Unlisted numbers are
    // sorted too: 15h reaches serve_text and ends in its default.
    if (function < Function::SetCrtMode) {
        serve_keyboard(function);
    } else if (function < Function::GraphicsOn) {
        serve_text(function);
    } else {
        serve_graphics(function);
    }
}

}  // namespace mge
