/*
 * Builds small, well-formed disk, CD, font, sound, patch and text files in memory, and writes them
 * out whole or damaged for the emulator to load. A sample holds its bytes with the regions where
 * an edit is likely to matter, such as headers and tables, and a region listed twice is picked
 * twice as often. The sets are built on first use and kept, so damage is done to a copy of the
 * shared bytes. For that copy, a few rounds of edits draw their kind, place and values from the
 * fuzzer's input, and the result is installed under the sample's own name.
 */
#include "fuzz/samples.h"

#include <algorithm>

#include "base/bmp.h"
#include "base/host_file.h"
#include "support/disk_images.h"
#include "support/patches.h"
#include "support/wav.h"
#include "synth/gf1_patch.h"

namespace mge::fuzz {

namespace {

using namespace test;

// --- Disks

// INT 1Bh reads the start of the boot disk again; then HLT.
const Bytes kBootCode{0xB8, 0x90, 0x56, 0xBB, 0x00, 0x08, 0xB9, 0x00, 0x03,
                      0xBA, 0x01, 0x00, 0xCD, 0x1B, 0xF4, 0xEB, 0xFD};

// Keeps an image short while its tracks stay laid out as on the full disk.
DiskShape first_cylinders(DiskShape shape) {
    shape.cylinders = 3;
    return shape;
}

// Without a `header` of its own a format gets the first 32 bytes twice, which changes nothing in
// the odds. The image has to be made before `name` is moved from.
Sample disk_sample(std::string name, const DiskShape& shape, Region header = {0, 32}) {
    Bytes image = make_image(name, shape, kBootCode);
    return {std::move(name), share(std::move(image)), {{0, 32}, header}};
}

// The regions over the track table overlap on purpose: its first two entries lie in all three, the
// first eight in two, so edits gather on the tracks that are read first.
Sample d88_sample(std::string name, const D88Disk& disk) {
    constexpr Region kTypeAndSize{26, 6};
    constexpr std::size_t kTrackTable = 32;
    constexpr std::size_t kSectorHeaderSize = 16;
    Sample sample{std::move(name),
                  share(disk.bytes()),
                  {kTypeAndSize, {kTrackTable, 8}, {kTrackTable, 32}, {kTrackTable, 4 * disk.table_entries}}};
    // Walks the sectors in file order, which holds as long as they follow the table without gaps.
    // With 160 entries the first sector header is at 32 + 4 * 160 = 672.
    std::size_t offset = kTrackTable + 4 * disk.table_entries;
    for (const D88Track& track : disk.tracks) {
        for (const D88Sector& sector : track) {
            // Takes all headers of the first track but just the first header of later ones. An
            // empty track never gets here, so `front()` always has a sector to return.
            if (&track == &disk.tracks.front() || &sector == &track.front()) {
                sample.regions.push_back({offset, kSectorHeaderSize});
            }
            // Must also run for sectors that got no region, or later offsets would be wrong. It
            // counts the data really stored, not the length that the sector's ID claims.
            offset += kSectorHeaderSize + sector.data.size();
        }
    }
    return sample;
}

// As copy protection makes them.
D88Disk odd_d88() {
    D88Disk disk = d88_disk(first_cylinders(kFloppy2HD), kBootCode);
    disk.table_entries = 160;
    disk.tracks[0][1].status = 0xB0;
    // The ID still claims the old length, so the stored data and the ID disagree.
    disk.tracks[0][2].data.resize(100);
    // The last number of an ID gives the length as 128 shifted left by it: 0 is 128 bytes and 6 is
    // 0x2000. The third sector claims 256 bytes but has none, and differs from the second in that
    // number alone.
    disk.tracks[1] = {{{0, 1, 1, 0}, Bytes(128), true}, {{0, 1, 2, 6}, Bytes(0x2000)}, {{0, 1, 2, 1}, {}}};
    disk.tracks[2].clear();
    return disk;
}

// --- Fonts and sounds

Bytes bmp_font() {
    // One bit a pixel needs two palette entries, and 2048 * 2048 / 8 makes 524,288 bytes of
    // pixels. Palette and pixels stay noise.
    constexpr std::size_t kPixelsStart = kBmpFileHeaderSize + kBmpInfoHeaderSize + 2 * kBmpPaletteEntrySize;
    Bytes file = noise(kPixelsStart + 2048 * 2048 / 8);
    // A view into `file`, which must therefore not be resized from here on.
    const auto info = std::span(file).subspan<kBmpFileHeaderSize, kBmpInfoHeaderSize>();
    bmp_write_info_header(info, {2048, 2048, 1});
    // Comes second because it is made from the finished info header.
    bmp_write_file_header(std::span(file).first<kBmpFileHeaderSize>(), info);
    return file;
}

Sample wav_sample(WavFile file) {
    file.data = noise(600);
    // Each block of that format starts with a predictor number per channel. Noise would mostly
    // name one beyond the two pairs that `wav_samples` supplies; 1 is the second pair.
    // `block_align` must not be 0, or the loop would never advance.
    for (std::size_t block = 0; block + 1 < file.data.size(); block += file.block_align) {
        file.data[block] = file.data[block + 1] = 1;  // the predictors of Microsoft ADPCM
    }
    return {"2608_bd.wav", share(file.image()), {{0, 80}, {16, 32}}};
}

Sample patch_sample(std::string name, u8 modes) {
    constexpr std::size_t kHeaderSize = 239;
    constexpr std::size_t kSampleHeaderSize = 96;
    constexpr std::size_t kSampleFields = 56;
    const PatchSample low{.data = noise(400),
                          .modes = modes,
                          .loop_start = 100,
                          .loop_end = 300,
                          .high_frequency = 200'000,
                          .envelope_rates = {63, 63, 100, 63, 63, 63},
                          .envelope_offsets = {250, 200, 180, 100, 20, 0}};
    // The two samples split the range at 200,000, so the note played decides which of them is
    // used.
    PatchSample high = low;
    high.low_frequency = low.high_frequency;
    high.high_frequency = 4'000'000;
    const Region first{kHeaderSize, kSampleFields};
    // Relies on the first sample's data lying between the two sample headers: 239 + 96 + 400 =
    // 735.
    const Region second{kHeaderSize + kSampleHeaderSize + low.data.size(), kSampleFields};
    return {std::move(name),
            share(patch_file({low, high})),
            {{0, kHeaderSize}, first, first, first, second, second}};
}

// --- Edits

std::size_t place_in(const Bytes& file, const Sample& sample, Input& in) {
    // One time in eight the place may be anywhere, the end of the file included, so that bytes
    // outside the regions are reached too.
    if (in.one_in(8)) {
        return in.below(file.size() + 1);
    }
    const Region region = in.pick(sample.regions);
    // Half the time the reach is cut to the region's start: 96 bytes, or for text the very first
    // character of a word.
    const std::size_t reach =
        in.one_in(2) ? region.size : std::min<std::size_t>(region.size, sample.is_text ? 1 : 96);
    // Earlier edits may have shortened the file while the regions stay as they were, so the place
    // is held to the file's end. The edits below count on it never lying beyond.
    return std::min(region.start + in.below(reach), file.size());
}

// Never lengthens the file: bytes past its end are dropped, and at the end itself nothing is
// written. A `place` beyond the end would make the subtraction wrap.
void overwrite(Bytes& file, std::size_t place, std::span<const u8> bytes) {
    std::copy_n(bytes.begin(), std::min(bytes.size(), file.size() - place), file.begin() + place);
}

// Gathers the repeats first, so the tail of the file moves once even for thousands of them. Zero
// `times` inserts nothing.
void insert(Bytes& file, std::size_t place, std::span<const u8> bytes, std::size_t times = 1) {
    Bytes all;
    for (; times > 0; --times) {
        all.insert(all.end(), bytes.begin(), bytes.end());
    }
    file.insert(file.begin() + place, all.begin(), all.end());
}

void erase(Bytes& file, std::size_t place, std::size_t count) {
    file.erase(file.begin() + place, file.begin() + std::min(place + count, file.size()));
}

// Returns 1 to 40 bytes, fewer near the end of the file and none at it.
Bytes piece_of(const Bytes& file, const Sample& sample, Input& in) {
    const std::size_t start = place_in(file, sample, in);
    return slice(file, start, std::min<std::size_t>(1 + in.below(40), file.size() - start));
}

template <typename Field>
void set_field(Bytes& file, std::size_t place, Field value) {
    // Rounds down to a multiple of the field's size, so that a whole field is replaced: a u32
    // aimed at 30 goes to 28.
    overwrite(file, place - place % sizeof value, bytes_of(value));
}

void edit_binary(Bytes& file, const Sample& sample, Input& in) {
    enum Edit { Byte, Noise, Word, Dword, Nudge, Copy, NearEnd, Cut, Resize };
    const std::size_t place = place_in(file, sample, in);
    // Repeats in the list are weights out of 16: Byte and Dword have three each, Cut and Resize
    // one.
    switch (in.pick({Byte, Byte, Byte, Noise, Noise, Word, Word, Dword, Dword, Dword, Nudge, Nudge, Copy,
                     NearEnd, Cut, Resize})) {
        case Byte:
            return set_field(file, place, in.small());
        case Noise:
            return overwrite(file, place, in.bytes(1 + in.small() % 8));
        case Word:
            return set_field(file, place, in.number());
        case Dword:
            return set_field(file, place, in.size());
        case Nudge:
            // At the end of the file there is no byte to read, so 0 stands in and `overwrite` then
            // writes nothing. The sum wraps within a byte: 0xFF + 1 gives 0.
            return set_field<u8>(
                file, place,
                (place < file.size() ? file[place] : 0) + in.pick({1, -1, 2, -2, 16, -16, 64, 128}));
        case Copy:
            return overwrite(file, place, piece_of(file, sample, in));
        case NearEnd:
            // Gives a length or offset that falls at or shortly before the end of the file, where
            // bounds checks are decided. A number larger than the file wraps to a huge value.
            return set_field<u32>(file, place, file.size() - in.number());
        case Cut:
            return file.resize(place);
        case Resize:
            // Sets the final length in one step: 600 bytes less 200 plus 50 leaves 450, while plus
            // 300 keeps all 600 and adds 100 zeros. The minimum keeps a short file from wrapping
            // below zero.
            return file.resize(file.size() - std::min<std::size_t>(file.size(), in.byte()) + in.number());
    }
}

void edit_text(Bytes& file, const Sample& sample, Input& in) {
    enum Edit { Number, Oddity, Start, Copy, Erase, Binary };
    // The last two are a whole three-byte UTF-8 character and the same one cut short.
    constexpr std::string_view kOddities[] = {
        "\n", "\r", "\t", " ", "\"", "=", "#", ";", "[", "]", "-", "\\", "../", "\xE3\x81\x82", "\xE3\x81"};
    constexpr std::string_view kByteOrderMarks[] = {"\xEF\xBB\xBF", "\xFF\xFE", "\xFE\xFF"};
    const std::size_t place = place_in(file, sample, in);
    switch (in.pick({Number, Number, Number, Number, Oddity, Oddity, Start, Copy, Copy, Erase, Binary})) {
        case Number:
            // Removes up to seven characters, so the new number may replace the old one, leave
            // some of its digits or eat into what follows. `place` stays valid, as only bytes from
            // there on go.
            erase(file, place, in.small() % 8);
            // The cast makes large values negative: 0xFFFFFFFF is written as -1.
            return insert(file, place, bytes_of_text(std::to_string(static_cast<s32>(in.size()))));
        case Oddity:
            return insert(file, place, bytes_of_text(in.pick(kOddities)),
                          in.one_in(4) ? in.number() % 2000 : 1);
        case Start:
            return insert(file, 0, bytes_of_text(in.pick(kByteOrderMarks)));
        case Copy:
            return insert(file, place, piece_of(file, sample, in), in.one_in(2) ? in.byte() : 1);
        case Erase:
            return erase(file, place, in.small());
        case Binary:
            return edit_binary(file, sample, in);
    }
}

}  // namespace

Sample text_sample(std::string name, std::string_view text) {
    Sample sample{std::move(name), share({text.begin(), text.end()}), {{0, 1}}, true};
    for (std::size_t i = 1; i < text.size(); ++i) {
        // A word starts after a blank, a control character or `=`, so "amp=120" gives one region
        // at the `a` and another at the `1`. The first character has its region already, which
        // lets the loop look back from 1.
        if (text[i] > ' ' && (text[i - 1] <= ' ' || text[i - 1] == '=')) {
            sample.regions.push_back({i, 8});
        }
    }
    return sample;
}

const Samples& floppy_samples() {
    // The .xdf images keep all their cylinders: they have no header, so their length has to tell
    // the shape.
    static const Samples samples{
        d88_sample("2hd.d88", d88_disk(first_cylinders(kFloppy2HD), kBootCode)),
        d88_sample("odd.d88", odd_d88()),
        d88_sample("144.d88", d88_disk(first_cylinders(kFloppy144), kBootCode)),
        d88_sample("2dd.d88", d88_disk(first_cylinders(kFloppy2DD), kBootCode)),
        d88_sample("2d.d88", d88_disk(first_cylinders(kFloppy2D), kBootCode)),
        disk_sample("2hd.fdi", first_cylinders(kFloppy2HD)),
        disk_sample("144.fdi", first_cylinders(kFloppy144)),
        disk_sample("2dd.fdi", first_cylinders(kFloppy2DD)),
        disk_sample("2hd.xdf", kFloppy2HD),
        disk_sample("144.xdf", kFloppy144),
    };
    return samples;
}

const Samples& hard_disk_samples() {
    constexpr Region kNhdGeometry{0x110, 16};
    static const Samples samples{
        disk_sample("disk.hdi", {3, 2, 17, 512}),
        disk_sample("disk.nhd", {3, 2, 17, 512}, kNhdGeometry),
        disk_sample("disk.thd", kSmallHardDisk),
    };
    return samples;
}

const Samples& cd_samples() {
    constexpr std::size_t kIsoDescriptor = 16 * 2048;
    // A raw sector is 2352 bytes, with 16 of sync and header before the data, so the descriptor in
    // sector 16 starts at 37,648 rather than 32,768.
    constexpr std::size_t kRawDescriptor = 16 * 2352 + 16;
    static const Samples samples{
        text_sample("disc.cue", make_cue("disc.bin")),
        {"disc.bin", share(make_raw_cd(20)), {{kRawDescriptor, 132}}},
        {"disc.iso", share(make_iso(20)), {{kIsoDescriptor, 132}}},
    };
    return samples;
}

const Samples& font_samples() {
    static const Samples samples = [] {
        Samples all{{"FONT.BMP", share(bmp_font()), {{0, kBmpFileHeaderSize + kBmpInfoHeaderSize}}}};
        // Just the first entry spells out its type; the others are converted to it.
        for (const auto& [name, size] : {std::pair{"FONT.ROM", 0x46800},
                                         {"KANJI1.ROM", 0x20000},
                                         {"KANJI2.ROM", 0x20000},
                                         {"PC88.FNT", 0x1800},
                                         {"SUBSYS_C.ROM", 0x800},
                                         {"KANJI.ROM", 0x20000},
                                         {"FNT0808.X1", 0x800},
                                         {"FNT0816.X1", 0x1000},
                                         {"FNT1616.X1", 0x4AC00},
                                         {"CGROM.DAT", 0x3B800}}) {
            all.push_back({name, share(noise(size))});
        }
        return all;
    }();
    return samples;
}

const Samples& wav_samples() {
    // What follows the format fields: 12 more bytes, 20 samples a block, 2 pairs, then the pairs.
    // Both layouts give 20: 2 + (16 - 7) * 2 in mono and 2 + (32 - 14) in stereo.
    const std::vector<s16> predictors{12, 20, 2, 256, 0, 512, -256};
    static const Samples samples{
        wav_sample({}),
        wav_sample({.channels = 2, .rate = 44100, .block_align = 4}),
        wav_sample(
            {.rate = 8000, .block_align = 1, .bits = 8, .between = {'o', 'd', 'd', ' ', 1, 0, 0, 0, 9}}),
        wav_sample({.channels = 2, .block_align = 2, .bits = 8}),
        wav_sample({.format = 2, .block_align = 16, .bits = 4, .format_extension = predictors}),
        wav_sample(
            {.format = 2, .channels = 2, .block_align = 32, .bits = 4, .format_extension = predictors}),
        wav_sample({.format = 0x11, .block_align = 16, .bits = 4}),
        wav_sample({.format = 0x11, .channels = 2, .rate = 11025, .block_align = 32, .bits = 4}),
    };
    return samples;
}

const Samples& patch_samples() {
    // `tone_bank_sample` refers to these files by name, so a renamed one must be changed there
    // too.
    static const Samples samples{
        patch_sample("looped.pat", kMode16Bit | kModeLooping | kModeEnvelope),
        patch_sample("drum.pat", kModeUnsigned),
        patch_sample("to and fro.pat", kModeLooping | kModeBidirectional | kModeReverse | kModeEnvelope)};
    return samples;
}

const Sample& tone_bank_sample() {
    static const Sample sample = text_sample("timidity.cfg",
                                             "dir ${basedir} patches\n"
                                             "source more.cfg # which is not there\n"
                                             "bank 0\n"
                                             "0 looped amp=120 pan=-50\n"
                                             "1 \"to and fro.pat\" keep=env strip=tail\n"
                                             "2 drum note=60 pan=left strip=env\n"
                                             "drumset 0\n"
                                             "0 drum note=50\n"
                                             "1 looped keep=loop keep=env pan=center\n"
                                             "2 looped note=72 strip=loop pan=right\n");
    return sample;
}

const Sample& key_sample() {
    // Mixes both line endings, tabs, a key with nothing assigned and a list of sixteen keys.
    static const Sample sample = text_sample("key.txt",
                                             "F1 = CTRL C\r\n"
                                             "[=]\tSHIFT CAPS KANA GRPH\n"
                                             "CAPS = UP [8] SPC\n"
                                             "A =\n"
                                             "userkey1 = D I R RET\n"
                                             "userkey2 = A B C D E F G H I J K L M N SHIFT CAPS\n");
    return sample;
}

// Samples of one name, such as all the WAV files, share a path, so they can't be installed side by
// side.
std::string install(const Sample& sample) {
    const std::string path(hf_program_path(sample.name).view());
    put_file(path, sample.contents);
    return path;
}

std::string install_damaged(const Sample& sample, Input& input) {
    Bytes file = *sample.contents;
    // One time in ten there is no edit, and the intact file is installed.
    for (u32 edits = input.pick({0, 1, 1, 1, 2, 2, 3, 4, 6, 12}); edits > 0; --edits) {
        (sample.is_text ? edit_text : edit_binary)(file, sample, input);
    }
    // Regions and `is_text` are left out, since `install` reads the name and contents alone.
    return install({sample.name, share(std::move(file))});
}

}  // namespace mge::fuzz
