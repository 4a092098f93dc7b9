#pragma once
// The single-byte code pages receipt printers print in, and the UTF-8 some of them take. The text
// of the register is UTF-8; a printer's page holds far fewer characters, so a character the page
// lacks is printed as the nearest one it has: a letter without its mark (ǎ as a, ṡ as s), a
// plain quotation mark for typographic ones, never a question mark.
#include <cstdint>
#include <string>
#include <string_view>

namespace vendaro {

enum class CodePage {
    Cp852 = 0,        // PC Latin 2, the usual page of receipt printers sold here
    Windows1250 = 1,  // the Central European Windows page
    Utf8 = 2,         // the printer's own UTF-8 mode
};

// "CP852", "Windows-1250", "UTF-8".
std::string_view CodePageName(CodePage page);
// The number the ESC t command selects the page with on most printers (Epson's numbering); each
// printer is free to number its tables otherwise, so the shop may change it. -1 for UTF-8,
// which has a command of its own.
int UsualPageNumber(CodePage page);

// True when the page has a character for the code point.
bool PageHas(CodePage page, std::uint32_t codePoint);

// The text with every character the page lacks replaced by its nearest printable stand-in (a
// letter without the mark, "EUR" for the euro sign on a page without it), still UTF-8. Marks
// written as separate combining characters join their letter first. A character without any
// stand-in (a picture, a letter of another script) becomes "_". UTF-8 keeps everything but
// malformed bytes, which become "_" too.
std::string FoldToPage(std::string_view utf8, CodePage page);

// The text as the printer's bytes: FoldToPage, then each character as its byte in the page.
std::string EncodeForPage(std::string_view utf8, CodePage page);

}  // namespace vendaro
