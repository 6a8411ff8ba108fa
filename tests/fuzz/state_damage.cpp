/*
 * Finds the sections of a state file by walking their headers, and prepares two kinds of damage.
 * state_sample only marks regions for scattered edits, while strain_sections writes extreme values
 * into chosen records and keeps those that the section's reader accepts. Each value is tried on a
 * small file holding that section alone, and the finished record is copied back into the whole
 * file. The walk takes the header sizes as they stand, so it needs a file not yet damaged.
 */
#include "fuzz/state_damage.h"

#include <algorithm>

#include "base/host_file.h"
#include "machine/machine.h"
#include "machine/statefile/sections.h"
#include "sound/generators/adpcm.h"
#include "sound/generators/codec.h"
#include "sound/generators/pcm86.h"
#include "support/disk_images.h"

namespace mge::fuzz {

namespace {

constexpr std::size_t kFileHeaderSize = 48;
constexpr std::size_t kLongestRecord = 1400;  // behind that there are only memories and buffers
constexpr std::size_t kRecordHead = 128;

// All positions count from the start of the whole file, and data leaves out the section's header.
struct Section {
    std::string name;
    Region data;
    std::vector<Region> records;
};

std::vector<Region> records_of(std::string_view name, Region data) {
    std::vector<Region> records{{data.start, std::min(data.size, kLongestRecord)}};
    if (name == "FMBOARD") {  // ends with some of these, as the board has them
        for (const std::size_t tail : {sizeof(CodecState), sizeof(Pcm86State), sizeof(AdpcmState),
                                       sizeof(AdpcmState) + sizeof(Pcm86State)}) {
            // A tail counts only if it is smaller than the data, and the CodecState one only if
            // the data is also smaller than a Pcm86State. With data of 5000 bytes at 1000, a tail
            // of 300 gives a region at 5700.
            if (tail < data.size && (tail != sizeof(CodecState) || data.size < sizeof(Pcm86State))) {
                records.push_back({data.start + data.size - tail, kRecordHead});
            }
        }
    }
    return records;
}

std::vector<Section> sections_of(const Bytes& file) {
    std::vector<Section> sections;
    for (std::size_t start = kFileHeaderSize; start < file.size();) {
        const auto header = load_le<SnapSectionHeader>(&file[start]);
        const std::string name(str_view(header.name));
        const Region data{start + sizeof header, header.size};
        sections.push_back({name, data, records_of(name, data)});
        // Data is padded to a multiple of 16: a size of 20 takes up 32 bytes. The header keeps the
        // unpadded size.
        start = data.start + (data.size + 15) / 16 * 16;
    }
    return sections;
}

// The sections that the guests of a topic use. Any topic uses the machine's own.
constexpr std::string_view kMachineSections = "PCCORE CPU286 EVENT PIC PIT";

// The names must match those in the file exactly. One that matches no section has no effect and
// raises no error.
std::string_view sections_used_by(Topic topic) {
    switch (topic) {
        case Topic::Screen:
            return "GDC1 GDC2 CGROM CGWINDOW CRTC2 TEXTRAM PALEVENT";
        case Topic::Drawing:
        case Topic::Lio:
            return "GDC1 GDC2 CRTC EGC VRAMCTRL";
        case Topic::Fm:
            return "FMBOARD MUSICGEN AMD98";
        case Topic::Pcm:
            return "FMBOARD BEEP PIT DMAC";
        case Topic::Midi:
            return "MPU98II";
        case Topic::Floppy:
            return "FDC DMAC";
        case Topic::HardDisk:
            return "FDD SXSI";
        default:
            return "PIC PIT ARTIC EMSIO MOUSE RS232C uPD4990 CALENDAR KEYSTAT MGESYSPORT SYSTEMPORT DMAC";
    }
}

bool lists(std::string_view names, const std::string& name) {
    // The spaces around both make only whole names match; without them CRTC would be found in
    // CRTC2.
    return (' ' + std::string(names) + ' ').find(' ' + name + ' ') != std::string::npos;
}

// `alone` is a state file of that one section.
bool reader_accepts(const SnapSectionSpec& row, const SharedBytes& alone) {
    const Path path = hf_program_path("section.sav");
    // Shares the bytes without copying them. The file is opened anew for each try, so that the
    // reader starts at the beginning.
    put_file(path, alone);
    const auto file = snap_open_read(path);
    // The reader loads the values into the live devices, even those of a try that is refused later
    // on.
    return file && snap_next_section(*file) && row.read(*file) == kSnapOk;
}

u32 extreme_value(std::size_t width, Input& in) {
    if (width == 1) {
        return in.one_in(2) ? in.byte() : in.small();
    }
    return width == 2 ? in.number() : in.size();
}

void strain_record(Bytes& file, const Section& section, Region record, Input& input) {
    // The section must have a row in this table, as the result is used without a test.
    const SnapSectionSpec& row = *std::ranges::find(snap_sections(), section.name, &SnapSectionSpec::name);
    // The distance from an offset in the file to the same byte in the small one. For a section
    // header at 1048 it is 1000: the slice starts there, its first 48 bytes are overwritten by the
    // file header, and the section header follows at 48.
    const std::size_t skipped = section.data.start - sizeof(SnapSectionHeader) - kFileHeaderSize;
    const auto alone =
        std::make_shared<Bytes>(test::slice(file, skipped, section.data.start + section.data.size - skipped));
    std::copy_n(file.begin(), kFileHeaderSize, alone->begin());

    // So many edits would use up the input, which therefore gives only their seed.
    const Bytes choices = noise(2048, input.word());
    Input edits(choices);
    // A record of 200 bytes or more gets 201, 101, 51 or 13 edits; one of 32 bytes gets at least
    // 3.
    for (std::size_t count = 1 + std::min<std::size_t>(record.size, 200) / input.pick({1, 2, 4, 16});
         count > 0; --count) {
        const std::size_t width = std::min<std::size_t>(edits.pick({1, 1, 2, 4, 4}), record.size);
        // Half of the edits stay within the first 128 bytes, so that a long record does not spread
        // them too thinly.
        const std::size_t reach = edits.one_in(2) ? record.size : std::min(record.size, kRecordHead);
        // Fields lie at multiples of their width from the record's start. With a reach of 128 and
        // a width of 4 the last one starts at 124.
        const std::size_t offset = record.start - skipped + edits.below(reach / width) * width;
        const std::span field = std::span(*alone).subspan(offset, width);
        const Bytes before(field.begin(), field.end());
        const u32 value = extreme_value(width, edits);
        std::ranges::copy(bytes_of(value).first(width), field.begin());
        // Only a refused edit is undone. Accepted ones add up, so each new value is judged
        // together with all those before it.
        if (!reader_accepts(row, alone)) {
            std::ranges::copy(before, field.begin());
        }
    }
    // Only the record goes back, so the headers and sizes in the whole file stay as they were.
    std::copy_n(&(*alone)[record.start - skipped], record.size, &file[record.start]);
}

}  // namespace

Sample state_sample(std::string name, Bytes file) {
    std::vector<Region> regions;
    for (const Section& section : sections_of(file)) {
        const Region header{section.data.start - sizeof(SnapSectionHeader), sizeof(SnapSectionHeader)};
        // An empty section has no data to edit, so its header stands in.
        regions.push_back(section.data.size != 0 ? section.records.front() : header);
        // The header again, with as many bytes behind it.
        regions.push_back({header.start, 2 * header.size});
    }
    // The regions are offsets, not pointers, so they stay valid when the bytes move.
    return {std::move(name), share(std::move(file)), std::move(regions)};
}

void strain_sections(Bytes& file, Topic topic, Input& input) {
    machine_reset_sound();
    // The list is made once; it stays right because straining changes no header.
    for (const Section& section : sections_of(file)) {
        const bool is_used = lists(sections_used_by(topic), section.name);
        if (!is_used && !lists(kMachineSections, section.name)) {
            continue;
        }
        for (const Region record : section.records) {
            // Records of the topic's own sections are strained half of the time, the machine's in
            // one of ten. A section in both lists, as PIT is for Pcm, counts as the topic's.
            if (input.one_in(is_used ? 2 : 10)) {
                strain_record(file, section, record, input);
            }
        }
    }
}

}  // namespace mge::fuzz
