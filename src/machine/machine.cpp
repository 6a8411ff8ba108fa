#include "machine/machine.h"

#include <algorithm>

#include "core/cpu/cpu.h"
#include "core/host.h"
#include "core/iobus/iobus.h"
#include "core/memory/memory.h"
#include "core/scheduler/pacer.h"
#include "core/settings/settings.h"
#include "devices/artic.h"
#include "devices/calendar.h"
#include "devices/mouse.h"
#include "devices/pic.h"
#include "devices/rs232c.h"
#include "firmware/rom_setup.h"
#include "firmware/text_bios.h"
#include "firmware/unstable_sector.h"
#include "machine/device_lists.h"
#include "machine/sound_setup.h"
#include "sound/boards/mpu98.h"
#include "sound/boards/sound_board.h"
#include "sound/boards/sound_bus.h"
#include "sound/generators/beeper.h"
#include "sound/stream/sound_stream.h"
#include "storage/disk_binding.h"
#include "storage/floppy_drive.h"
#include "storage/seek_sound.h"
#include "storage/sxsi.h"
#include "video/font/cg_window.h"
#include "video/font/font_files.h"
#include "video/font/font_rom.h"
#include "video/gdc/gdc.h"
#include "video/gdc/gdc_draw.h"
#include "video/render/layers.h"
#include "video/render/palette.h"
#include "video/render/screen_update.h"
#include "video/render/text_layer.h"
#include "video/vram.h"

namespace mge {

namespace {

constexpr u8 kBlankCode = 0x20;
constexpr u32 kFontClearedAtReset = 0x8000;
constexpr u8 kCdRomDevice = 2;
// On the EPSON models every 4 KB page of D0000h-DFFFFh takes writes until a board's ROM claims it.
constexpr u16 kEpsonAllPagesFree = 0xFFFF;

// The two parts of a frame, as they alternate in "VRAMwait".
enum Period : u8 { kDisplayPeriod, kRetracePeriod };

// Where each memory's pair of waits, for the display and the retrace, begins in "VRAMwait".
constexpr std::size_t kTextWaits = 0;
constexpr std::size_t kGraphicsWaits = 2;
constexpr std::size_t kGrcgWaits = 4;

bool machine_frame_active;

u8& memory_switch(std::size_t index) {
    return guest_memory[kMemorySwitches + index * kMemorySwitchStride];
}

void clear_memory() {
    std::ranges::fill(guest_area(0, kMainMemorySize), 0);
    std::ranges::fill(guest_area(kFontRom, kFontClearedAtReset), 0);
    for (const u32 plane : kPlanes) {
        std::ranges::fill(guest_area(kSecondPage + plane, kPlaneSize), 0);
    }
    for (std::size_t i = 0; i < machine_config.memory_switches.size(); ++i) {
        memory_switch(i) = machine_config.memory_switches[i];
    }
}

void enter_period(Period period) {
    const auto waits = std::span(machine_config.vram_waits).subspan(period);
    cpu.vram_wait_text = waits[kTextWaits];
    cpu.vram_wait_graphics = waits[kGraphicsWaits];
    cpu.vram_wait_grcg = waits[kGrcgWaits];
}

// A reset comes before any interrupt: the processor that asked for it acknowledges nothing more, and a
// request that was waiting is still there for the program that the reset returns to.
void run_slice() {
    if (cpu.reset_request) {
        cpu_soft_reset();
    }
    pic_service();
    if (cpu.remaining_clocks > 0) {
        cpu_run();
    }
    sched_advance();
}

}  // namespace

void machine_create() {
    cpu_clear_all();
    // No reset touches these.
    cg_rom = {};
    palette_log = {};
    palette_build_lcd_map();
    palette_build_lcd_greys();
    palette_build_base_tables();
    disp_reset_geometry();
    sxsi_init_table();
    fontrom_init();
    fontrom_load(machine_config.font_file, true);
    render_build_text_tables();
    gdcdraw_build_arc_table();
    fdd_clear_all();
    machine_open_sound();
    rs232c_init();
    mpu_init();
    ioport_build_classes();
}

void machine_destroy() {
    machine_close_sound();
    for (unsigned drive = 0; drive < kFloppyDriveCount; ++drive) {
        fdd_remove_image(drive);
    }
    diskbind_drop_pending();
    ioport_free_pages();
    mpu_close();
    rs232c_close();
    sxsi_disconnect_all();
    cpu_free_extmem();
}

void machine_reset_processor() {
    sched_clear();
    cpu_power_on();
    cpu_size_extmem(machine_settings.ext_mb * kMegabyte);
    cpu.v30_flag = (machine_settings.dip[2] & kDip3V30) ? 1 : 0;
    cpu.epson_free_pages = machine_settings.is_epson() ? kEpsonAllPagesFree : 0;
}

void machine_reset_sound() {
    snd_set_clock_ratio();
    buzz_update_ratio();
    snd_reset();
    seeksnd_attach_stream();
}

void machine_reset_devices() {
    ioport_reset_devices();
    sbus_reset_devices();
    board_reset(machine_settings.sound_board);
}

void machine_bind_devices() {
    mem_select_rom_map(machine_settings.is_epson() ? RomMap::Epson : RomMap::Normal);
    ioport_build_pages();
    ioport_bind_devices();
    sbus_bind_devices();
    board_bind();
}

void machine_reset() {
    hostsnd_mute(MuteReason::Busy);
    if (machine_sound_reinit_pending) {
        machine_sound_reinit_pending = false;
        machine_close_sound();
        machine_open_sound();
    }

    clear_memory();
    machine_settings = settings_from_config(machine_config);
    if (!(machine_settings.disk_interface & kDiskInterfaceSasi)) {
        sxsi_set_kind(kCdRomDevice, SxsiDeviceKind::None);
    }
    machine_reset_processor();
    diskbind_attach_hdds();
    machine_reset_sound();
    fdd_reset();
    bios_unstable_clear();
    bios_fill_text_vram(kBlankCode, kWhiteText);
    machine_reset_devices();
    machine_bind_devices();

    seeksnd_reset();
    calendar_sync_host();
    vram_reset_access_mode();
    // The blinking starts again with the display unit.
    text_display = {};
    palette_refresh(true);
    bios_install_firmware();
    cpu_set_start_vector();

    config_changes &= kMachineConfigChanged | kHostConfigChanged;
    pace_reset();
    hostsnd_unmute(MuteReason::Busy);
}

// Without the test firmware the BIOS writes its default switches at every reset, which are none of the
// user's: the configuration keeps the user's for when the firmware runs again.
void machine_save_memswitch() {
    if (!machine_config.run_test_firmware) {
        return;
    }
    for (std::size_t i = 0; i < machine_config.memory_switches.size(); ++i) {
        if (machine_config.memory_switches[i] != memory_switch(i)) {
            machine_config.memory_switches[i] = memory_switch(i);
            config_changes |= kMachineConfigChanged;
        }
    }
}

void machine_run_frame(bool draw) {
    machine_draw_frame = draw;
    mouse_sync_frame();
    palette_begin_frame_events();

    machine_frame_active = true;
    enter_period(kDisplayPeriod);
    gdc_end_retrace();
    sched_arm(EventId::Frame, static_cast<s32>(gdc.display_clocks), machine_vsync_start, From::LastDeadline);
    while (machine_frame_active) {
        run_slice();
    }

    artic_update();
    mpu_poll_input();
    diskbind_tick();
    calendar_tick(gdc.display_clocks + gdc.blanking_clocks, machine_settings.real_clock);
    snd_sync();

    if (machine_reset_pending) {
        machine_reset_pending = false;
        machine_save_memswitch();
        machine_reset();
    }
}

namespace {

// The chips take their parameters as they come, and a frame shows the display areas and pitch that the guest
// wrote before it. Each unit's queue is otherwise emptied at one edge of the retrace only, and the picture
// made at the other would show a page flipped beside the old areas, or new graphics under the old text.
void render_written_screen() {
    gdc_process_fifo(GdcId::Text);
    gdc_process_fifo(GdcId::Graphic);
    render_update_screen();
}

}  // namespace

void machine_vsync_start(EventItem& /*item*/) {
    enter_period(kRetracePeriod);
    gdc_process_fifo(GdcId::Text);
    gdc_begin_retrace();
    sched_arm(EventId::Frame, static_cast<s32>(gdc.blanking_clocks), machine_vsync_end, From::LastDeadline);
    if (machine_config.display_sync) {
        render_written_screen();
    }
}

void machine_vsync_end(EventItem& /*item*/) {
    gdc_process_fifo(GdcId::Graphic);
    machine_frame_active = false;
    gdc_end_retrace();
    if (!machine_config.display_sync) {
        render_written_screen();
    }
    // An interrupt that the guest has not taken is withdrawn, and raised again at the next retrace.
    if (pic.master.irr & pic_bit(kIrqVsync)) {
        gdc_defer_vsync_irq();
    }
}

}  // namespace mge
