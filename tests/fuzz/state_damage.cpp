#include "fuzz/state_damage.h"

#include <algorithm>
#include <random>

#include "core/machine/machine.h"
#include "core/statefile/sections.h"
#include "sound/generators/adpcm.h"
#include "sound/generators/codec.h"
#include "sound/generators/pcm86.h"
#include "support/disk_images.h"

namespace mge::fuzz {

namespace {

constexpr std::size_t kFileHeaderSize = 48;
constexpr std::size_t kLongestRecord = 1400;  // behind that there are only memories and buffers
constexpr std::size_t kRecordHead = 128;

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
        start = data.start + (data.size + 15) / 16 * 16;
    }
    return sections;
}

struct Target {
    std::string_view section;
    std::optional<Topic> topic;
};

// The bigger ones stand here more than once.
constexpr Target kTargets[] = {
    {"PCCORE", {}},
    {"CPU286", {}},
    {"EVENT", {}},
    {"EVENT", Topic::Pcm},
    {"PIT", Topic::Pcm},
    {"BEEP", Topic::Pcm},
    {"DMAC", Topic::Pcm},
    {"DMAC", Topic::Floppy},
    {"FDC", Topic::Floppy},
    {"FDD", Topic::Floppy},
    {"SXSI", Topic::HardDisk},
    {"GDC1", Topic::Screen},
    {"GDC1", Topic::Drawing},
    {"GDC2", Topic::Screen},
    {"CGROM", Topic::Screen},
    {"CGWINDOW", Topic::Screen},
    {"CRTC", Topic::Drawing},
    {"CRTC2", Topic::Screen},
    {"EGC", Topic::Drawing},
    {"VRAMCTRL", Topic::Drawing},
    {"TEXTRAM", Topic::Screen},
    {"PALEVENT", Topic::Screen},
    {"FMBOARD", Topic::Fm},
    {"FMBOARD", Topic::Pcm},
    {"FMBOARD", Topic::Pcm},
    {"FMBOARD", Topic::Pcm},
    {"MUSICGEN", Topic::Fm},
    {"AMD98", Topic::Fm},
    {"MPU98II", Topic::Midi},
    {"MPU98II", Topic::Midi},
    {"PIT", Topic::Devices},
    {"PIC", Topic::Devices},
    {"ARTIC", Topic::Devices},
    {"EMSIO", Topic::Devices},
    {"MOUSE", Topic::Devices},
    {"RS232C", Topic::Devices},
    {"uPD4990", Topic::Devices},
    {"CALENDAR", Topic::Devices},
    {"KEYSTAT", Topic::Devices},
    {"MGESYSPORT", Topic::Devices},
};

// `alone` is a state file of that one section.
bool reader_accepts(const SnapSectionSpec& spec, const SharedBytes& alone) {
    constexpr std::string_view kPath = "section.sav";
    put_file(kPath, alone);
    const auto file = snap_open_read(kPath);
    return snap_next_section(*file) && spec.read(*file) == kSnapOk;
}

}  // namespace

Sample state_sample(std::string name, Bytes file) {
    std::vector<Region> regions;
    for (const Section& section : sections_of(file)) {
        const Region header{section.data.start - sizeof(SnapSectionHeader), sizeof(SnapSectionHeader)};
        regions.push_back(section.data.size != 0 ? section.records.front() : header);
        regions.push_back({header.start, 2 * header.size});
    }
    return {std::move(name), share(std::move(file)), std::move(regions)};
}

std::optional<Topic> strain_a_section(Bytes& file, Input& input) {
    const Target target = input.pick(kTargets);
    const std::vector<Section> sections = sections_of(file);
    const Section& section = *std::ranges::find(sections, target.section, &Section::name);
    const SnapSectionSpec& spec = *std::ranges::find(snap_sections(), target.section, &SnapSectionSpec::name);
    const Region record = input.pick(section.records);

    const std::size_t skipped = section.data.start - sizeof(SnapSectionHeader) - kFileHeaderSize;
    const auto alone = std::make_shared<Bytes>(
        test::patched(test::slice(file, skipped, section.data.start + section.data.size - skipped), 0,
                      std::span(file).first(kFileHeaderSize)));

    // A hundred edits would use up the input, so it gives only their seed.
    const Bytes choices = noise(1024, input.word());
    Input edits(choices);
    machine_reset_sound();
    for (u32 count = input.pick({2, 8, 8, 30, 30, 100}); count > 0; --count) {
        const std::size_t width = std::min<std::size_t>(edits.pick({1, 1, 2, 4, 4}), record.size);
        const std::size_t reach = edits.one_in(2) ? record.size : std::min(record.size, kRecordHead);
        const auto field =
            std::span(*alone).subspan(record.start - skipped + edits.below(reach / width) * width, width);
        const Bytes before(field.begin(), field.end());
        const u32 value = width == 4   ? edits.size()
                          : width == 2 ? edits.number()
                                       : edits.pick({edits.small(), edits.byte()});
        std::ranges::copy(bytes_of(value).first(width), field.begin());
        if (!reader_accepts(spec, alone)) {
            std::ranges::copy(before, field.begin());
        }
    }
    std::copy_n(&(*alone)[section.data.start - skipped], section.data.size, &file[section.data.start]);
    return target.topic;
}

}  // namespace mge::fuzz
