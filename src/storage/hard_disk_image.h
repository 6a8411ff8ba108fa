// Hard-disk images: thd, nhd and hdi, told apart by the extension. Each is a header that gives the
// geometry, followed by all sectors in order.

#pragma once

#include <string_view>

#include "storage/sxsi.h"

namespace mge {

// Gives the device the file, its geometry and its handlers.
bool hdimg_open(SxsiDevice& device, std::string_view path);

}  // namespace mge
