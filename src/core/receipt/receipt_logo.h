#pragma once
// The shop's logo for receipt printers: a PNG picture made black and white (error diffusion, so
// that grey shades print as dot patterns) and narrowed to the printer's width when wider.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/receipt/escpos.h"

namespace vendaro {

struct LogoOutcome {
    std::optional<MonoBitmap> picture;
    std::string problem;  // a Czech sentence when there is no picture
};

// Reads the PNG file (any colour type and bit depth, transparency shown as white paper; not
// interlaced) and fits it to at most maxWidth dots.
LogoOutcome LoadReceiptLogo(const std::filesystem::path& png, int maxWidth);
// The same from the file's bytes; name is used in the messages.
LogoOutcome DecodeReceiptLogo(std::string_view bytes, std::string_view name, int maxWidth);

}  // namespace vendaro
