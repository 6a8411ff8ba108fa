// Saving, checking and loading the machine, section by section.

#include "machine/statefile/state_file.h"

#include <algorithm>
#include <vector>

#include "core/cpu/cpu.h"
#include "core/host.h"
#include "devices/dmac.h"
#include "devices/rs232c.h"
#include "machine/machine.h"
#include "machine/statefile/sections.h"
#include "sound/boards/mpu98.h"
#include "storage/seek_sound.h"
#include "storage/sxsi.h"
#include "video/render/screen_update.h"
#include "video/vram.h"

namespace mge {

namespace {

// Null for a name that the table does not have.
const SnapSectionSpec* current_section(const SnapFile& file) {
    const std::span sections = snap_sections();
    const auto row = std::ranges::find(sections, str_view(file.section.name), &SnapSectionSpec::name);
    return row != sections.end() ? &*row : nullptr;
}

// Visits the sections up to and with the last, or until one fails.
SnapResult visit_sections(SnapFile& file, auto visit) {
    SnapResult result = kSnapOk;
    while (result != kSnapFailed && snap_next_section(file)) {
        const SnapSectionSpec* row = current_section(file);
        result |= row != nullptr ? visit(file, *row) : kSnapUnknown;
        if (row != nullptr && row->kind == SnapSectionKind::End) {
            return result;
        }
    }
    return kSnapFailed;
}

// Everything after the settings, in any order; but a machine has each part once, and lacks none.
SnapResult read_parts(SnapFile& file) {
    std::vector seen{&snap_sections().front()};
    const auto was_seen = [&seen](const SnapSectionSpec& row) { return std::ranges::count(seen, &row) != 0; };
    const SnapResult result = visit_sections(file, [&](SnapFile& at, const SnapSectionSpec& row) {
        if (was_seen(row)) {
            return kSnapFailed;
        }
        seen.push_back(&row);
        return row.read(at);
    });
    const bool complete = std::ranges::all_of(snap_sections(), [&](const SnapSectionSpec& row) {
        return was_seen(row) || !snap_section_is_required(row);
    });
    return result | snap_result(complete && is_loadable(scheduler, cpu));
}

void refresh_screen_and_memory_map() {
    render_request_full_update();
    mem_select_vram_mode(vram_access_mode);
}

}  // namespace

bool snap_save(std::string_view path) {
    auto file = snap_open_write(path);
    if (!file) {
        return false;
    }
    // The next frame follows on from a deadline that is not in the file: a loaded machine takes it to be 0.
    sched_count_from(EventId::Frame);
    const bool written = std::ranges::all_of(snap_sections(), [&file](const SnapSectionSpec& row) {
        return snap_begin_section(*file, row.name, row.version) && row.write(*file);
    });
    return snap_close(std::move(file)) && written;
}

SnapResult snap_check(std::string_view path, std::span<char> report) {
    const auto file = snap_open_read(path, report);
    return file ? visit_sections(*file, snap_check_section) : kSnapFailed;
}

SnapResult snap_load(std::string_view path) {
    const SnapSectionSpec& settings = snap_sections().front();
    const auto file = snap_open_read(path);
    if (!file || !snap_next_section(*file) || current_section(*file) != &settings) {
        return kSnapFailed;
    }
    hostsnd_mute(MuteReason::Busy);
    rs232c_reset_device();
    mpu_reset_device();
    sxsi_disconnect_all();

    SnapResult result = settings.read(*file);
    machine_reset_processor();
    machine_reset_sound();
    machine_reset_devices();
    if (result == kSnapOk) {
        result = read_parts(*file);
    }
    snap_resume_halt();
    snap_resume_unstable_read();
    // A file from before transfers had a pace of their own has a working channel without its event.
    dmac_keep_pace();
    machine_bind_devices();
    snap_lift_held_keys();
    refresh_screen_and_memory_map();
    seeksnd_resume_wait();
    seeksnd_follow_heads();
    hostsnd_unmute(MuteReason::Busy);
    return result;
}

}  // namespace mge
