#pragma once
// QR codes made on this machine (libqrencode) and written as PNG pictures: no network needed.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vendaro {

// The modules of a QR symbol, row by row, true for dark.
struct QrMatrix {
    int width = 0;
    std::vector<bool> dark;
    bool at(int x, int y) const { return dark[static_cast<std::size_t>(y) * width + x]; }
};

// The smallest symbol that holds the bytes at error correction level M (15 % of the symbol may be
// soiled or covered). Nothing when the data do not fit a QR symbol.
std::optional<QrMatrix> EncodeQr(std::string_view data);

// The quiet zone the standard asks for around a symbol, in modules.
inline constexpr int kQrQuietZone = 4;
// Pixels per module so that the symbol with its quiet zone is at most `pixels` wide, but at least
// kQrMinModuleSize: a code of one-pixel modules is not read even by a decoder given the file, so
// for a size below that the picture is larger and the screen scales it.
int QrModuleSizeFor(int symbolWidth, int pixels);
inline constexpr int kQrMinModuleSize = 2;
// The largest module size a picture is made with (a 177-module symbol is then 18,500 pixels wide).
inline constexpr int kQrMaxModuleSize = 100;

// A black-on-white PNG (1 bit grey) of the symbol with its quiet zone, moduleSize pixels per
// module (1 to kQrMaxModuleSize, clamped).
std::string QrPngBytes(const QrMatrix& symbol, int moduleSize);

// Encodes the data and writes the picture atomically; false (nothing written) when the data do not
// fit a symbol. WriteError when the file cannot be written.
bool WriteQrPng(const std::filesystem::path& file, std::string_view data, int moduleSize);

}  // namespace vendaro
