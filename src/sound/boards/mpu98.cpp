// The MPU-98II: an MPU-401 compatible MIDI interface with a data port and a command and status port.
//
// In UART mode every data byte goes straight to the back end. In intelligent mode the board keeps the time
// itself: at each tick it counts down the conductor and eight tracks, runs the conductor's command or plays
// the track's message that is due, and asks the guest for the next one. The scan waits for each answer, and
// the ticks that pass meanwhile are made up for afterwards.
// Not emulated: recording, the metronome, and synchronisation to tape or to another MIDI clock.

#include "sound/boards/mpu98.h"

#include <algorithm>
#include <span>
#include <utility>

#include "base/numeric.h"
#include "core/host.h"
#include "core/iobus/iobus.h"
#include "core/settings/settings.h"
#include "devices/pic.h"
#include "synth/midi.h"

namespace mge {

MpuState mpu;
CommHandle mpu_device;

namespace {

constexpr Port kPortBase = 0xC0D0;
constexpr Port kPortJumperBits = 0x3C00;
constexpr Port kPortCommand = 2;  // from the base
constexpr std::array<u8, 4> kIrqs{3, 5, 6, 12};

// The board's jumpers: bits 4-7 give bits 10-13 of its ports, bits 0-1 its interrupt.
constexpr u8 kJumperPort = 0xF0;
constexpr unsigned kJumperToPortShift = 6;
static_assert(kJumperPort << kJumperToPortShift == kPortJumperBits);
constexpr u8 kJumperIrq = 0x03;

constexpr u8 kStatusBusy = 0x40;
constexpr u8 kStatusNoData = 0x80;

constexpr u8 kSwitchAPlaying = 0x01;
constexpr u8 kSwitchAThru = 0x10;        // stored only
constexpr u8 kSwitchAMeasureEnd = 0x40;  // stored only
constexpr u8 kSwitchAConductor = 0x80;
constexpr u8 kSwitchBRealTimeAffection = 0x01;  // stored only
constexpr u8 kSwitchBNoTimebase = 0x02;
constexpr u8 kSwitchBClockToHost = 0x04;

// MpuMessage::flags.
constexpr u8 kExpectTiming = 0x01;
constexpr u8 kExpectCommand = 0x02;
constexpr u8 kAnswerDue = 0x04;  // only as a command's result
constexpr u8 kExpectParameter = 0x08;
constexpr u8 kInShortMessage = 0x10;
constexpr u8 kInSystemMessage = 0x20;
constexpr u8 kHeldForItsTick = 0x40;  // the conductor's: its command waits for the countdown to run out
constexpr u8 kAtFirstByte = 0x80;

// MpuState::track_data_state.
constexpr u8 kTrackTiming = 0x01;
constexpr u8 kTrackFirstByte = 0x02;
constexpr u8 kTrackCollecting = 0x04;

constexpr u8 kScanIdle = 0;
constexpr u8 kScanConductor = 1;
constexpr u8 kScanFirstTrack = 2;
constexpr u8 kScanEnd = 10;

// What the board tells the guest.
constexpr u8 kTrackRequest = 0xF0;
constexpr u8 kConductorRequest = 0xF9;
constexpr u8 kDataEnd = 0xFC;
constexpr u8 kHostClock = 0xFD;
constexpr u8 kAcknowledge = 0xFE;

// A timing byte from here on is no count: it waits this many ticks, and no message follows.
constexpr u8 kTimingOverflow = 0xF0;

enum Command : u8 {
    kPlayControlEnd = 0x30,  // 00h-2Fh stop and start play
    kUartMode = 0x3F,
    kClockSource = 0x80,     // to 82h
    kMetronomeMode = 0x83,   // to 85h
    kSwitchesAFirst = 0x86,  // to 8Fh
    kSwitchesBFirst = 0x90,  // to 9Fh
    kHostClockOff = 0x94,
    kHostClockOn = 0x95,
    kAskTrackCountdown = 0xA0,  // to A7h
    kAskRecordCounter = 0xAB,
    kAskVersion = 0xAC,
    kAskRevision = 0xAD,
    kAskTempo = 0xAF,
    kResetRelativeTempo = 0xB1,
    kClearCountdowns = 0xB8,
    kSetTimebase = 0xC0,       // with the timebase in the low bits
    kSendShortMessage = 0xD0,  // to D7h
    kSendSystemMessage = 0xDF,
    kSetTempo = 0xE0,
    kSetRelativeTempo = 0xE1,
    kSetGraduation = 0xE2,
    kSetMetronomeClocks = 0xE4,
    kSetMetronomeBeats = 0xE6,
    kSetHostClockRate = 0xE7,
    kSetActiveTracks = 0xEC,
    kSetPlayCounterMask = 0xED,
    kSetLowChannels = 0xEE,
    kSetHighChannels = 0xEF,
    kReset = 0xFF,
};

constexpr u8 kUnityTempo = 64;
constexpr u8 kLowestTimebase = 2;
constexpr u8 kHighestTimebase = 8;

constexpr u32 kMidiBytesPerSecond = 3125;
constexpr u32 kCommandsPerSecond = 10000;

// ---- The two ways out ----

// A tick can come before any port access, in a resumed machine.
void send(std::span<const u8> bytes) {
    mpu_open_device();
    for (const u8 byte : bytes) {
        mpu_device->write(byte);
    }
}

void enqueue(u8 byte) {
    if (mpu.queue_count < mpu.queue.size()) {
        mpu.queue[(mpu.queue_position + mpu.queue_count++) % mpu.queue.size()] = byte;
    }
}

void notify(u8 byte) {
    enqueue(byte);
    pic_raise(mpu.irq);
}

void request(u8 message) {
    mpu.pending_message = message;
    pic_raise(mpu.irq);
}

void end_data() {
    send(std::array{kDataEnd});
    notify(kDataEnd);
}

void stay_busy(u32 clocks) {
    if (!sched_is_armed(EventId::MidiWait)) {
        mpu.status |= kStatusBusy;
        sched_arm(EventId::MidiWait, static_cast<s32>(clocks), mpu_on_ready, From::Now);
    }
}

// ---- The clock ----

void mpu_update_tempo() {
    u32 half_beats = std::max(mpu.tempo * mpu.relative_tempo / 32, 10);  // in a minute
    mpu.reported_tempo = std::min(half_beats / 2, 250U);
    if (!(mpu.switches_b & kSwitchBNoTimebase)) {
        half_beats *= mpu.timebase;
    }
    // Each unit of the timebase is 12 ticks a half beat: the clocks of a minute over 12 make the 5.
    mpu.tick_clocks = machine_settings.real_clock * 5 / half_beats;
}

// The rate is in quarters of a tick, which are spread over four intervals.
void mpu_set_clock_to_host(u8 rate) {
    constexpr std::array<std::array<u8, 4>, 4> kSpread{
        {{0, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 1, 0}, {1, 1, 1, 0}}};
    const u8 ticks = rate >= 4 ? rate / 4 : 64;
    std::ranges::transform(kSpread[rate % 4], mpu.host_clock_intervals.begin(),
                           [ticks](u8 extra) { return ticks + extra; });
    mpu.host_clock_countdown = 0;
}

void count_host_clock() {
    if (mpu.host_clock_countdown == 0) {
        mpu.host_clock_countdown = mpu.host_clock_intervals[mpu.host_clock_cycle++ % 4];
    }
    if (--mpu.host_clock_countdown == 0) {
        notify(kHostClock);
    }
}

void start_clock() {
    if (!sched_is_armed(EventId::MidiTick)) {
        sched_arm(EventId::MidiTick, static_cast<s32>(mpu.tick_clocks), mpu_on_clock, From::Now);
    }
}

void stop_clock_if_unused() {
    if (!(mpu.switches_a & kSwitchAPlaying) && !(mpu.switches_b & kSwitchBClockToHost)) {
        sched_cancel(EventId::MidiTick);
    }
}

// ---- The scan of the conductor and the tracks ----

// Clears a flag and tells whether it was set.
bool take(u8& flags, u8 flag) {
    return (std::exchange(flags, flags & ~flag) & flag) != 0;
}

bool is_active(unsigned track) {
    return (mpu.active_tracks >> track & 1) != 0;
}

void mpu_count_down() {
    if ((mpu.switches_a & kSwitchAConductor) && mpu.conductor.countdown != 0) {
        --mpu.conductor.countdown;
    }
    for (unsigned i = 0; i < mpu.tracks.size(); ++i) {
        if (is_active(i) && mpu.tracks[i].countdown != 0) {
            --mpu.tracks[i].countdown;
        }
    }
}

bool every_active_track_ended() {
    for (unsigned number = 0; number < mpu.tracks.size(); ++number) {
        if (is_active(number) && mpu.tracks[number].ended == 0) {
            return false;
        }
    }
    return true;
}

// A track that reaches its data end drops out, and the others play on. The guest hears of it when the last
// active one has ended.
bool serve_track(unsigned number) {
    MpuTrack& track = mpu.tracks[number];
    if (track.length != 0 && track.expected == 0) {
        const auto message = std::span(track.message).first(std::exchange(track.length, 0));
        if (message[0] == kDataEnd) {
            track.ended = 1;
            if (every_active_track_ended()) {
                end_data();
            }
            return false;
        }
        send(message);
    }
    mpu.track_data_state = kTrackTiming;
    request(kTrackRequest + number);
    return true;
}

// The conductor that has played its data end is asked for nothing more until play starts again.
bool conductor_ended() {
    return mpu.conductor.command == kDataEnd && !(mpu.conductor.flags & kHeldForItsTick);
}

void run_conductor_command();

// Like a track's message, the conductor's command takes effect when its timing has run out, and the
// conductor is then asked for the next.
bool serve_conductor() {
    MpuMessage& conductor = mpu.conductor;
    if (!(mpu.switches_a & kSwitchAConductor) || conductor.countdown != 0 || conductor_ended()) {
        return false;
    }
    if (take(conductor.flags, kHeldForItsTick)) {
        run_conductor_command();
        // It may have stopped play, or reset the board.
        if (mpu.scan_position != kScanConductor) {
            return true;
        }
        if (conductor_ended() || !(mpu.switches_a & kSwitchAConductor)) {
            return false;
        }
    }
    conductor.flags |= kExpectTiming | kExpectCommand;
    request(kConductorRequest);
    return true;
}

// True when the one at the scan position was due, and the scan has to wait for the guest.
bool serve_if_due() {
    if (mpu.scan_position == kScanConductor) {
        return serve_conductor();
    }
    const unsigned number = mpu.scan_position - kScanFirstTrack;
    const MpuTrack& track = mpu.tracks[number];
    if (!is_active(number) || track.ended || track.countdown != 0) {
        return false;
    }
    return serve_track(number);
}

void begin_tick() {
    mpu_count_down();
    mpu.scan_position = kScanConductor;
}

void mpu_scan_tracks() {
    while (mpu.scan_position != kScanIdle && !serve_if_due()) {
        if (++mpu.scan_position < kScanEnd) {
            continue;
        }
        mpu.scan_position = kScanIdle;
        // None is pending when play was started anew in the middle of the scan.
        if (mpu.pending_ticks != 0 && --mpu.pending_ticks != 0) {
            begin_tick();
        }
    }
}

// ---- Commands ----

void forget_tracks() {
    mpu.scan_position = kScanIdle;
    mpu.pending_message = 0;
    mpu.track_data_state = 0;
    mpu.tracks = {};
    mpu.conductor = {};
}

void mpu_clear_state() {
    forget_tracks();
    mpu.pending_ticks = 0;
    mpu.command = {};
    mpu.clock_source = 0;
    mpu.metronome_mode = 1;
    mpu.switches_a = kSwitchAThru | kSwitchAMeasureEnd;
    mpu.switches_b = kSwitchBRealTimeAffection;
    mpu.timebase = 5;
    mpu.tempo = 100;
    mpu.relative_tempo = kUnityTempo;
    mpu_update_tempo();
    mpu.metronome_clocks = 12;
    mpu.metronome_beats = 8;
    mpu_set_clock_to_host(240);
    mpu.active_tracks = 0;
    mpu.play_counter_mask = 0;
    mpu.channel_mask = 0xFFFF;
}

void stop_play() {
    mpu.switches_a &= ~kSwitchAPlaying;
    forget_tracks();
    stop_clock_if_unused();
}

// Bits 2-3 stop or start play. Bits 0-1 name a MIDI real-time message; without one the command is void.
void control_play(u8 command) {
    constexpr u8 kStop = 1;
    constexpr u8 kStart = 2;
    const u8 action = (command & 3) != 0 ? command >> 2 & 3 : 0;
    if (action == kStop) {
        stop_play();
    } else if (action == kStart) {
        mpu.switches_a |= kSwitchAPlaying;
        mpu.pending_ticks = 0;
        // What has reached its data end is asked anew: a driver starts its song again so.
        for (MpuTrack& track : mpu.tracks) {
            track.ended = 0;
        }
        if (conductor_ended()) {
            mpu.conductor.command = 0;
        }
        start_clock();
    }
}

// Commands come in pairs, off and on, for one switch after another.
void set_switch(u8& switches, u8 command) {
    const u8 bit = 1 << (command >> 1 & 7);
    switches = (command & 1) ? switches | bit : switches & ~bit;
}

void mpu_set_parameter(u8 command, u8 value) {
    switch (command) {
        case kSetTempo:
            mpu.tempo = value;
            mpu.relative_tempo = kUnityTempo;
            mpu_update_tempo();
            break;
        case kSetRelativeTempo:
            mpu.relative_tempo = value;
            mpu_update_tempo();
            break;
        case kSetMetronomeClocks:
            mpu.metronome_clocks = value;
            break;
        case kSetMetronomeBeats:
            mpu.metronome_beats = value;
            break;
        case kSetHostClockRate:
            mpu_set_clock_to_host(value);
            break;
        case kSetActiveTracks:
            mpu.active_tracks = value;
            break;
        case kSetPlayCounterMask:
            mpu.play_counter_mask = value;
            break;
        case kSetLowChannels:
            mpu.channel_mask = make_word(value, high_byte(mpu.channel_mask));
            break;
        case kSetHighChannels:
            mpu.channel_mask = make_word(low_byte(mpu.channel_mask), value);
            break;
        default:
            break;
    }
}

// The commands that are complete in themselves.
void run_plain_command(u8 command) {
    if (command < kPlayControlEnd) {
        control_play(command);
    } else if (command == kUartMode) {
        // The board's own sequencer and its clock stand still while it passes bytes straight through.
        stop_play();
        sched_cancel(EventId::MidiTick);
        mpu.uart_mode = 1;
        mpu_reset_device();
    } else if (is_between(command, kClockSource, kClockSource + 2)) {
        mpu.clock_source = command - kClockSource;
    } else if (is_between(command, kMetronomeMode, kMetronomeMode + 2)) {
        mpu.metronome_mode = command - kMetronomeMode;
    } else if (is_between(command, kSwitchesAFirst, kSwitchesBFirst - 1)) {
        set_switch(mpu.switches_a, command);
    } else if (is_between(command, kSwitchesBFirst, kSwitchesBFirst + 0x0F)) {
        set_switch(mpu.switches_b, command);
        mpu_update_tempo();  // the switch that leaves the timebase out of the ticks' rate
        if (command == kHostClockOff) {
            stop_clock_if_unused();
        } else if (command == kHostClockOn) {
            start_clock();
        }
    } else if (command == kResetRelativeTempo) {
        mpu_set_parameter(kSetRelativeTempo, kUnityTempo);
    } else if (command == kClearCountdowns) {
        for (MpuTrack& track : mpu.tracks) {
            track.countdown = 0;
        }
    } else if (is_between(command, kSetTimebase + kLowestTimebase, kSetTimebase + kHighestTimebase)) {
        mpu.timebase = command - kSetTimebase;
        mpu_update_tempo();
    } else if (command == kReset) {
        mpu_reset_device();
        sched_cancel(EventId::MidiTick);
        mpu_clear_state();
    }
}

// What is to follow the command, as MpuMessage::flags; 0 for one that is complete in itself.
u8 command_needs(u8 command) {
    if (is_between(command, kAskTrackCountdown, kAskTrackCountdown + 7) ||
        is_between(command, kAskRecordCounter, kAskRevision) || command == kAskTempo) {
        return kAnswerDue;
    }
    if (is_between(command, kSendShortMessage, kSendShortMessage + 7)) {
        return kInShortMessage | kAtFirstByte;
    }
    if (command == kSendSystemMessage) {
        return kInSystemMessage | kAtFirstByte;
    }
    if (is_between(command, kSetTempo, kSetGraduation) || command == kSetMetronomeClocks ||
        is_between(command, kSetMetronomeBeats, kSetHostClockRate) ||
        is_between(command, kSetActiveTracks, kSetHighChannels)) {
        return kExpectParameter;
    }
    return 0;
}

// Returns what is to follow, as MpuMessage::flags.
u8 run_command(u8 command) {
    const u8 needs = command_needs(command);
    if (needs == 0) {
        run_plain_command(command);
    }
    return needs;
}

u8 answer_to(u8 command) {
    switch (command) {
        case kAskRecordCounter:
        case kAskRevision:
            return 0;
        case kAskVersion:
            return 1;
        case kAskTempo:
            return mpu.reported_tempo;
        default:
            return mpu.tracks[command - kAskTrackCountdown].countdown;
    }
}

void finish_command(MpuMessage& record, u8 command, u8 result) {
    if (result & kAnswerDue) {
        enqueue(answer_to(command));
    }
    record.flags = result & ~kAnswerDue;
}

// ---- Data bytes in intelligent mode ----

void append(MpuMessage& record, u8 byte) {
    if (record.collected < record.buffer.size()) {
        record.buffer[record.collected++] = byte;
    }
}

void collect_short_message(MpuMessage& record, u8 byte) {
    if (take(record.flags, kAtFirstByte)) {
        record.collected = 0;
        if (midi::is_data(byte)) {
            append(record, record.running_status);
        } else if (midi::is_channel_status(byte)) {
            record.running_status = byte;
        }
        record.expected = midi::message_length(midi::is_data(byte) ? record.running_status : byte);
    }
    append(record, byte);
    // Data bytes before any status make a message of no length.
    if (record.collected >= record.expected) {
        record.flags &= ~kInShortMessage;
        send(std::span(record.buffer).first(record.expected));
    }
}

// Only exclusive messages are passed on.
void collect_system_message(MpuMessage& record, u8 byte) {
    if (take(record.flags, kAtFirstByte)) {
        record.collected = 0;
        record.expected = record.buffer.size();
    }
    append(record, byte);
    const u8 status = record.buffer[0];
    if (status == midi::kExclusive) {
        if (byte == midi::kEndOfExclusive) {
            record.flags &= ~kInSystemMessage;
            send(std::span(record.buffer).first(record.collected));
            // The end of a message that was too long did not fit, and the back end waits for it.
            if (record.buffer[record.collected - 1] != byte) {
                send(std::array{byte});
            }
        }
    } else if (!is_between(status, midi::kSongPosition, midi::kSongSelect) || record.collected >= 3) {
        record.flags &= ~kInSystemMessage;
    }
}

// False when no message is being collected.
bool mpu_collect_message(MpuMessage& record, u8 byte) {
    if (record.flags & kInShortMessage) {
        collect_short_message(record, byte);
    } else if (record.flags & kInSystemMessage) {
        collect_system_message(record, byte);
    } else {
        return false;
    }
    return true;
}

void mpu_command_data(u8 byte) {
    if (take(mpu.command.flags, kExpectParameter)) {
        mpu_set_parameter(mpu.command.command, byte);
    } else if (!mpu_collect_message(mpu.command, byte)) {
        mpu.command.flags = 0;
    }
}

// A command from the conductor waits for its tick, with its parameter in the buffer; a message goes out as
// it comes.
void conductor_command(u8 command) {
    MpuMessage& conductor = mpu.conductor;
    conductor.command = command;
    const u8 needs = command < midi::kExclusive ? command_needs(command) : 0;
    if (needs & (kInShortMessage | kInSystemMessage)) {
        conductor.flags = needs;
    } else if (needs & kExpectParameter) {
        conductor.flags = kExpectParameter;
        return;
    } else if (command < midi::kExclusive || command == kDataEnd) {
        conductor.flags = kHeldForItsTick;
    }
    mpu_scan_tracks();
}

// Its data end says nothing to the guest: the end of play is the tracks' to tell.
void run_conductor_command() {
    const u8 command = mpu.conductor.command;
    if (command >= midi::kExclusive) {
        return;
    }
    const u8 needs = command_needs(command);
    if (needs & kExpectParameter) {
        mpu_set_parameter(command, mpu.conductor.buffer[0]);
    } else if (needs & kAnswerDue) {
        enqueue(answer_to(command));
    } else {
        run_plain_command(command);
    }
}

void mpu_conductor_data(u8 byte) {
    MpuMessage& conductor = mpu.conductor;
    if (mpu_collect_message(conductor, byte)) {
        return;
    }
    if (take(conductor.flags, kExpectTiming)) {
        conductor.countdown = std::min(byte, kTimingOverflow);
        if (byte >= kTimingOverflow) {
            conductor.flags &= ~kExpectCommand;
            mpu_scan_tracks();
        }
    } else if (take(conductor.flags, kExpectCommand)) {
        conductor_command(byte);
    } else if (take(conductor.flags, kExpectParameter)) {
        conductor.buffer[0] = byte;
        conductor.flags |= kHeldForItsTick;
        mpu_scan_tracks();
    } else {
        conductor.flags &= kHeldForItsTick;
    }
}

void begin_track_message(MpuTrack& track, u8 byte) {
    if (midi::is_data(byte)) {
        track.message[0] = track.running_status;
        track.length = 1;
        track.expected = midi::message_length(track.running_status) == 2 ? 1 : 2;
        return;
    }
    if (midi::is_channel_status(byte)) {
        track.running_status = byte;
    }
    track.expected = midi::message_length(byte);
}

// The answer to a track request: a timing byte and a message.
void answer_track(MpuTrack& track, u8 byte) {
    u8& state = mpu.track_data_state;
    if (take(state, kTrackTiming)) {
        track.length = 0;
        track.countdown = std::min(byte, kTimingOverflow);
        if (byte < kTimingOverflow) {
            state |= kTrackFirstByte;
        } else {
            track.expected = 0;
            mpu_scan_tracks();
        }
        return;
    }
    if (take(state, kTrackFirstByte)) {
        begin_track_message(track, byte);
        state |= kTrackCollecting;
    }
    if (track.expected != 0) {
        --track.expected;
        if (track.length < track.message.size()) {
            track.message[track.length++] = byte;
        }
    }
    if (track.expected == 0) {
        state = 0;
        mpu_scan_tracks();
    }
}

void mpu_track_data(u8 byte) {
    if (mpu.command.flags != 0) {
        mpu_command_data(byte);
    } else if (mpu.track_data_state != 0 && mpu.scan_position >= kScanFirstTrack) {
        answer_track(mpu.tracks[mpu.scan_position - kScanFirstTrack], byte);
    } else if (mpu.conductor.flags != 0) {
        mpu_conductor_data(byte);
    }
}

// ---- Ports ----

// Without a back end there is no board in the slot.
bool is_present() {
    mpu_open_device();
    return mpu_device->kind() != CommKind::Null;
}

void mpu_write_data(Port, u8 value) {
    if (!is_present()) {
        return;
    }
    if (!mpu.uart_mode) {
        mpu_track_data(value);
        stay_busy(mpu.byte_clocks);
    } else if (const u32 sent = mpu_device->write(value); sent != 0) {
        stay_busy(sent * mpu.byte_clocks);
    }
}

void mpu_write_command(Port, u8 value) {
    if (!is_present()) {
        return;
    }
    if (!mpu.uart_mode) {
        mpu.command.command = value;
        const u8 result = run_command(value);
        notify(kAcknowledge);
        finish_command(mpu.command, value, result);
    } else if (value == kReset) {
        mpu.uart_mode = 0;
        enqueue(kAcknowledge);
    }
    stay_busy(machine_settings.real_clock / kCommandsPerSecond);
}

bool has_data() {
    return mpu.queue_count != 0 || mpu.pending_message != 0;
}

u8 mpu_read_data(Port) {
    if (!is_present()) {
        return kOpenBus;
    }
    if (mpu.queue_count != 0) {
        --mpu.queue_count;
        mpu.data_latch = mpu.queue[mpu.queue_position];
        mpu.queue_position = (mpu.queue_position + 1) % mpu.queue.size();
    } else if (mpu.pending_message != 0) {
        mpu.data_latch = std::exchange(mpu.pending_message, 0);
    }
    if (has_data()) {
        pic_raise(mpu.irq);
    } else {
        pic_lower(mpu.irq);
    }
    return mpu.data_latch;
}

u8 mpu_read_status(Port) {
    if (!is_present()) {
        return kOpenBus;
    }
    return has_data() ? mpu.status : mpu.status | kStatusNoData;
}

}  // namespace

bool is_loadable(const MpuState& state) {
    const auto message_fits = [](const MpuMessage& record) {
        return std::max(record.collected, record.expected) <= record.buffer.size();
    };
    const auto track_fits = [](const MpuTrack& track) { return track.length <= track.message.size(); };
    return (state.port_base & ~kPortJumperBits) == kPortBase && std::ranges::count(kIrqs, state.irq) != 0 &&
           state.scan_position < kScanEnd && is_between(state.timebase, kLowestTimebase, kHighestTimebase) &&
           state.queue_count <= state.queue.size() && state.queue_position < state.queue.size() &&
           message_fits(state.command) && message_fits(state.conductor) &&
           std::ranges::all_of(state.tracks, track_fits);
}

void mpu_open_device() {
    if (!mpu_device) {
        mpu_device = cdev_create(CommPortId::Midi);
    }
}

void mpu_reset_device() {
    if (mpu_device) {
        mpu_device->message(CommMessage::Reset, nullptr);
    }
}

void mpu_on_ready(EventItem& /*item*/) {
    mpu.status &= ~kStatusBusy;
}

void mpu_on_clock(EventItem& /*item*/) {
    sched_arm(EventId::MidiTick, static_cast<s32>(mpu.tick_clocks), mpu_on_clock, From::LastDeadline);
    if (mpu.switches_b & kSwitchBClockToHost) {
        count_host_clock();
    }
    if ((mpu.switches_a & kSwitchAPlaying) && mpu.pending_ticks++ == 0) {
        begin_tick();
        mpu_scan_tracks();
    }
}

void mpu_poll_input() {
    while (mpu_device && mpu.queue_count < mpu.queue.size()) {
        const std::optional<u8> byte = mpu_device->read();
        if (!byte) {
            break;
        }
        if (mpu.queue_count == 0) {
            pic_raise(mpu.irq);
        }
        enqueue(*byte);
    }
}

void mpu_init() {
    cdev_release(mpu_device);
}

void mpu_close() {
    cdev_release(mpu_device);
}

void mpu_reset() {
    mpu_close();
    mpu = {};
    mpu.port_base = kPortBase | (machine_config.mpu_jumpers & kJumperPort) << kJumperToPortShift;
    mpu.irq = kIrqs[machine_config.mpu_jumpers & kJumperIrq];
    mpu.data_latch = kAcknowledge;
    mpu_clear_state();
}

void mpu_bind() {
    mpu.byte_clocks = machine_settings.real_clock / kMidiBytesPerSecond;
    mpu_update_tempo();
    ioport_set_writer(mpu.port_base, mpu_write_data);
    ioport_set_reader(mpu.port_base, mpu_read_data);
    ioport_set_writer(mpu.port_base | kPortCommand, mpu_write_command);
    ioport_set_reader(mpu.port_base | kPortCommand, mpu_read_status);
}

}  // namespace mge
