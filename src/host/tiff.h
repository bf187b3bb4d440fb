// TIFF output of a picture (host build only), through libtiff where the build
// found it.
#pragma once

#include <string>

#include "host/png.h"

namespace sim {

// Whether this build writes TIFF files.
bool tiff_available();

// Writes an 8-bit RGB TIFF of `image` (top row first). False when the file
// cannot be written, the picture is empty or the build has no libtiff.
bool write_tiff(const std::string& path, const RgbImage& image);

} // namespace sim
