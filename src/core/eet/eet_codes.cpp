/*
 * Derives the two codes from a raw signature. PKP is its Base64, and BKP is the SHA-1 of the same
 * raw bytes in upper-case hexadecimal, split into groups by GroupBkp.
 */
#include "core/eet/eet_codes.h"

#include <openssl/evp.h>
#include <openssl/sha.h>

#include "core/base/base64.h"
#include "core/eet/eet_signer.h"

namespace vendaro {

namespace {
// The only raw signature length CodesFromSignature accepts; any other throws.
constexpr std::size_t kSignatureSize = 256;
}  // namespace

std::string GroupBkp(std::string_view hex) {
    std::string out;
    out.reserve(hex.size() + hex.size() / 8);
    for (std::size_t i = 0; i < hex.size(); ++i) {
        out += hex[i];
        // For the 40 hex digits of a SHA-1 this gives 5 groups and 4 dashes, with no dash after
        // the last digit.
        if ((i + 1) % 8 == 0 && i + 1 < hex.size()) {
            out += '-';
        }
    }
    return out;
}

SecurityCodes CodesFromSignature(std::string_view raw) {
    if (raw.size() != kSignatureSize) {
        throw EEETSignerException("Chyba při podepisování, funkce: TransCtx.result.size <> SIGSIZE");
    }
    unsigned char digest[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(raw.data()), raw.size(), digest);
    static const char* hex = "0123456789ABCDEF";
    std::string bkp;
    for (unsigned char b : digest) {
        bkp += hex[b >> 4];
        bkp += hex[b & 0x0F];
    }
    return {Base64(raw), GroupBkp(bkp)};
}

}  // namespace vendaro
