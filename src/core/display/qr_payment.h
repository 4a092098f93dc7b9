#pragma once
// QR payment for the customer display: the Czech short payment descriptor (SPAYD) that Czech
// banking apps read, the account checks it needs, and the request address of a QR picture service
// for shops that use one instead of the local picture.
//
// SPAYD: "SPD*1.0*" followed by KEY:value fields joined by "*", keys in alphabetical order:
// ACC (IBAN), AM (amount, at most two decimals with a full stop, at most 10 characters), CC
// (currency), MSG (message, at most 60 characters), PT (payment type; "IP" asks for an instant
// payment). A "*" inside a value is written "%2A".
#include <optional>
#include <string>
#include <string_view>

#include "core/base/money.h"
#include "core/base/outcome.h"

namespace vendaro {

// Upper case without blanks: the form an IBAN is checked and sent in.
std::string NormalizeIban(std::string_view text);
// Two letters of the country, two check digits, then letters and digits, the length of the
// country's IBAN (15 to 34 for countries this program does not know), and the remainder 1 when
// the number is taken modulo 97 (ISO 13616). Blanks and lower case are accepted.
bool IsValidIban(std::string_view text);

// A Czech account number "prefix-number/bank" (the prefix and its dash optional; prefix up to 6
// digits, number 2 to 10 digits, bank code 4 digits) as its IBAN "CZkk..." without blanks.
// Nothing when the text is not such a number or the prefix or number fails the Czech weighted
// modulo-11 check (a mistyped digit would still give an IBAN with right check digits).
std::optional<std::string> CzechAccountToIban(std::string_view account);

// The IBAN of the QR account setting (an IBAN, or a Czech account number turned into one), or
// refused with the Czech hint shown instead of a code.
Outcome<std::string> ResolveQrAccount(std::string_view setting);

// "AM" of a total: two decimals and a full stop ("123.50"), rounded to hundredths with halves
// to even, as every money value of the register.
std::string SpaydAmount(Money total);
// The largest amount the AM field holds (10 characters: 9999999.99).
inline constexpr Money kSpaydMaxAmount = Money::fromRaw(99999999900);
// The most characters (code points) of a MSG value after escaping.
inline constexpr std::size_t kSpaydMessageMax = 60;

struct SpaydPayment {
    std::string account;   // the QR account setting: IBAN or Czech account number
    Money amount;          // the account's total
    std::string message;   // shown to the payer; cut to the field's limit
    bool instant = false;  // PT:IP
};
// The payload for the payment, or refused with why there is none: an account that is neither a
// valid IBAN nor a Czech account number, a total of zero or less (nothing to pay), a total beyond
// the AM field.
Outcome<std::string> ComposeSpayd(const SpaydPayment& payment);

// Percent-encoding of every byte but the unreserved characters of RFC 3986 (letters, digits,
// "-", ".", "_", "~"); UTF-8 text stays UTF-8 underneath.
std::string UrlEncode(std::string_view text);

// The request address of a QR picture service: the base address (a "/" added when it has none at
// its end), then "?ucet=", "&cena=", "&mena=CZK", "&okamzita=1", "&msg=", each value URL-encoded
// (an "&" or a blank in the message would otherwise break the request). cena is the number text of
// the total rounded to hundredths (halves to even), with a full stop ("123.5", "100").
std::string QrServiceUrl(std::string_view baseAddress, std::string_view account, Money total,
                         std::string_view message);

}  // namespace vendaro
