// The tone bank and its configuration file, whose lines are:
//
//     dir FOLDER...           look for files there first; "${basedir}" stands for the program's folder
//     source FILE...          read these files too
//     bank N, drumset N       what the following program lines belong to; only number 0 of each is kept
//     N PATCH OPTION...       amp=0..400, note=0..127, pan=left|center|right|-100..100,
//                             keep=env|loop, strip=env|loop|tail
//
// Everything else is skipped, and so is what follows a '#'.

#include "synth/tone_bank.h"

#include <algorithm>
#include <span>
#include <vector>

#include "base/host_file.h"
#include "base/numeric.h"
#include "base/text_file.h"

namespace mge {

namespace {

// Turns the configuration into two tables of program entries, one for tones and one for drums, and
// loads patches from them in a separate step. Each line is cut into tokens and dispatched by its
// first word, and a "source" line starts the same reading again for another file. One reader is
// shared by all nested files, so the limits on depth and number hold for the whole run. Folders
// from "dir" lines join the search path at once and so affect the files looked up after them. The
// bank must exist before its instruments are loaded.
constexpr std::size_t kFileBufferSize = 4096;
constexpr std::size_t kLineSize = 1024;
constexpr std::size_t kMostTokens = 16;
constexpr std::size_t kDeepestNesting = 16;
// Files that each source the next one several times would otherwise be read for ever.
constexpr unsigned kMostFiles = 1024;

constexpr s32 kLoudestAmp = 400;

using Tokens = std::span<const std::string_view>;

// ---- The search path ----

void tonebank_add_dir(ToneBank& bank, std::string_view directory) {
    const Path path = path_join(directory, "");
    const auto same = [&](const SearchDirectory& known) { return str_equal_nocase(known.path, path); };
    // A folder that is already known, in whatever case, keeps its old place in the search order.
    if (chunklist_find(bank.directories, same) == nullptr) {
        // The new node points to the old head and then becomes the head, so the folder added last
        // is searched first. The links are plain addresses, so the elements of the list must stay
        // where they are.
        bank.search_path = &chunklist_append(bank.directories, {bank.search_path, path});
    }
}

void tonebank_add_dir_expanded(ToneBank& bank, std::string_view directory) {
    constexpr std::string_view kBaseDir = "${basedir}";
    if (str_compare_prefix_nocase(directory, kBaseDir) != 0) {
        tonebank_add_dir(bank, directory);
        return;
    }
    Path path = hf_program_path("");
    // The text after "${basedir}" brings its own separator, as in "${basedir}/patches".
    path_remove_separator(path);
    if (path.append(directory.substr(kBaseDir.size()))) {
        tonebank_add_dir(bank, path);
    }
}

// ---- Words and numbers ----

// In place. A '#' outside quotes ends the line.
Tokens tonebank_tokenize(std::span<char> line, std::span<std::string_view> tokens) {
    bool quoted = false;
    const auto comment = std::ranges::find_if(line, [&quoted](char c) {
        // Flips at each quote. In `5 "a#b" # x` the first '#' is inside quotes and stays, and the
        // second ends the line. The flag is captured by reference because the algorithm may copy
        // the predicate.
        quoted = quoted != (c == '"');
        return c == '#' && !quoted;
    });
    // The tokens point into the line's own characters, so they are good only until the next line
    // is read into it.
    return tokens.first(str_split_args({line.begin(), comment}, tokens));
}

// What follows the digits is ignored, and a number beyond all use is cut down.
std::optional<s32> tonebank_parse_int(std::string_view text) {
    constexpr s32 kLargest = 1'000'000;
    const bool negative = text.starts_with('-');
    if (negative || text.starts_with('+')) {
        text.remove_prefix(1);
    }
    // With digits to the very end the search gives npos, and substr takes the whole text. "-12dB"
    // yields -12.
    const std::string_view digits = text.substr(0, text.find_first_not_of("0123456789"));
    if (digits.empty()) {
        return std::nullopt;
    }
    s32 value = 0;
    for (const char digit : digits) {
        // Cutting down at each digit keeps the next product at 10,000,009 or less, so a long row
        // of digits cannot overflow.
        value = std::min(value * 10 + (digit - '0'), kLargest);
    }
    return negative ? -value : value;
}

// A program, note or bank number.
std::optional<u8> parse_midi_number(std::string_view text) {
    // Text without a number becomes -1, which fails the range check below.
    const s32 value = tonebank_parse_int(text).value_or(-1);
    return is_between(value, 0, midi::kDataMask) ? std::optional<u8>(value) : std::nullopt;
}

// ---- Program lines ----

std::optional<u8> parse_pan(std::string_view text) {
    const std::optional<s32> percent = str_equal_nocase(text, "left")     ? -100
                                       : str_equal_nocase(text, "center") ? 0
                                       : str_equal_nocase(text, "right")  ? 100
                                                                          : tonebank_parse_int(text);
    if (!percent) {
        return std::nullopt;
    }
    // Maps -100..100 onto 0..127: -100 gives 0, 0 gives 64 and 100 gives 127. The added 12800
    // keeps the dividend positive, so the division rounds down throughout.
    return (std::clamp(*percent, -100, 100) * 127 + 12800) / 200;
}

// The bits to clear go first and the bits to set follow, so of "keep=env" and "strip=env" on one
// line the later one wins.
struct FlagOption {
    std::string_view text;
    u8 clears;
    u8 sets;
};

constexpr std::array<FlagOption, 5> kFlagOptions{{
    {"keep=env", kToneStripEnvelope, kToneKeepEnvelope},
    {"keep=loop", kToneStripLoop, 0},
    {"strip=env", kToneKeepEnvelope, kToneStripEnvelope},
    {"strip=loop", 0, kToneStripLoop},
    {"strip=tail", 0, kToneStripTail},
}};

// An option whose value makes no sense leaves what was set before.
void apply_option(ToneEntry& entry, std::string_view option) {
    // For another option's name this is empty, which each of the parsers rejects, so the chain
    // below moves on to the next name.
    const auto value_of = [option](std::string_view name) {
        return str_compare_prefix_nocase(option, name) == 0 ? option.substr(name.size()) : std::string_view();
    };
    if (const auto amp = tonebank_parse_int(value_of("amp="))) {
        entry.amp = std::clamp(*amp, 0, kLoudestAmp);
    } else if (const auto note = parse_midi_number(value_of("note="))) {
        entry.note = note;
    } else if (const auto pan = parse_pan(value_of("pan="))) {
        entry.pan = pan;
    }
    for (const FlagOption& flag : kFlagOptions) {
        if (str_equal_nocase(option, flag.text)) {
            entry.flags = (entry.flags & ~flag.clears) | flag.sets;
        }
    }
}

void tonebank_set_program(ToneBank& bank, ToneSet& set, Tokens tokens) {
    const std::optional<u8> program = parse_midi_number(tokens[0]);
    if (!program) {
        return;
    }
    ToneEntry& entry = set.entries[*program];
    // A program that is named again reuses its string. The pointer is saved here because the entry
    // is wiped below, so that no option of the earlier line survives.
    ToneName* const name = entry.name != nullptr ? entry.name : &chunklist_append(bank.names);
    name->assign(tokens[1]);
    entry = {};
    entry.name = name;
    // Drums start without loop and envelope and sound at their own number. The options are applied
    // afterwards and can undo this, as "keep=env" does.
    if (&set == &bank.drums) {
        entry.flags = kToneStripLoop | kToneStripEnvelope;
        entry.note = program;
    }
    for (const std::string_view option : tokens.subspan(2)) {
        apply_option(entry, option);
    }
}

// ---- Files ----

struct ConfigReader {
    ToneBank& bank;
    std::vector<Path> open_files{};  // the outermost first
    // Counts up over the whole run and is not lowered when a file closes, unlike the list of open
    // files.
    unsigned files_read = 0;
};

bool tonebank_read_config(ConfigReader& reader, std::string_view name);

// `selected` is where program lines go; with none they are dropped.
void read_line(ConfigReader& reader, ToneSet*& selected, Tokens tokens) {
    ToneBank& bank = reader.bank;
    const auto is = [&](std::string_view keyword) { return str_equal_nocase(tokens[0], keyword); };
    if (is("dir")) {
        for (const std::string_view directory : tokens.subspan(1)) {
            tonebank_add_dir_expanded(bank, directory);
        }
    } else if (is("source")) {
        for (const std::string_view file : tokens.subspan(1)) {
            // The result is dropped: a file that cannot be read is passed over, and this one goes
            // on.
            tonebank_read_config(reader, file);
        }
    } else if (is("bank") || is("drumset")) {
        if (const auto number = parse_midi_number(tokens[1])) {
            ToneSet& set = is("bank") ? bank.tones : bank.drums;
            // After "bank 1" the program lines are dropped until a line selects number 0 again. A
            // number that cannot be parsed leaves the selection alone.
            selected = *number == 0 ? &set : nullptr;
        }
    } else if (selected != nullptr) {
        tonebank_set_program(bank, *selected, tokens);
    }
}

// Refusing a path that is already open stops a file from sourcing itself, directly or through
// others.
bool may_read(const ConfigReader& reader, std::string_view path) {
    return reader.open_files.size() < kDeepestNesting && reader.files_read < kMostFiles &&
           std::ranges::count(reader.open_files, path, &Path::view) == 0;
}

bool tonebank_read_config(ConfigReader& reader, std::string_view name) {
    const Path path = tonebank_find_file(reader.bank, name);
    const TextFilePtr file = may_read(reader, path) ? txtfile_open(path, kFileBufferSize) : nullptr;
    if (!file) {
        return false;
    }
    ++reader.files_read;
    reader.open_files.push_back(path);
    // Each file begins with no selection and leaves that of the file that sourced it untouched.
    ToneSet* selected = nullptr;
    // The buffer belongs to this call, so a nested file does not overwrite the tokens that the
    // outer "source" line is still walking through.
    std::array<char, kLineSize> line{};
    std::array<std::string_view, kMostTokens> storage;
    while (txtfile_read_line(file, line)) {
        // The handlers use tokens[0] and tokens[1] unchecked and rely on this test.
        if (const Tokens tokens = tonebank_tokenize(line, storage); tokens.size() >= 2) {
            read_line(reader, selected, tokens);
        }
    }
    // Once closed, the file may be sourced again, within the limit on files read.
    reader.open_files.pop_back();
    return true;
}

void tonebank_load_bank(const ToneBank& bank, ToneSet& set) {
    for (unsigned i = 0; i < midi::kValues; ++i) {
        // Filled slots are kept, so a second call tries only those that are still empty.
        if (!set.instruments[i]) {
            set.instruments[i] = gf1_load(bank, set.entries[i]);
        }
    }
}

void tonebank_unload_bank(ToneSet& set) {
    std::ranges::for_each(set.instruments, gf1_free);
}

}  // namespace

ToneBankPtr tonebank_create(u32 rate) {
    auto bank = std::make_unique<ToneBank>();
    bank->rate = rate;
    tonebank_add_dir(*bank, "");
    // Added second and therefore searched before the empty path. New folders from "dir" lines come
    // before both.
    tonebank_add_dir(*bank, hf_program_path(""));
    ConfigReader reader{*bank};
    return tonebank_read_config(reader, "timidity.cfg") ? std::move(bank) : nullptr;
}

void tonebank_load_all(ToneBank& bank) {
    tonebank_load_bank(bank, bank.tones);
    tonebank_load_bank(bank, bank.drums);
}

void tonebank_destroy(ToneBankPtr& bank) {
    if (bank) {
        tonebank_unload_bank(bank->drums);
        tonebank_unload_bank(bank->tones);
        bank.reset();
    }
}

Path tonebank_find_file(const ToneBank& bank, std::string_view name) {
    // An empty name must not reach the join, which would then name the folder itself.
    for (const SearchDirectory* directory = bank.search_path; directory != nullptr && !name.empty();
         directory = directory->next) {
        const Path path = path_join(directory->path, name);
        if (hf_get_attributes(path) != kFileMissing) {
            return path;
        }
    }
    return {};
}

}  // namespace mge
