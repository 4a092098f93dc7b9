// What a receipt printer is sent from files and texts of the data folder: the shop's logo (any
// file left under its name) and the text of a receipt (goods names typed or imported). Input: one
// byte choosing what to read, then the bytes.
//
// Properties: nothing crashes; a logo is either a picture no wider than asked, whose bits fill
// exactly its rows, or a refusal with a reason; the text in any page never holds a control byte
// (it would be a command to the printer); the ESC/POS document of the text ends with its cut.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/receipt/code_page.h"
#include "core/receipt/escpos.h"
#include "core/receipt/receipt_logo.h"
#include "fuzz_check.h"

using namespace vendaro;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::uint8_t choice = data[0];
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

    if (choice % 2 == 0) {
        const int width = 8 + (choice * 4);
        const Outcome<MonoBitmap> logo = DecodeReceiptLogo(bytes, "logo.png", width);
        if (logo) {
            FUZZ_CHECK(logo->width > 0 && logo->width <= width);
            FUZZ_CHECK(logo->height > 0);
            FUZZ_CHECK(logo->bits.size() == static_cast<std::size_t>(logo->bytesPerRow()) * logo->height);
        } else {
            FUZZ_CHECK(!logo.message().empty());
        }
        return 0;
    }

    for (CodePage page : {CodePage::Cp852, CodePage::Windows1250, CodePage::Utf8}) {
        for (const char c : EncodeForPage(bytes, page)) {
            FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
        }
    }
    EscPosOptions options;
    options.charsPerLine = 10 + choice % 40;
    const std::string document = EscPosDocument({{std::string(bytes), choice % 4 == 1}}, options);
    FUZZ_CHECK(document.size() >= 4 &&
               document.substr(document.size() - 4) == std::string("\x1D\x56\x41\x00", 4));
    return 0;
}
