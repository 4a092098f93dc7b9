#pragma once
// A small ESC/POS reader for tests, written apart from the encoder: it walks the bytes a printer
// would get, names each command it knows, and decodes the printed text with iconv from the code
// page the printer was told to use. Anything it does not know is a failure, so a stray byte
// shows up instead of being read as text.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vendaro::testing {

struct EscPosPrintedLine {
    std::string text;  // UTF-8
    bool doubleHeight = false;
};

struct EscPosReading {
    // Every command in order as a short name with its arguments: "init", "kanji off",
    // "code table 18", "encoding utf-8", "mode 16", "align 1", "raster 2x3", "qr model 2",
    // "qr module 6", "qr level M", "qr store", "qr print", "feed 4", "cut full", "cut partial",
    // "drawer pin 2 50/500 ms".
    std::vector<std::string> commands;
    std::vector<EscPosPrintedLine> lines;
    std::string qrData;                     // the data of the last QR store
    std::vector<std::vector<bool>> raster;  // rows of the last raster picture, true for black
    std::string problem;                    // empty when every byte was understood
};

// charset: the iconv name the code table number stands for ("CP852", "CP1250"), used until the
// bytes select UTF-8.
EscPosReading ReadEscPos(std::string_view bytes, const std::string& charset);

// Decodes bytes of the charset to UTF-8 with iconv; "<undecodable>" on failure.
std::string DecodeWithIconv(std::string_view bytes, const std::string& charset);

}  // namespace vendaro::testing
