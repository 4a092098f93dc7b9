/*
 * Checks that a payment QR picture written to disk is a PNG that decodes back to exactly the
 * string ComposeSpayd gives for the same input. It also checks that the picture is drawn in whole
 * modules sized to the requested pixels, and that a refused account or total leaves no file
 * behind. MakeQrPaymentPicture is compared with ComposeSpayd for the payload and with EncodeQr
 * plus kQrQuietZone for the geometry. The test decoder then reads each file back. The last test
 * drives WriteQrPng directly with arbitrary bytes and with data too long for any symbol.
 */
#include "core/display/qr_picture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/display/qr_png.h"
#include "qr_decode.h"
#include "support/test_support.h"

namespace vendaro {
namespace {

using testing::ReadAll;
using testing::TempDir;
using testing::WriteAll;

constexpr const char* kAccount = "19-2000145399/0800";

// Reads four bytes starting at `at` as an unsigned big-endian number, the way PNG stores the IHDR
// width and height. Each byte is cast to unsigned char first so a byte of 0x80 or more does not
// sign-extend; bytes 00 00 01 2C give 300. `at + 4` must not pass the end of `bytes`.
std::uint32_t BigEndianAt(const std::string& bytes, std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        v = (v << 8u) | static_cast<unsigned char>(bytes[at + i]);
    }
    return v;
}

TEST(QrPaymentPicture, DecodesToThePayloadByteForByte) {
    struct Case {
        Money total;
        const char* message;
        bool instant;
    };
    // The totals range from whole units to a large raw amount. The messages carry diacritics, a
    // comma, an asterisk and a dash, with the instant flag both on and off, so the byte-for-byte
    // check covers more than plain letters.
    const Case cases[] = {
        {Money::fromUnits(100), "Vendaro", false},
        {Money::fromRaw(999000), "Děkujeme za nákup, přijďte zas", true},
        {Money::fromRaw(1235000), "Příliš žluťoučký kůň úpěl ďábelské ódy", false},
        {Money::fromRaw(5000), "Čaj*2, šálek", true},
        {Money::fromRaw(12345678900), "Účtenka č. 42 – ŘEŠETO", false},
    };
    TempDir dir;
    const auto file = dir / "QRKod.png";
    // The same file is overwritten on every case, so each decode reads the picture of the current
    // case only.
    for (const Case& c : cases) {
        const auto picture = MakeQrPaymentPicture(file, {kAccount, c.total, c.message, c.instant}, 150);
        ASSERT_TRUE(picture) << picture.message();
        EXPECT_EQ(*picture, ComposeSpayd({kAccount, c.total, c.message, c.instant}).value());
        EXPECT_EQ(testing::DecodeQr(file), *picture);
    }
}

TEST(QrPaymentPicture, IsAPngOfWholeModulesThatFitsTheSize) {
    TempDir dir;
    const auto file = dir / "QRKod.png";
    const std::string payload = ComposeSpayd({kAccount, Money::fromUnits(100), "Vendaro", true}).value();
    const auto symbol = EncodeQr(payload);
    ASSERT_TRUE(symbol);
    // The side in modules counts the symbol plus a quiet zone on both sides.
    const int modules = symbol->width + 2 * kQrQuietZone;
    // A small size such as 50 can give fewer pixels per module than kQrMinModuleSize. The minimum
    // then wins and the side may exceed the request, which is why the upper bound below takes the
    // larger of the two. 151 checks that one pixel more still rounds down to whole modules.
    for (const int pixels : {50, 150, 151, 500}) {
        ASSERT_TRUE(
            MakeQrPaymentPicture(file, {kAccount, Money::fromUnits(100), "Vendaro", true}, pixels).ok());
        const std::string png = ReadAll(file);
        // After the eight-byte signature, bytes 8–11 are the first chunk's length and 12–15 its
        // type, which must be IHDR. Bytes 16–19 hold the width and 20–23 the height.
        ASSERT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1A\n", 8));
        ASSERT_EQ(png.substr(12, 4), "IHDR");
        const std::uint32_t side = BigEndianAt(png, 16);
        EXPECT_EQ(BigEndianAt(png, 20), side);
        // Whole modules of at least two pixels, as many as fit the size.
        const auto moduleSize = static_cast<std::uint32_t>(std::max(kQrMinModuleSize, pixels / modules));
        EXPECT_EQ(side, moduleSize * static_cast<std::uint32_t>(modules)) << pixels;
        EXPECT_LE(side, static_cast<std::uint32_t>(std::max(pixels, kQrMinModuleSize * modules))) << pixels;
        EXPECT_EQ(testing::DecodeQr(file), payload) << pixels;
    }
}

TEST(QrPaymentPicture, BadAccountOrNothingToPayGivesNoCodeAndRemovesTheOldOne) {
    TempDir dir;
    const auto file = dir / "QRKod.png";
    struct Case {
        const char* account;
        Money total;
        const char* hint;
    };
    const Case cases[] = {
        {"CZ6608000000192000145399", Money::fromUnits(100), "není platný IBAN"},
        {"2000145399", Money::fromUnits(100), "není platný IBAN"},
        {kAccount, Money{}, "nemá kladnou částku"},
    };
    for (const Case& c : cases) {
        // A valid picture is written first on every case, so the exists check afterwards proves
        // the failing call removed an existing file.
        ASSERT_TRUE(MakeQrPaymentPicture(file, {kAccount, Money::fromUnits(7), "", false}, 150).ok());
        const auto picture = MakeQrPaymentPicture(file, {c.account, c.total, "Vendaro", false}, 150);
        ASSERT_FALSE(picture);
        EXPECT_NE(picture.message().find(c.hint), std::string::npos) << picture.message();
        EXPECT_FALSE(std::filesystem::exists(file)) << c.account;
    }
}

TEST(QrPng, AnyBytesRoundTripAndDataBeyondTheLargestSymbolAreRefused) {
    TempDir dir;
    const auto file = dir / "code.png";
    // ASCII, multi-byte UTF-8 and 200 repeated bytes, so the round trip covers mixed text and not
    // only digits.
    const std::string mixed = std::string("ABC123 ") + "žluťoučký" + std::string(200, 'x');
    ASSERT_TRUE(WriteQrPng(file, mixed, 2));
    EXPECT_EQ(testing::DecodeQr(file), mixed);

    // Unlike the refusals above, a refused WriteQrPng must keep the existing file byte for byte.
    WriteAll(file, "old");
    EXPECT_FALSE(WriteQrPng(file, std::string(4000, 'a'), 2));
    EXPECT_EQ(ReadAll(file), "old");
}

}  // namespace
}  // namespace vendaro
