// The keyboard's 8251. Bytes reach the guest at the cable's 1920 a second, each with an interrupt, and
// none overwrites one that has not been read.
// Not emulated: the mode word's settings, parity and framing errors, and the time that sending takes.

#include "devices/keyboard.h"

#include <array>
#include <span>

#include "core/iobus/iobus.h"
#include "core/scheduler/scheduler.h"
#include "core/settings/settings.h"
#include "devices/key_state.h"
#include "devices/pic.h"

namespace mge {

namespace {

constexpr Port kPortData = 0x41;

constexpr u32 kBytesPerSecond = 1920;

constexpr u8 kStatusReceiveReady = 0x02;
constexpr u8 kStatusOverrun = 0x10;
constexpr u8 kStatusErrors = 0x38;
constexpr u8 kStatusAlwaysSet = 0x85;  // data set ready, transmitter empty and ready

constexpr u8 kCommandTransmitEnable = 0x01;
constexpr u8 kCommandBreak = 0x08;  // wired to the keyboard's reset line
constexpr u8 kCommandErrorReset = 0x10;
constexpr u8 kCommandInternalReset = 0x40;

// The mode word: a baud-rate factor of 0 is the synchronous mode, which one or two sync characters follow.
constexpr u8 kModeBaudFactor = 0x03;
constexpr u8 kModeSingleSync = 0x80;

// What the next byte at the command port is. Power-on leaves the chip as the start-up code sets it, taking
// commands; an internal reset makes the next byte a mode word.
enum class ControlPhase : u8 { Command, Mode, FirstOfTwoSyncCharacters, LastSyncCharacter };

template <u32 kCapacity>
class ByteQueue {
public:
    [[nodiscard]] bool empty() const { return count_ == 0; }
    [[nodiscard]] bool full() const { return count_ == kCapacity; }
    [[nodiscard]] u32 room() const { return kCapacity - count_; }
    void clear() { count_ = 0; }
    void push(u8 byte) { bytes_[(pos_ + count_++) % kCapacity] = byte; }

    u8 pop() {
        const u8 byte = bytes_[pos_];
        pos_ = (pos_ + 1) % kCapacity;
        --count_;
        return byte;
    }

    // Into `to`, oldest first; how many.
    u8 copy_to(std::span<u8, kCapacity> to) const {
        for (u32 i = 0; i < count_; ++i) {
            to[i] = bytes_[(pos_ + i) % kCapacity];
        }
        return static_cast<u8>(count_);
    }

private:
    std::array<u8, kCapacity> bytes_{};
    u32 count_ = 0;
    u32 pos_ = 0;
};

struct KbdState {
    u32 byte_period = 0;  // in processor clocks
    u8 data = 0xFF;
    u8 command = 0;
    u8 status = 0;
    ControlPhase phase = ControlPhase::Command;
    ByteQueue<8> reply_queue;
    ByteQueue<128> key_queue;
};

KbdState kbd;

void start_sending() {
    if (!sched_is_armed(EventId::Keyboard)) {
        sched_arm(EventId::Keyboard, kbd.byte_period, ekey, From::Now);
    }
}

// The keyboard forgets what it had to send, and reports the keys that are down. A byte that was not read
// goes with the rest, and so does its request.
void reset_keyboard() {
    sched_cancel(EventId::Keyboard);
    kbd.status = 0;
    pic_lower(kIrqKeyboard);
    kbd.reply_queue.clear();
    kbd.key_queue.clear();
    keys_forget_command();
    keys_restore_locks();
    keys_resend_held();
}

u8 kbd_read_data(Port) {
    kbd.status &= ~kStatusReceiveReady;
    pic_lower(kIrqKeyboard);
    return kbd.data;
}

u8 kbd_read_status(Port) {
    return kbd.status | kStatusAlwaysSet;
}

void kbd_write_data(Port, u8 value) {
    if (kbd.command & kCommandTransmitEnable) {
        keys_command(value);
    }
}

// The mode word and sync characters set the line's format only, and reach neither the keyboard nor the
// status.
void write_mode(u8 value) {
    if (kbd.phase == ControlPhase::Mode && (value & kModeBaudFactor) == 0) {
        kbd.phase = (value & kModeSingleSync) ? ControlPhase::LastSyncCharacter
                                              : ControlPhase::FirstOfTwoSyncCharacters;
    } else {
        kbd.phase = kbd.phase == ControlPhase::FirstOfTwoSyncCharacters ? ControlPhase::LastSyncCharacter
                                                                        : ControlPhase::Command;
    }
}

void kbd_write_command(Port, u8 value) {
    if (kbd.phase != ControlPhase::Command) {
        write_mode(value);
        return;
    }
    if (value & kCommandInternalReset) {
        // The command register clears, which ends a break as a command without it would.
        if (kbd.command & kCommandBreak) {
            reset_keyboard();
        }
        kbd.command = 0;
        kbd.phase = ControlPhase::Mode;
        return;
    }
    if ((kbd.command & kCommandBreak) && !(value & kCommandBreak)) {
        reset_keyboard();
    }
    if (value & kCommandErrorReset) {
        kbd.status &= ~kStatusErrors;
    }
    kbd.command = value;
}

}  // namespace

void kbd_push_key(u8 code) {
    if (kbd.key_queue.full()) {
        kbd.status |= kStatusOverrun;
        return;
    }
    kbd.key_queue.push(code);
    start_sending();
}

u32 kbd_key_room() {
    return kbd.key_queue.room();
}

void kbd_push_reply(u8 byte) {
    // These begin a new answer, which supersedes what is left of the last.
    if (byte == kKeyboardAck || byte == kKeyboardNack) {
        kbd.reply_queue.clear();
    }
    if (!kbd.reply_queue.full()) {
        kbd.reply_queue.push(byte);
        start_sending();
    }
}

void ekey(EventItem& item) {
    if (!item.fired() || (kbd.reply_queue.empty() && kbd.key_queue.empty())) {
        return;
    }
    if (!(kbd.status & kStatusReceiveReady)) {
        kbd.status |= kStatusReceiveReady;
        kbd.data = kbd.reply_queue.empty() ? kbd.key_queue.pop() : kbd.reply_queue.pop();
    }
    pic_raise(kIrqKeyboard);
    sched_arm(EventId::Keyboard, kbd.byte_period, ekey, From::LastDeadline);
}

void kbd_power_on() {
    kbd = {};
    keys_forget_command();
}

// A program that turned the transmitter on, to send the keyboard its commands from time to time, must not
// find it off after a load; nor one that polls the data port for the last key code find another there.
bool kbd_differs_from_reset() {
    return kbd.data != KbdState{}.data || (kbd.status & (kStatusReceiveReady | kStatusErrors)) != 0 ||
           !kbd.reply_queue.empty() || !kbd.key_queue.empty() ||
           (kbd.command & (kCommandTransmitEnable | kCommandBreak)) != 0 ||
           kbd.phase != ControlPhase::Command;
}

KbdRecord kbd_record() {
    KbdRecord record{};
    record.data = kbd.data;
    record.command = kbd.command;
    record.status = kbd.status;
    record.phase = static_cast<u8>(kbd.phase);
    record.reply_count = kbd.reply_queue.copy_to(record.replies);
    record.key_count = kbd.key_queue.copy_to(record.keys);
    return record;
}

bool kbd_restore(const KbdRecord& record) {
    if (record.phase > static_cast<u8>(ControlPhase::LastSyncCharacter) ||
        record.reply_count > record.replies.size() || record.key_count > record.keys.size()) {
        return false;
    }
    kbd.data = record.data;
    kbd.command = record.command;
    kbd.status = record.status;
    kbd.phase = static_cast<ControlPhase>(record.phase);
    kbd.reply_queue.clear();
    for (u8 i = 0; i < record.reply_count; ++i) {
        kbd.reply_queue.push(record.replies[i]);
    }
    kbd.key_queue.clear();
    for (u8 i = 0; i < record.key_count; ++i) {
        kbd.key_queue.push(record.keys[i]);
    }
    return true;
}

void kbd_attach_ports() {
    keys_restore_locks();
    kbd.byte_period = machine_settings.real_clock / kBytesPerSecond;
    ioport_attach_writers_10bit(kPortData, kPortRowMask, std::array{kbd_write_data, kbd_write_command});
    ioport_attach_readers_10bit(kPortData, kPortRowMask, std::array{kbd_read_data, kbd_read_status});
}

}  // namespace mge
