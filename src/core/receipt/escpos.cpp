#include "core/receipt/escpos.h"

#include <algorithm>

#include "core/receipt/line_wrap.h"

namespace vendaro {

namespace {

constexpr char ESC = 0x1B;
constexpr char GS = 0x1D;
constexpr char FS = 0x1C;
constexpr char LF = 0x0A;

void Put(std::string& out, std::initializer_list<int> bytes) {
    for (const int b : bytes) {
        out += static_cast<char>(b & 0xFF);
    }
}

void Align(std::string& out, int how) {
    Put(out, {ESC, 'a', how});
}

void SelectPage(std::string& out, CodePage page, int number) {
    if (page == CodePage::Utf8) {
        // FS ( C, function 48: the character encoding, 2 = UTF-8.
        Put(out, {FS, '(', 'C', 2, 0, 48, 2});
        return;
    }
    // Printers sold for Chinese or Japanese text start in double-byte mode, which would read
    // the page's upper half as halves of ideographs: leave it first.
    Put(out, {FS, '.'});
    Put(out, {ESC, 't', std::clamp(number, 0, 255)});
}

// GS v 0 in bands: many printers take at most a few hundred rows in one command.
void Raster(std::string& out, const MonoBitmap& picture) {
    constexpr int kBand = 255;
    const int bytes = picture.bytesPerRow();
    for (int top = 0; top < picture.height; top += kBand) {
        const int rows = std::min(kBand, picture.height - top);
        Put(out, {GS, 'v', '0', 0, bytes & 0xFF, bytes >> 8, rows & 0xFF, rows >> 8});
        const auto begin = picture.bits.begin() + static_cast<std::ptrdiff_t>(top) * bytes;
        out.append(begin, begin + static_cast<std::ptrdiff_t>(rows) * bytes);
    }
}

// GS ( k, the printer's own QR symbol: model 2, modules of 6 dots, error correction M.
void QrCode(std::string& out, const std::string& data) {
    const std::size_t stored = data.size() + 3;
    Put(out, {GS, '(', 'k', 4, 0, 49, 65, 50, 0});
    Put(out, {GS, '(', 'k', 3, 0, 49, 67, 6});
    Put(out, {GS, '(', 'k', 3, 0, 49, 69, 49});
    Put(out, {GS, '(', 'k', static_cast<int>(stored & 0xFF), static_cast<int>(stored >> 8), 49, 80, 48});
    out += data;
    Put(out, {GS, '(', 'k', 3, 0, 49, 81, 48});
}

// ESC p: the drawer on pin 2, 50 ms on, 500 ms off (units of 2 ms).
void DrawerPulse(std::string& out) {
    Put(out, {ESC, 'p', 0, 25, 250});
}

}  // namespace

std::string EscPosDocument(const std::vector<EscPosLine>& lines, const EscPosOptions& options) {
    std::string out;
    Put(out, {ESC, '@'});
    SelectPage(out, options.page, options.pageNumber);

    if (options.logo && options.logo->width > 0 && options.logo->height > 0) {
        Align(out, 1);
        Raster(out, *options.logo);
        Align(out, 0);
    }

    for (const EscPosLine& line : lines) {
        // Folded before wrapping, so that a stand-in of several letters is counted in the width.
        const std::string folded = FoldToPage(line.text, options.page);
        if (line.doubleHeight) {
            Put(out, {ESC, '!', 0x10});
        }
        for (const std::string& printed : WrapLine(folded, options.charsPerLine)) {
            out += EncodeForPage(printed, options.page);
            out += LF;
        }
        if (line.doubleHeight) {
            Put(out, {ESC, '!', 0x00});
        }
    }

    if (!options.qr.empty() && options.qr.size() <= kEscPosQrMaxBytes) {
        Align(out, 1);
        QrCode(out, options.qr);
        out += LF;
        Align(out, 0);
    }

    switch (options.cut) {
        case PaperCut::None:
            Put(out, {ESC, 'd', 4});
            break;
        case PaperCut::Full:
            // GS V 65: feed to the cutter, then cut, so that the last line is not cut off.
            Put(out, {GS, 'V', 65, 0});
            break;
        case PaperCut::Partial:
            Put(out, {GS, 'V', 66, 0});
            break;
    }
    if (options.openDrawer) {
        DrawerPulse(out);
    }
    return out;
}

std::string EscPosDrawerPulse() {
    std::string out;
    Put(out, {ESC, '@'});
    DrawerPulse(out);
    return out;
}

}  // namespace vendaro
