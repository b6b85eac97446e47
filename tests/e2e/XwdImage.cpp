/*
 * Decodes an X window dump held in memory into an RGB32 image. imageFromXwd() reads the header
 * fields, refuses formats it does not handle, finds where the pixels begin, and converts them row
 * by row. readPixel() assembles each pixel value in the dump's byte order, and channel() then
 * extracts each colour by the dump's own masks.
 */
#include "XwdImage.h"

#include <QtEndian>
#include <bit>
#include <cstdint>

namespace {

// Positions of the 32-bit fields of the dump header, which is always written most
// significant byte first.
enum HeaderField : int {
    headerSize = 0,
    pixmapFormat = 2,
    pixmapWidth = 4,
    pixmapHeight = 5,
    byteOrder = 7,
    bitsPerPixel = 11,
    bytesPerLine = 12,
    redMask = 14,
    greenMask = 15,
    blueMask = 16,
    colourCount = 19,
    headerFieldCount = 25,
};
constexpr std::uint32_t zPixmap = 2;
constexpr std::uint32_t lsbFirst = 0;
constexpr qsizetype colourEntrySize = 12;

// One colour channel of a pixel value, scaled to 0..255.
int channel(std::uint32_t pixel, std::uint32_t mask) {
    // An empty mask would otherwise lead to a shift by 32 and a division by zero.
    if (mask == 0) {
        return 0;
    }
    const std::uint32_t value = (pixel & mask) >> std::countr_zero(mask);
    const std::uint32_t top = mask >> std::countr_zero(mask);
    // For mask 0xF800, `top` is 31, so a value of 31 becomes 255 and 16 becomes 131. An 8-bit mask
    // leaves the value unchanged.
    return static_cast<int>(value * 255U / top);
}

std::uint32_t readPixel(const uchar* at, int bytes, bool littleEndian) {
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) {
        // Bytes 11 22 33 (hex) give 0x332211 when little-endian and 0x112233 otherwise.
        const int shift = littleEndian ? 8 * i : 8 * (bytes - 1 - i);
        value |= static_cast<std::uint32_t>(at[i]) << shift;
    }
    return value;
}

} // namespace

QImage imageFromXwd(const QByteArray& dump) {
    if (dump.size() < headerFieldCount * 4) {
        return {};
    }
    const auto* bytes = reinterpret_cast<const uchar*>(dump.constData());
    // Indexes count 32-bit words: field 4 starts at byte 16.
    auto field = [bytes](int index) { return qFromBigEndian<std::uint32_t>(bytes + 4 * index); };
    const int bitsPerPx = static_cast<int>(field(bitsPerPixel));
    if (field(pixmapFormat) != zPixmap || (bitsPerPx != 24 && bitsPerPx != 32)) {
        return {};
    }
    const int width = static_cast<int>(field(pixmapWidth));
    const int height = static_cast<int>(field(pixmapHeight));
    const qsizetype stride = field(bytesPerLine);
    // The colour map lies between header and pixels, even for true colour. A header of 107 bytes
    // and 256 entries put the first pixel at 107 + 3072 = 3179.
    const qsizetype pixelsAt = field(headerSize) + field(colourCount) * colourEntrySize;
    if (width <= 0 || height <= 0 || pixelsAt + stride * height > dump.size()) {
        return {};
    }
    const bool littleEndian = field(byteOrder) == lsbFirst;
    const std::uint32_t masks[3] = {field(redMask), field(greenMask), field(blueMask)};
    QImage image(width, height, QImage::Format_RGB32);
    const int pixelBytes = bitsPerPx / 8;
    for (int y = 0; y < height; ++y) {
        // Rows may be padded, so each start comes from the stride, not from the width.
        const uchar* line = bytes + pixelsAt + stride * y;
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const std::uint32_t pixel = readPixel(line + x * pixelBytes, pixelBytes, littleEndian);
            out[x] = qRgb(channel(pixel, masks[0]), channel(pixel, masks[1]), channel(pixel, masks[2]));
        }
    }
    return image;
}
