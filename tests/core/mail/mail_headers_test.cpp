/*
 * Table-driven unit tests of the mail header helpers, with no server involved. They cover which
 * addresses may go into SMTP commands, the Date format, encoded header words, and mailbox
 * formatting.
 */
#include "core/mail/mail_headers.h"

#include <gtest/gtest.h>

namespace vendaro {
namespace {

TEST(IsUsableAddress, RefusesWhatCouldBreakTheCommands) {
    struct Case {
        const char* address;
        bool usable;
    };
    // Refused cases are anything that could end or add an SMTP command or address: spaces, tabs,
    // quotes, angle brackets, separators, CR LF, or anything other than exactly one @ with text on
    // both sides.
    const Case cases[] = {
        {"pokladna@example.cz", true},
        {"jiri.novak+uctenky@example.cz", true},
        {"jiří@příklad.cz", true},
        {"", false},
        {"bez-zavinace", false},
        {"@example.cz", false},
        {"pokladna@", false},
        {"a@b@example.cz", false},
        {"a b@example.cz", false},
        {"a@example.cz\r\nRCPT TO:<b@example.cz>", false},
        {"a@example.cz>", false},
        {"<a@example.cz", false},
        {"a@example.cz, b@example.cz", false},
        {"a@example.cz;b@example.cz", false},
        {"\"a\"@example.cz", false},
        {"a\t@example.cz", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsUsableAddress(c.address), c.usable) << c.address;
    }
    // 240 a's plus @example.cz is 251 characters and passes; 250 a's plus it is 261 characters and
    // fails, so the limit lies between those lengths.
    EXPECT_TRUE(IsUsableAddress(std::string(240, 'a') + "@example.cz"));
    EXPECT_FALSE(IsUsableAddress(std::string(250, 'a') + "@example.cz"));
}

TEST(FormatMailDate, EnglishNamesAndSignedOffset) {
    struct Case {
        LocalTime t;
        const char* expected;
    };
    // The cases show the weekday index (0 Sunday, 1 Monday, 5 Friday, 6 Saturday) and the UTC
    // offset in seconds. For example, -(3 * 3600 + 30 * 60) = -12600 prints as -0330.
    const Case cases[] = {
        {{2024, 12, 13, 10, 5, 0, 0, 5, 3600}, "Fri, 13 Dec 2024 10:05:00 +0100"},
        {{2024, 7, 1, 8, 0, 9, 999, 1, 7200}, "Mon, 01 Jul 2024 08:00:09 +0200"},
        {{2025, 1, 5, 23, 59, 59, 0, 0, 0}, "Sun, 05 Jan 2025 23:59:59 +0000"},
        {{2024, 3, 2, 6, 30, 0, 0, 6, -(3 * 3600 + 30 * 60)}, "Sat, 02 Mar 2024 06:30:00 -0330"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatMailDate(c.t), c.expected);
    }
}

TEST(EncodeHeaderText, WordsStayShortAndLinesCannotBeAdded) {
    const std::string czech =
        "Příliš žluťoučký kůň úpěl ďábelské ódy — Příliš žluťoučký kůň úpěl ďábelské ódy — konec";
    const std::string encoded = EncodeHeaderText(czech + "\r\nBcc: cizi@example.cz");
    std::size_t start = 0;
    while (start < encoded.size()) {
        std::size_t end = encoded.find("\r\n ", start);
        const std::string word =
            encoded.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // 75 characters is the encoded-word length limit; words are joined by CRLF-plus-space
        // folding.
        EXPECT_LE(word.size(), 75u) << word;
        EXPECT_EQ(word.rfind("=?UTF-8?B?", 0), 0u) << word;
        EXPECT_EQ(word.find_first_of("\r\n"), std::string::npos);
        start = end == std::string::npos ? encoded.size() : end + 3;
    }
    for (const char c : encoded) {
        EXPECT_LT(static_cast<unsigned char>(c), 0x80);
    }
    // Plain ASCII stays readable; only its control characters go.
    EXPECT_EQ(EncodeHeaderText("Vendaro - TEST"), "Vendaro - TEST");
    // CR and LF each become a space, giving two spaces.
    EXPECT_EQ(EncodeHeaderText("Report\r\nBcc: x@y.cz"), "Report  Bcc: x@y.cz");
}

TEST(FormatMailbox, QuotesOrEncodesTheName) {
    EXPECT_EQ(FormatMailbox("Vendaro", "a@b.cz"), "Vendaro <a@b.cz>");
    EXPECT_EQ(FormatMailbox("", "a@b.cz"), "a@b.cz");
    EXPECT_EQ(FormatMailbox("Firma, s.r.o.", "a@b.cz"), "\"Firma, s.r.o.\" <a@b.cz>");
    EXPECT_EQ(FormatMailbox("Say \"hi\"", "a@b.cz"), "\"Say \\\"hi\\\"\" <a@b.cz>");
    // A non-ASCII name is base64-encoded as UTF-8 instead of quoted.
    EXPECT_EQ(FormatMailbox("Jiří", "a@b.cz"), "=?UTF-8?B?SmnFmcOt?= <a@b.cz>");
}

}  // namespace
}  // namespace vendaro
