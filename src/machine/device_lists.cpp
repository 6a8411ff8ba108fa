/*
 * Takes the main board's devices through two passes over one constant table, one calling their
 * reset hooks and one their port hooks. machine_reset runs the reset pass first and the binding
 * pass after it, with the sound boards' resets in between, so a device has its starting state
 * before its ports are attached.
 */
#include "machine/device_lists.h"

#include "core/iobus/iobus.h"
#include "core/settings/settings.h"
#include "devices/artic.h"
#include "devices/control_port.h"
#include "devices/cpu_ports.h"
#include "devices/dmac.h"
#include "devices/epson_rom_control.h"
#include "devices/keyboard.h"
#include "devices/memory_windows.h"
#include "devices/mouse.h"
#include "devices/pic.h"
#include "devices/pit.h"
#include "devices/printer.h"
#include "devices/rs232c.h"
#include "devices/small_ports.h"
#include "devices/system_port.h"
#include "devices/upd4990.h"
#include "storage/fdc.h"
#include "video/crtc.h"
#include "video/egc/egc.h"
#include "video/font/cg_window.h"
#include "video/gdc/gdc.h"

namespace mge {

namespace {

struct Device {
    DeviceHook power_on;  // null for a device without state
    // Must not be null: the binding pass calls it without a check.
    DeviceHook attach_ports;
};

// Where two devices claim a port, the later one has it.
constexpr Device kDevices[] = {
    {cgwindow_power_on, cgwindow_attach_ports}, {nullptr, cpuport_attach_ports},
    {crtc_power_on, crtc_attach_ports},         {dmac_power_on, dmac_attach_ports},
    {gdc_power_on, gdc_attach_ports},           {fdc_power_on, fdc_attach_ports},
    {kbd_power_on, kbd_attach_ports},           {nmi_power_on, nmi_attach_ports},
    {pic_power_on, pic_attach_ports},           {printer_power_on, printer_attach_ports},
    {rs232c_power_on, rs232c_attach_ports},     {sysport_power_on, sysport_attach_ports},
    {upd4990_power_on, upd4990_attach_ports},   {port51_power_on, port51_attach_ports},
    {pit_power_on, pit_attach_ports},           {mouse_power_on, mouse_attach_ports},
    {artic_power_on, artic_attach_ports},       {egc_power_on, egc_attach_ports},
    {ctlport_power_on, ctlport_attach_ports},   {necio_power_on, necio_attach_ports},
    {romctl_power_on, romctl_attach_ports},     {ems_power_on, ems_attach_ports},
};

}  // namespace

void ioport_reset_devices() {
    for (const Device& device : kDevices) {
        // The cpuport entry has no reset hook, so it is passed over here and still gets its ports
        // when binding.
        if (device.power_on) {
            device.power_on();
        }
    }
}

void ioport_bind_devices() {
    // Reads machine_settings as it stands, so a reset has to refresh it from the configuration
    // before binding.
    ioport_set_wait(machine_settings.multiple);
    for (const Device& device : kDevices) {
        device.attach_ports();
    }
}

}  // namespace mge
