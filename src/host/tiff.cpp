// TIFF output through libtiff.
#include "host/tiff.h"

#if MICROREYES_HAVE_TIFF
#include <tiffio.h>
#endif

namespace sim {

// Writes an RgbImage as an uncompressed RGB TIFF, one scanline at a time from the top. Without
// libtiff the same functions still build, but tiff_available and write_tiff return false.
bool tiff_available() {
    return MICROREYES_HAVE_TIFF != 0;
}

bool write_tiff(const std::string& path, const RgbImage& image) {
#if MICROREYES_HAVE_TIFF
    // Rows are read by pointer below, so the buffer must match the size exactly. The cast makes
    // the product size_t: 40000 x 40000 x 3 is 4.8e9, too large for 32 bits.
    if (image.width == 0 || image.height == 0 ||
        image.rgb.size() != static_cast<size_t>(image.width) * image.height * 3)
        return false;
    // libtiff's own messages would go to the error stream; the caller reports
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    if (tif == nullptr)
        return false;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, image.width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, image.height);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    // Each row is its own strip, 1920 bytes at a width of 640.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 1);
    bool ok = true;
    for (uint32_t y = 0; ok && y < image.height; ++y) {
        // libtiff takes a non-const row
        uint8_t* row =
            const_cast<uint8_t*>(image.rgb.data()) + static_cast<size_t>(y) * image.width * 3;
        ok = TIFFWriteScanline(tif, row, y, 0) == 1;
    }
    // Reached after a failed row too, so the handle is released either way.
    TIFFClose(tif);
    return ok;
#else
    (void)path;
    (void)image;
    return false;
#endif
}

} // namespace sim
