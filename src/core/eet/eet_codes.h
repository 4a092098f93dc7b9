#pragma once
// The two security codes of a sale: PKP, the taxpayer's RSA-SHA256 signature of the control
// string in Base64, and BKP, the SHA-1 of that signature in grouped hexadecimal.
#include <string>
#include <string_view>

namespace vendaro {

struct SecurityCodes {
    std::string pkp;  // 344 characters of Base64
    std::string bkp;  // 5 groups of 8 upper-case hex digits joined by "-"
};

// Codes of a raw 256-byte signature. EEETSignerException ("Chyba při podepisování, funkce:
// TransCtx.result.size <> SIGSIZE") for any other length.
SecurityCodes CodesFromSignature(std::string_view rawSignature);

// Inserts "-" after every 8th character unless it is the last one.
std::string GroupBkp(std::string_view hex);

}  // namespace vendaro
