// The words of the MIDI protocol.

#pragma once

#include <array>

#include "base/types.h"

namespace mge::midi {

constexpr unsigned kChannels = 16;
constexpr u8 kDrumChannel = 9;     // channel 10, as musicians count
constexpr unsigned kValues = 128;  // of a data byte: so many notes, programs and controllers
constexpr u8 kDataMask = 0x7F;

// Status bytes. Those below kExclusive carry a channel in their low four bits.
constexpr u8 kNoteOff = 0x80;
constexpr u8 kNoteOn = 0x90;
constexpr u8 kKeyPressure = 0xA0;
constexpr u8 kControlChange = 0xB0;
constexpr u8 kProgramChange = 0xC0;
constexpr u8 kChannelPressure = 0xD0;
constexpr u8 kPitchBend = 0xE0;
constexpr u8 kExclusive = 0xF0;
constexpr u8 kTimeCode = 0xF1;
constexpr u8 kSongPosition = 0xF2;
constexpr u8 kSongSelect = 0xF3;
constexpr u8 kEndOfExclusive = 0xF7;

// The byte after kExclusive, where it names no manufacturer.
constexpr u8 kUniversalNonRealTime = 0x7E;
constexpr u8 kUniversalRealTime = 0x7F;

// The heads of the exclusive messages that the synthesizer acts on, as they follow kExclusive.
// General MIDI system on or off, to every device; the byte behind it says which.
constexpr std::array<u8, 3> kGmSystem{kUniversalNonRealTime, 0x7F, 0x09};
constexpr u8 kGmSystemOn = 0x01;
// A GS data set, to device 10h: an address of three bytes, its values, and a checksum that makes the low
// seven bits of their sum 0.
constexpr std::array<u8, 4> kGsDataSet{0x41, 0x10, 0x42, 0x12};

// GS parameter addresses. Those of a part carry its number in the low four bits of the middle byte.
constexpr u32 kGsSystemMode = 0x00007F;
constexpr u32 kGsReset = 0x40007F;
constexpr u32 kGsMasterVolume = 0x400004;
constexpr u32 kGsPartBits = 0x000F00;
constexpr u32 kGsPartProgram = 0x401001;
constexpr u32 kGsPartRhythm = 0x401015;

enum Controller : u8 {
    kBankSelect = 0,
    kModulation = 1,
    kDataEntry = 6,
    kVolume = 7,
    kPan = 10,
    kExpression = 11,
    kBankSelectLow = 32,
    kSustain = 64,
    kPortamento = 65,
    kSostenuto = 66,
    kSoftPedal = 67,
    kNrpnLow = 98,
    kNrpnHigh = 99,
    kRpnLow = 100,
    kRpnHigh = 101,
    kAllSoundOff = 120,
    kResetControllers = 121,
    kAllNotesOff = 123,
    kMonoMode = 126,
    kPolyMode = 127,
};

constexpr u8 kPanCentre = 64;
constexpr u16 kBendCentre = 0x2000;

constexpr bool is_data(u8 byte) {
    return byte <= kDataMask;
}

constexpr bool is_channel_status(u8 byte) {
    return !is_data(byte) && byte < kExclusive;
}

constexpr u8 kind_of(u8 status) {
    return status & 0xF0;
}

constexpr u8 channel_of(u8 status) {
    return status & 0x0F;
}

// Of a channel message, with its status byte. A data byte gives 0, and a system status 1.
constexpr u8 message_length(u8 status) {
    constexpr std::array<u8, 16> kLengths{0, 0, 0, 0, 0, 0, 0, 0, 3, 3, 3, 3, 2, 2, 3, 1};
    return kLengths[status >> 4];
}

// A channel message in one word, its first byte lowest.
constexpr u32 short_message(u8 status, u8 first, u8 second = 0) {
    return status | first << 8 | second << 16;
}

}  // namespace mge::midi
