// The sections of the state file, and how each kind is written, checked and read.

#pragma once

#include <span>
#include <string_view>

#include "machine/statefile/snap_file.h"

namespace mge {

enum class SnapSectionKind : u16 {
    Raw,  // a record as it stands
    End,
    CommDevice,
    Dma,
    Egc,
    Epson,
    Event,
    ExtendedMemory,
    FloppyFiles,
    SoundBoard,
    UserCharacters,
    Memory,
    HardDiskFiles,
    Optional,  // written only while it holds anything: a file without it is whole
};

struct SnapSectionSpec {
    std::string_view name;
    SnapSectionKind kind;
    bool (*write)(SnapFile& file);
    SnapResult (*read)(SnapFile& file);
    u32 size = 0;  // of a raw or memory section; that of any other follows from its data
    u16 version = 0;
};

// In file order. The first is the machine's settings, by which all others are read.
std::span<const SnapSectionSpec> snap_sections();

// Looks at the section that the file has just reached, and changes nothing in the machine.
SnapResult snap_check_section(SnapFile& file, const SnapSectionSpec& row);

// Whether a state of the present MachineSettings would be incomplete without the section.
bool snap_section_is_required(const SnapSectionSpec& row);

// --- tagged_sections.cpp

bool snap_write_dma(SnapFile& file);
SnapResult snap_read_dma(SnapFile& file);
bool snap_write_events(SnapFile& file);
SnapResult snap_read_events(SnapFile& file);

// --- disk_sections.cpp

bool snap_write_floppies(SnapFile& file);
SnapResult snap_check_floppies(SnapFile& file);
SnapResult snap_read_floppies(SnapFile& file);
// Only while the controller formats a track of a D88 image.
bool snap_write_floppy_format(SnapFile& file);
SnapResult snap_read_floppy_format(SnapFile& file);
bool snap_write_hard_disks(SnapFile& file);
SnapResult snap_check_hard_disks(SnapFile& file);
SnapResult snap_read_hard_disks(SnapFile& file);

// Keys that were down at the save come up once the load is over.
void snap_lift_held_keys();
// The processor halted at a HLT at CS:IP, unless the file said that it had not run yet.
void snap_resume_halt();
// The repeats of a read with a data error go on from where the file says, or start afresh.
void snap_resume_unstable_read();

// --- sound_section.cpp

bool snap_write_sound_board(SnapFile& file);
SnapResult snap_read_sound_board(SnapFile& file);

}  // namespace mge
