#pragma once
// The shop's logo for receipt printers: a PNG picture made black and white (error diffusion, so
// that grey shades print as dot patterns) and narrowed to the printer's width when wider.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/outcome.h"
#include "core/receipt/escpos.h"

namespace vendaro {

// Reads the PNG file (any colour type and bit depth, transparency shown as white paper; not
// interlaced) and fits it to at most maxWidth dots; refused with the Czech reason when the file
// cannot be read or is no picture the printer can take.
Outcome<MonoBitmap> LoadReceiptLogo(const std::filesystem::path& png, int maxWidth);
// The same from the file's bytes; name is used in the messages.
Outcome<MonoBitmap> DecodeReceiptLogo(std::string_view bytes, std::string_view name, int maxWidth);

}  // namespace vendaro
