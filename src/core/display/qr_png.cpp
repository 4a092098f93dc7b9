/*
 * Turns bytes into a QR module matrix with libqrencode, then turns that matrix into a 1-bit grey
 * PNG built by hand. The scanlines are packed here and deflated with zlib. They are then wrapped
 * in IHDR, IDAT and IEND chunks, each with its length and CRC. EncodeQr feeds QrPngBytes,
 * QrModuleSizeFor picks the scale for a pixel width, and WriteQrPng chains encoding and atomic
 * writing.
 */
#include "core/display/qr_png.h"

#include <qrencode.h>
#include <zlib.h>

#include <algorithm>
#include <memory>

#include "core/base/atomic_file.h"
#include "core/base/errors.h"

namespace vendaro {

namespace {

// Deleter for the unique_ptr, so the QRcode from libqrencode is released on every return of
// EncodeQr.
struct QrFree {
    void operator()(QRcode* q) const { QRcode_free(q); }
};

void AppendBigEndian(std::string& out, std::uint32_t v) {
    out += static_cast<char>(v >> 24u);
    out += static_cast<char>((v >> 16u) & 0xFFu);
    out += static_cast<char>((v >> 8u) & 0xFFu);
    out += static_cast<char>(v & 0xFFu);
}

// A PNG chunk is the length of its data alone, then the type, then the data, then a CRC-32 over
// type and data together. That is why type and data are joined in body first.
void AppendChunk(std::string& png, std::string_view type, std::string_view data) {
    AppendBigEndian(png, static_cast<std::uint32_t>(data.size()));
    std::string body(type);
    body += data;
    png += body;
    const uLong crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(body.data()),
                            static_cast<uInt>(body.size()));
    AppendBigEndian(png, static_cast<std::uint32_t>(crc));
}

}  // namespace

std::optional<QrMatrix> EncodeQr(std::string_view data) {
    std::unique_ptr<QRcode, QrFree> code;
    // QRcode_encodeString takes a C string, which ends at the first NUL, so data holding one go
    // through QRcode_encodeData with their explicit length.
    if (data.find('\0') == std::string_view::npos) {
        // Mixed modes: the upper-case and digit runs of a payment descriptor take less room.
        const std::string text(data);
        // Version 0 lets the library choose the smallest version that fits, and the last argument
        // keeps the text case-sensitive.
        code.reset(QRcode_encodeString(text.c_str(), 0, QR_ECLEVEL_M, QR_MODE_8, 1));
    } else {
        code.reset(QRcode_encodeData(static_cast<int>(data.size()),
                                     reinterpret_cast<const unsigned char*>(data.data()), 0, QR_ECLEVEL_M));
    }
    if (!code) {
        return std::nullopt;
    }
    QrMatrix m;
    m.width = code->width;
    m.dark.resize(static_cast<std::size_t>(m.width) * m.width);
    for (std::size_t i = 0; i < m.dark.size(); ++i) {
        // Only bit 0 of each libqrencode byte is the module colour; the other bits are the
        // library's own flags.
        m.dark[i] = (code->data[i] & 1u) != 0;
    }
    return m;
}

int QrModuleSizeFor(int symbolWidth, int pixels) {
    const int modules = symbolWidth + 2 * kQrQuietZone;
    // Example: a 25-module symbol plus 8 quiet-zone modules is 33 modules, and 200 pixels give 6
    // per module (198 pixels). 50 pixels give 1, which is raised to kQrMinModuleSize.
    return std::clamp(modules > 0 ? pixels / modules : 1, kQrMinModuleSize, kQrMaxModuleSize);
}

std::string QrPngBytes(const QrMatrix& symbol, int moduleSize) {
    // Clamped again because callers such as WriteQrPng pass their own module size without
    // QrModuleSizeFor.
    moduleSize = std::clamp(moduleSize, 1, kQrMaxModuleSize);
    const int modules = symbol.width + 2 * kQrQuietZone;
    const auto side = static_cast<std::uint32_t>(modules * moduleSize);
    // One bit per pixel, rounded up to whole bytes: a 198-pixel side needs 25 bytes per row.
    const std::size_t rowBytes = (side + 7) / 8;

    // Scanlines: filter byte 0, then one bit per pixel, 1 for white.
    std::string raw;
    raw.reserve((rowBytes + 1) * side);
    std::string row(rowBytes, '\0');
    // Each module row is built once as a pixel row and then appended moduleSize times, each copy
    // with its own filter byte.
    for (int my = 0; my < modules; ++my) {
        std::fill(row.begin(), row.end(), '\0');
        for (std::uint32_t px = 0; px < side; ++px) {
            const int mx = static_cast<int>(px) / moduleSize;
            const int sx = mx - kQrQuietZone;
            const int sy = my - kQrQuietZone;
            const bool dark =
                sx >= 0 && sy >= 0 && sx < symbol.width && sy < symbol.width && symbol.at(sx, sy);
            // At grey depth 1, 0 is black and 1 is white, and the leftmost pixel is the top bit of
            // its byte, hence the 0x80 shifted right by the pixel's position.
            if (!dark) {
                row[px / 8] =
                    static_cast<char>(static_cast<unsigned char>(row[px / 8]) | (0x80u >> (px % 8)));
            }
        }
        for (int k = 0; k < moduleSize; ++k) {
            raw += '\0';
            raw += row;
        }
    }
    // compressBound gives room for any input of that size; compress2 writes the real compressed
    // size back into packedSize, and the resize below cuts the buffer to it.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packedSize, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
                  reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()), 9) != Z_OK) {
        throw Error("QR picture: compression failed");
    }
    packed.resize(packedSize);

    // The fixed eight-byte PNG signature that every PNG file starts with.
    std::string png("\x89PNG\r\n\x1A\n", 8);
    std::string header;
    AppendBigEndian(header, side);
    AppendBigEndian(header, side);
    header += '\x01';  // bit depth
    header += '\x00';  // grey
    header += '\x00';  // deflate
    header += '\x00';  // adaptive filtering (every line "none")
    header += '\x00';  // not interlaced
    AppendChunk(png, "IHDR", header);
    AppendChunk(png, "IDAT", packed);
    // IEND carries no data, so its CRC covers only the four type letters.
    AppendChunk(png, "IEND", {});
    return png;
}

bool WriteQrPng(const std::filesystem::path& file, std::string_view data, int moduleSize) {
    const auto symbol = EncodeQr(data);
    if (!symbol) {
        return false;
    }
    // The scale here is the caller's module size, clamped inside QrPngBytes, not one computed by
    // QrModuleSizeFor.
    WriteFileAtomic(file, QrPngBytes(*symbol, moduleSize));
    return true;
}

}  // namespace vendaro
