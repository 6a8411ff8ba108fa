// The port handlers that gdc_attach_ports gathers from the other files of the GDC pair.

#pragma once

#include "base/types.h"
#include "core/iobus/iobus.h"

namespace mge {

// gdc_commands.cpp
void gdc_text_write_param(Port port, u8 value);
void gdc_text_write_command(Port port, u8 value);
u8 gdc_text_read_data(Port port);
void gdc_graph_write_param(Port port, u8 value);
void gdc_graph_write_command(Port port, u8 value);
u8 gdc_graph_read_data(Port port);

// gdc_timing.cpp
u8 gdc_text_read_status(Port port);
u8 gdc_graph_read_status(Port port);

// gdc_palette.cpp
void gdc_write_palette_a8(Port port, u8 value);
void gdc_write_palette_aa(Port port, u8 value);
void gdc_write_palette_ac(Port port, u8 value);
void gdc_write_palette_ae(Port port, u8 value);

}  // namespace mge
