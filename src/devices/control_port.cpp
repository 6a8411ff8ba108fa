// The emulator's control port. A guest writes a command's characters one by one, with no separator, and
// reads the reply likewise up to a NUL.

#include "devices/control_port.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "base/strings.h"
#include "core/cpu/cpu.h"
#include "core/host.h"
#include "core/iobus/iobus.h"
#include "core/settings/settings.h"

namespace mge {

// Turns single bytes written to one port into commands. Each write enters a ring, whose newest
// text is then compared with the command words; a match runs its action, which may replace the
// reply that reads step through. Both directions share ctlport, which goes into the state file, so
// is_loadable checks the positions that index its arrays.
CtlPortState ctlport;

namespace {

constexpr Port kPort = 0x07EF;

constexpr u32 kMegahertz = 1'000'000;

void ctlport_set_reply(std::string_view text) {
    str_copy_bounded(ctlport.reply, text);
    ctlport.reply_pos = 0;
}

void reply_with_number(u32 number, std::string_view unit) {
    // A u32 has at most ten digits, and to_chars writes no terminator, so the zero fill supplies
    // the NUL that ends the text.
    std::array<char, kCtlPortBufferSize> digits{};
    std::to_chars(digits.data(), digits.data() + digits.size(), number);
    ctlport_set_reply(str_view(digits));
    str_append_bounded(ctlport.reply, unit);
}

struct Command {
    std::string_view word;
    void (*action)();
};

constexpr auto kCommands = std::to_array<Command>({
    {"MGE", [] { ctlport_set_reply("MGE"); }},
    {"ver", [] { ctlport_set_reply("C"); }},
    {"poweroff", app_request_exit},
    {"credit", [] { ctlport_set_reply(""); }},
    {"cpu", [] { ctlport_set_reply((cpu.v30_flag & 1) ? "V30" : "80286"); }},
    {"clock", [] { reply_with_number((machine_settings.real_clock + kMegahertz / 2) / kMegahertz, "MHz"); }},
    {"multiple", [] { reply_with_number(machine_settings.multiple, ""); }},
    {"hardwarereset", [] { machine_reset_pending = true; }},
});

void ctlport_write(Port, u8 value) {
    ctlport.input_ring[ctlport.input_pos] = value;
    ctlport.input_pos = (ctlport.input_pos + 1) % kCtlPortBufferSize;

    std::array<char, kCtlPortBufferSize> oldest_first{};
    // After the increment input_pos is at the oldest byte. After three writes to an empty ring,
    // bytes 3-15 are copied first and 0-2 last, so the newest byte ends the text.
    std::ranges::rotate_copy(ctlport.input_ring, ctlport.input_ring.begin() + ctlport.input_pos,
                             oldest_first.begin());
    const std::string_view input(oldest_first.data(), oldest_first.size());
    for (const Command& command : kCommands) {
        if (input.ends_with(command.word)) {
            command.action();
            return;
        }
    }
}

u8 ctlport_read(Port) {
    const char character = ctlport.reply[ctlport.reply_pos];
    // The position stays on the NUL, so further reads give 0 until a new reply is set.
    if (character != '\0') {
        ctlport.reply_pos = (ctlport.reply_pos + 1) % kCtlPortBufferSize;
    }
    return character;
}

}  // namespace

bool is_loadable(const CtlPortState& state) {
    return state.input_pos < kCtlPortBufferSize && state.reply_pos < kCtlPortBufferSize &&
           state.reply.back() == '\0';
}

void ctlport_power_on() {
    ctlport = {};
}

void ctlport_attach_ports() {
    ioport_set_writer(kPort, ctlport_write);
    ioport_set_reader(kPort, ctlport_read);
}

}  // namespace mge
