// CD images: ISO files of 2048-byte sectors, raw files of 2352-byte sectors, and cue sheets that name one.
// Only data sectors are read. Not emulated: audio play.

#pragma once

#include <array>
#include <span>
#include <string_view>

#include "base/host_file.h"
#include "base/types.h"

namespace mge {

struct SxsiDevice;

constexpr u32 kCdMaxTracks = 99;

// A track's control byte.
constexpr u8 kCdDataTrack = 0x14;
constexpr u8 kCdAudioTrack = 0x10;
constexpr u8 kCdLeadOut = 0xAA;  // a track number

// The device's media type.
constexpr u8 kCdHasData = 0x10;
constexpr u8 kCdHasAudio = 0x20;

struct CdTrackEntry {
    u8 control;
    u8 number;
    u32 start_sector;

    bool operator==(const CdTrackEntry&) const = default;
};

struct CdImage {
    HostFile file;
    u32 file_sector_size = 0;
    u32 track_count = 0;
    std::array<CdTrackEntry, kCdMaxTracks + 1> tracks{};  // the lead-out follows the last
    Path path;                                            // of the sectors, never of a cue sheet
};

// Gives the device the image, its geometry and its handlers.
bool cdimg_open(SxsiDevice& device, std::string_view path);
// The file that holds the sectors: the image that a cue sheet names, or the file itself.
Path cdimg_image_file(std::string_view path);

}  // namespace mge
