// The bank at A0000h: text VRAM with the memory switches, and the character generator's window.

#pragma once

#include "core/memory/memory.h"

namespace mge {

extern const MemBankHandlers kTextBank;

}  // namespace mge
