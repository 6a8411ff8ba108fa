// The synthesizer's instruments at one output rate, and "timidity.cfg", which names them.

#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string_view>

#include "base/chunk_list.h"
#include "base/strings.h"
#include "synth/gf1_patch.h"
#include "synth/midi.h"

namespace mge {

// ToneEntry::flags.
constexpr u8 kToneStripLoop = 0x02;
constexpr u8 kToneStripEnvelope = 0x04;
constexpr u8 kToneKeepEnvelope = 0x08;
constexpr u8 kToneStripTail = 0x10;

// A patch may be named by its whole path.
using ToneName = Path;

// One program line.
struct ToneEntry {
    ToneName* name = nullptr;  // null when no line names this program
    std::optional<s32> amp;    // in percent; without it each sample is normalised
    u8 flags = 0;
    std::optional<u8> pan;   // in place of each sample's own
    std::optional<u8> note;  // the only pitch that the instrument sounds
};

// By program number, or for the drums by note.
struct ToneSet {
    std::array<ToneEntry, midi::kValues> entries;
    std::array<Gf1InstrumentPtr, midi::kValues> instruments;
};

struct SearchDirectory {
    const SearchDirectory* next;
    Path path;
};

struct ToneBank {
    u32 rate = 0;
    ToneSet tones;
    ToneSet drums;
    const SearchDirectory* search_path = nullptr;  // the newest first
    ChunkList<SearchDirectory> directories = chunklist_create<SearchDirectory>(64);
    ChunkList<ToneName> names = chunklist_create<ToneName>(128);
};

using ToneBankPtr = std::unique_ptr<ToneBank>;

// Reads the configuration and loads no patch yet. Null without a "timidity.cfg".
ToneBankPtr tonebank_create(u32 rate);
// A program whose patch cannot be loaded stays silent.
void tonebank_load_all(ToneBank& bank);
void tonebank_destroy(ToneBankPtr& bank);

// Along the search path. Empty when there is no such file.
Path tonebank_find_file(const ToneBank& bank, std::string_view name);

}  // namespace mge
