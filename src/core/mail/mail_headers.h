#pragma once
// Header texts of an outgoing message: RFC 2047 encoded words for text that is not plain ASCII,
// mailboxes, the date, and a check that an address is safe to hand to the SMTP client.
#include <string>
#include <string_view>

#include "core/base/clock.h"

namespace vendaro {

// Header text as it may appear after "Name: ". Control characters (CR and LF among them) become
// spaces, so a text cannot add header lines. Printable ASCII stays as it is; anything else, a
// text holding "=?" or one too long for a header line becomes UTF-8 B encoded words of at most
// 75 characters, folded onto continuation lines.
std::string EncodeHeaderText(std::string_view text);

// "Name <address>", the name quoted or encoded as needed; just the address when name is empty.
std::string FormatMailbox(std::string_view name, std::string_view address);

// RFC 5322 date, e.g. "Fri, 13 Dec 2024 10:05:00 +0100" (English names whatever the locale).
std::string FormatMailDate(const LocalTime& t);

// An address the client can put into MAIL FROM / RCPT TO and a header unchanged: one "@" with
// text on both sides, no blanks, control characters or the characters <>()[]\,;:" and at most
// 254 bytes. Letters beyond ASCII are allowed (internationalised addresses).
bool IsUsableAddress(std::string_view address);

}  // namespace vendaro
