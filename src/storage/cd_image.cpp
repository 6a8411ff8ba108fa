// CD images and cue sheets. Only a state file can name one: no menu attaches a CD.

#include "storage/cd_image.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "base/text_file.h"
#include "storage/sxsi.h"

namespace mge {

namespace {

// Opening goes through one path: a cue sheet is first parsed into an image path and a track list,
// while another file goes in with an empty list. The image's layout is then recognised by looking
// for the volume descriptor where each layout would put it, and the choice settles which read
// handler the device gets. From there on the device works in sectors of 2048 bytes, and the
// handlers turn a sector number into a file offset. The handlers share the CdImage that the device
// holds, so they need a successful open first.
constexpr u32 kDataSize = 2048;

// How a file stores a sector.
struct SectorLayout {
    u32 size;
    u32 data_offset;

    // For sector 16 this gives 16 * 2048 = 32768 in an ISO file and 16 * 2352 + 16 = 37648 in a
    // raw one. The product is taken in 64 bits, as a large sector number would overflow 32.
    [[nodiscard]] constexpr u64 data_of(u64 sector) const { return sector * size + data_offset; }
};

constexpr SectorLayout kIsoLayout{kDataSize, 0};
constexpr SectorLayout kRawLayout{2352, 16};  // behind the sync pattern and the address

// The primary volume descriptor, by which an image is recognised.
constexpr u32 kDescriptorSector = 16;
constexpr std::array<u8, 7> kDescriptorSignature{0x01, 'C', 'D', '0', '0', '1', 0x01};
constexpr u32 kBlockSizeField = 128;  // where the descriptor gives its logical block size, a word

constexpr u32 kFramesPerSecond = 75;

bool has_layout(const HostFile& file, SectorLayout layout) {
    std::array<u8, kBlockSizeField + sizeof(u16)> descriptor{};
    const u64 size = hf_get_size(file);
    // The size alone can't decide: 301056 bytes are 147 ISO sectors or 128 raw ones, and the
    // descriptor's place settles it. The upper limit lets the sector count fit a u32.
    return size % layout.size == 0 && size / layout.size <= std::numeric_limits<u32>::max() &&
           hf_read_at(file, layout.data_of(kDescriptorSector), descriptor) &&
           std::equal(kDescriptorSignature.begin(), kDescriptorSignature.end(), descriptor.begin()) &&
           load_le<u16>(&descriptor[kBlockSizeField]) == kDataSize;
}

DiskStatus read_sectors(SxsiDevice& device, SectorLayout layout, u32 first, std::span<u8> buffer) {
    if (const DiskStatus status = sxsi_begin_transfer(device, first); is_error(status)) {
        return status;
    }
    for (u64 sector = first; !buffer.empty(); ++sector) {
        // The last piece may be shorter than a sector: a buffer of 3000 bytes takes 2048 from the
        // first sector and 952 from the next. Pieces read before a failure stay in the buffer.
        const auto piece = buffer.first(std::min<std::size_t>(buffer.size(), kDataSize));
        sxsi_charge_transfer(piece.size());
        if (!hf_read_at(device.cd->file, layout.data_of(sector), piece)) {
            return DiskStatus::BadAddress;
        }
        buffer = buffer.subspan(piece.size());
    }
    return DiskStatus::Ok;
}

DiskStatus cdimg_read_2048(SxsiDevice& device, u32 sector, std::span<u8> buffer) {
    return read_sectors(device, kIsoLayout, sector, buffer);
}

DiskStatus cdimg_read_2352(SxsiDevice& device, u32 sector, std::span<u8> buffer) {
    return read_sectors(device, kRawLayout, sector, buffer);
}

bool cdimg_reopen(SxsiDevice& device) {
    // The read handler chosen at opening stays in force, so the path must still lead to an image
    // of the same layout.
    device.cd->file = hf_open_read(device.cd->path);
    return device.cd->file != nullptr;
}

void cdimg_close(SxsiDevice& device) {
    // The CdImage stays, because reopening needs its path.
    hf_close(device.cd->file);
}

void cdimg_destroy(SxsiDevice& device) {
    device.cd.reset();
}

u8 media_type(std::span<const CdTrackEntry> tracks) {
    u8 type = 0;
    for (const CdTrackEntry& track : tracks) {
        // The bits add up, so a disc with both kinds of track gives 0x30.
        type |= track.control == kCdDataTrack ? kCdHasData : kCdHasAudio;
    }
    return type;
}

// At most kCdMaxTracks tracks. Without any, the disc is one data track.
bool cdimg_open_image(SxsiDevice& device, std::string_view path, std::span<const CdTrackEntry> tracks) {
    static constexpr std::array<CdTrackEntry, 1> kOneDataTrack{{{kCdDataTrack, 1, 0}}};
    // Built apart from the device, which is left untouched when the file has neither layout.
    auto image = std::make_unique<CdImage>();
    image->file = hf_open_read(path);
    const bool is_iso = has_layout(image->file, kIsoLayout);
    if (!is_iso && !has_layout(image->file, kRawLayout)) {
        return false;
    }
    image->path.assign(path);
    image->file_sector_size = is_iso ? kIsoLayout.size : kRawLayout.size;
    const auto total_sectors = static_cast<u32>(hf_get_size(image->file) / image->file_sector_size);

    if (tracks.empty()) {
        tracks = kOneDataTrack;
    }
    std::ranges::copy(tracks, image->tracks.begin());
    // The lead-out starts where the image ends. It is left out of track_count and of the list
    // given to media_type, where its audio control byte would make a pure data disc count as
    // having audio.
    image->tracks[tracks.size()] = {kCdAudioTrack, kCdLeadOut, total_sectors};
    image->track_count = tracks.size();

    device.cd = std::move(image);
    device.geometry = {.total_sectors = total_sectors,
                       .cylinders = 0,
                       .sector_size = kDataSize,
                       .sectors = 1,
                       .surfaces = 1,
                       .media_type = media_type(tracks),
                       .header_size = 0};
    device.handlers = {.reopen = cdimg_reopen,
                       .read = is_iso ? cdimg_read_2048 : cdimg_read_2352,
                       .close = cdimg_close,
                       .destroy = cdimg_destroy};
    return true;
}

// "mm:ss:ff" in minutes, seconds and frames; 0 for anything else.
u32 cdimg_msf_to_lba(std::string_view text) {
    const auto fits = [](char c, char form) { return form == ':' ? c == ':' : c >= '0' && c <= '9'; };
    constexpr std::string_view kForm = "mm:ss:ff";
    // Text behind the eighth character is ignored, while shorter text fails. Only the form is
    // checked, not that seconds stay below 60 or frames below 75.
    if (!std::ranges::equal(text.substr(0, kForm.size()), kForm, fits)) {
        return 0;
    }
    const auto field = [&](std::size_t position) { return str_parse_int(text.substr(position, 2)); };
    // "01:02:03" gives (1 * 60 + 2) * 75 + 3 = 4653.
    return (field(0) * 60 + field(3)) * kFramesPerSecond + field(6);
}

struct CueSheet {
    Path image;
    std::vector<CdTrackEntry> tracks;
};

// Every INDEX line makes an entry, whatever its number. A FILE line may give the image's whole path.
CueSheet read_sheet(std::string_view path) {
    const TextFilePtr sheet = txtfile_open(path);
    Path folder;
    folder.assign(path);
    path_cut_file_name(folder);

    Path image_path;
    // Carries the number and control byte from a TRACK line to the INDEX lines below it.
    CdTrackEntry current{kCdDataTrack, 1, 0};
    std::vector<CdTrackEntry> tracks;
    std::array<char, 512> line{};
    std::array<std::string_view, 8> words;
    while (sheet && txtfile_read_line(sheet, line)) {
        if (str_split_args(line, words) < 3) {
            continue;
        }
        if (str_equal_nocase(words[0], "FILE")) {
            // A sheet may give each track a file of its own. The first holds the data track, and only it
            // is read; the tracks of the others would lie nowhere in it.
            if (!image_path.empty()) {
                break;
            }
            const bool rooted = words[1].starts_with('/') || words[1].starts_with('\\');
            image_path = path_join(rooted ? std::string_view{} : folder.view(), words[1]);
        } else if (str_equal_nocase(words[0], "TRACK")) {
            current.number = static_cast<u8>(str_parse_int(words[1]));
            if (str_equal_nocase(words[2], "MODE1/2352")) {
                current.control = kCdDataTrack;
            } else if (str_equal_nocase(words[2], "AUDIO")) {
                current.control = kCdAudioTrack;
            }
        } else if (str_equal_nocase(words[0], "INDEX") && tracks.size() < kCdMaxTracks) {
            current.start_sector = cdimg_msf_to_lba(words[2]);
            // A track with INDEX 00 and INDEX 01 thus leaves two entries with the same number,
            // differing only in start sector.
            tracks.push_back(current);
        }
    }
    return {image_path, std::move(tracks)};
}

bool cdimg_read_cue(SxsiDevice& device, std::string_view path) {
    const CueSheet sheet = read_sheet(path);
    return cdimg_open_image(device, sheet.image, sheet.tracks);
}

bool is_cue_sheet(std::string_view path) {
    return str_equal_nocase(path_extension(path), "cue");
}

}  // namespace

bool cdimg_open(SxsiDevice& device, std::string_view path) {
    return is_cue_sheet(path) ? cdimg_read_cue(device, path) : cdimg_open_image(device, path, {});
}

Path cdimg_image_file(std::string_view path) {
    if (is_cue_sheet(path)) {
        // The sheet is parsed anew, and the image itself is not opened. Without a FILE line the
        // path comes back empty.
        return read_sheet(path).image;
    }
    Path file;
    file.assign(path);
    return file;
}

}  // namespace mge
