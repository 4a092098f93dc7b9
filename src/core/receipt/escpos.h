#pragma once
// ESC/POS, the command language of receipt printers: the bytes of one receipt for a printer
// reached through a raw queue. The text is printed in the printer's code page, wrapped at the
// receipt's width like the text printer's lines; a line may be printed in double height (the
// total), the shop's logo above the text, a QR code below it, the paper cut and the cash drawer
// opened at the end, each only when asked for.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/receipt/code_page.h"

namespace vendaro {

// A black-and-white picture, row by row, each row (width + 7) / 8 bytes, the leftmost pixel in
// the highest bit, 1 for black: the printer's raster format.
struct MonoBitmap {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bits;
    int bytesPerRow() const { return (width + 7) / 8; }
    // The byte that holds the dot at x, y (both within the picture).
    std::size_t byteOf(int x, int y) const {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(bytesPerRow()) +
               static_cast<std::size_t>(x / 8);
    }
    bool black(int x, int y) const { return (bits[byteOf(x, y)] & (0x80 >> (x % 8))) != 0; }
};

enum class PaperCut {
    None = 0,  // the paper is fed past the tear bar instead
    Full = 1,
    Partial = 2,  // a point is left uncut: the receipt hangs until torn off
};

struct EscPosLine {
    std::string text;  // UTF-8
    bool doubleHeight = false;
};

struct EscPosOptions {
    CodePage page = CodePage::Cp852;
    int pageNumber = 18;    // ESC t's number of the page in this printer; unused for UTF-8
    int charsPerLine = 45;  // lines are wrapped at this width (WrapLine)
    PaperCut cut = PaperCut::Full;
    bool openDrawer = false;         // a pulse to the cash drawer after the receipt
    std::optional<MonoBitmap> logo;  // printed centred above the text
    std::string qr;                  // data of a QR code printed centred after the text; empty: none
};

// The bytes of one print job: initialise, select the code page, the logo, the lines, the QR
// code, the cut and the drawer pulse.
std::string EscPosDocument(const std::vector<EscPosLine>& lines, const EscPosOptions& options);

// A job that only opens the cash drawer (initialise, pulse).
std::string EscPosDrawerPulse();

// The largest QR data the printer's QR command takes (a version 40 symbol, level L, bytes).
inline constexpr std::size_t kEscPosQrMaxBytes = 2953;

}  // namespace vendaro
