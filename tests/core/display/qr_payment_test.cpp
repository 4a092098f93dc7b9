/*
 * Tests the QR payment helpers: IBAN checks, turning Czech prefix-number/bank-code accounts into
 * IBANs, resolving the account setting with Czech hints, the SPAYD amount, payload and message
 * cut, refusals, and the QR service URL. Money holds ten-thousandths, because Units(99, 9000)
 * prints as 99.90. The amounts can therefore sit exactly on half a hundredth, which shows that
 * both the SPAYD amount and the service URL round halves to even.
 */
#include "core/display/qr_payment.h"

#include <gtest/gtest.h>

#include <string>

namespace vendaro {
namespace {

// For example, Units(1, 50) is 1.0050, exactly half a hundredth.
Money Units(std::int64_t units, std::int64_t tenThousandths = 0) {
    return Money::fromRaw(units * Money::kScale + tenThousandths);
}

TEST(Iban, ChecksCountryLengthCharactersAndModulo97) {
    struct Case {
        const char* text;
        bool valid;
    };
    // Groups of four separated by spaces and lower-case letters are accepted. Hyphens, a letter O
    // where a digit belongs, a country code that does not lead, and a wrong length for the country
    // are refused, as is a wrong check digit or account digit.
    const Case cases[] = {
        {"CZ6508000000192000145399", true},
        {"CZ65 0800 0000 1920 0014 5399", true},  // as printed on a statement
        {"cz6508000000192000145399", true},
        {"DE89 3704 0044 0532 0130 00", true},
        {"GB82 WEST 1234 5698 7654 32", true},
        {"SK31 1200 0000 1987 4263 7541", true},
        {"CZ6608000000192000145399", false},  // check digits
        {"CZ6508000000192000145398", false},  // one digit of the account
        {"CZ650800000019200014539", false},   // one digit short for a Czech IBAN
        {"CZ65080000001920001453999", false},
        {"CZ65O8000000192000145399", false},  // letter O for a zero
        {"DE89 3704 0044 0532 0130 0", false},
        {"6508000000192000145399CZ", false},
        {"CZ65-0800-0000-1920-0014-5399", false},
        {"", false},
        {"CZ65", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsValidIban(c.text), c.valid) << c.text;
    }
}

TEST(CzechAccount, BecomesItsIbanOnlyWhenPrefixAndNumberPassTheWeightedCheck) {
    struct Case {
        const char* account;
        const char* iban;  // empty: refused
    };
    // The cases bound the parts: a prefix of at most six digits (leading zeros allowed), a number
    // of at most ten digits that is not all zeros, and a four-digit bank code. Surrounding blanks
    // are trimmed.
    const Case cases[] = {
        {"19-2000145399/0800", "CZ6508000000192000145399"},
        {"1234567899/0100", "CZ9501000000001234567899"},
        {"  19-2000145399/0800 ", "CZ6508000000192000145399"},
        {"000019-2000145399/0800", "CZ6508000000192000145399"},
        {"19-2000145398/0800", ""},  // number fails modulo 11
        {"12-2000145399/0800", ""},  // prefix fails modulo 11
        {"123456789/0100", ""},      // a common made-up number
        {"19-2000145399/080", ""},   // bank code of three digits
        {"19-2000145399", ""},       // no bank code
        {"-2000145399/0800", ""},
        {"1234567-2000145399/0800", ""},  // prefix of seven digits
        {"12345678901/0800", ""},         // number of eleven digits
        {"0000000000/0800", ""},
        {"19-20001453a9/0800", ""},
    };
    for (const Case& c : cases) {
        const auto iban = CzechAccountToIban(c.account);
        EXPECT_EQ(iban.value_or(""), c.iban) << c.account;
        if (iban) {
            // Every IBAN produced must itself pass the IBAN check.
            EXPECT_TRUE(IsValidIban(*iban)) << c.account;
        }
    }
}

TEST(QrAccountSetting, IsAnIbanOrAnAccountNumberOrAHintInCzech) {
    // An IBAN typed in lower case with spaces comes back in upper case without spaces.
    EXPECT_EQ(ResolveQrAccount("cz65 0800 0000 1920 0014 5399").value(), "CZ6508000000192000145399");
    EXPECT_EQ(ResolveQrAccount("19-2000145399/0800").value(), "CZ6508000000192000145399");

    const auto bad = ResolveQrAccount("CZ6608000000192000145399");
    ASSERT_FALSE(bad);
    EXPECT_NE(bad.message().find("není platný IBAN ani platné české číslo účtu"), std::string::npos)
        << bad.message();
    // The refusal quotes what was typed, so the user can see which value was rejected.
    EXPECT_NE(bad.message().find("CZ6608000000192000145399"), std::string::npos);

    const auto empty = ResolveQrAccount("  ");
    ASSERT_FALSE(empty);
    EXPECT_NE(empty.message().find("není zadáno číslo účtu"), std::string::npos) << empty.message();
}

TEST(Spayd, AmountHasTwoDecimalsAndAFullStopRoundedHalvesToEven) {
    struct Case {
        Money total;
        const char* text;
    };
    // Hundredths are rounded half to even: 1.0050 gives 1.00, 1.0150 and 1.0250 both give 1.02,
    // and 2.9950 is 299.5 hundredths, which rounds to 300, giving 3.00.
    const Case cases[] = {
        {Units(100), "100.00"},
        {Units(99, 9000), "99.90"},
        {Units(123, 5000), "123.50"},
        {Units(0, 5000), "0.50"},
        {Units(1234567, 8900), "1234567.89"},
        {Units(1, 49), "1.00"},
        {Units(1, 50), "1.00"},  // a half: to the even hundredth
        {Units(1, 51), "1.01"},
        {Units(1, 150), "1.02"},
        {Units(1, 250), "1.02"},
        {Units(2, 9950), "3.00"},
        {Units(9999999, 9949), "9999999.99"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SpaydAmount(c.total), c.text) << c.total.raw();
    }
}

TEST(Spayd, PayloadHoldsAccountAmountCurrencyMessageAndInstantPayment) {
    struct Case {
        Money total;
        const char* message;
        bool instant;
        const char* payload;
    };
    // The fields come in a fixed order. PT:IP appears only for an instant payment, and MSG is left
    // out when the message is empty. A star in the message becomes %2A, and CR and LF each become
    // a space, which is why "Řádek\r\nkonec" gets two. ß becomes "ss".
    const Case cases[] = {
        {Units(100), "Vendaro", false, "SPD*1.0*ACC:CZ6508000000192000145399*AM:100.00*CC:CZK*MSG:Vendaro"},
        {Units(99, 9000), "Děkujeme za nákup", true,
         "SPD*1.0*ACC:CZ6508000000192000145399*AM:99.90*CC:CZK*MSG:Dekujeme za nakup*PT:IP"},
        {Units(123, 5000), "Kafe*2 a čaj", false,
         "SPD*1.0*ACC:CZ6508000000192000145399*AM:123.50*CC:CZK*MSG:Kafe%2A2 a caj"},
        {Units(0, 5000), "", true, "SPD*1.0*ACC:CZ6508000000192000145399*AM:0.50*CC:CZK*PT:IP"},
        {Units(1234567, 8900), "Řádek\r\nkonec", false,
         "SPD*1.0*ACC:CZ6508000000192000145399*AM:1234567.89*CC:CZK*MSG:Radek  konec"},
        // Letters lose their diacritics; what has no plain letter is left out.
        {Units(1), "Příliš žluťoučký kůň úpěl ďábelské ódy € ß", false,
         "SPD*1.0*ACC:CZ6508000000192000145399*AM:1.00*CC:CZK*MSG:Prilis zlutoucky kun upel dabelske ody  "
         "ss"},
        {Units(1), "ÁČĎÉĚÍŇÓŘŠŤÚŮÝŽ äöü ĺľŕ", false,
         "SPD*1.0*ACC:CZ6508000000192000145399*AM:1.00*CC:CZK*MSG:ACDEEINORSTUUYZ aou llr"},
    };
    for (const Case& c : cases) {
        // The account is given in Czech form; ACC always carries its IBAN.
        const auto s = ComposeSpayd({"19-2000145399/0800", c.total, c.message, c.instant});
        ASSERT_TRUE(s) << s.message();
        EXPECT_EQ(*s, c.payload);
    }
}

TEST(Spayd, MessageIsCutAtSixtyCharactersWithoutSplittingALetterOrAnEscape) {
    // Exactly sixty characters, so anything appended is cut off.
    const std::string sixty = std::string(29, 'a') + std::string(31, 'b');
    const auto msg = [](const std::string& text) {
        const std::string payload =
            ComposeSpayd({"CZ6508000000192000145399", Money::fromUnits(1), text, false}).value();
        return payload.substr(payload.find("MSG:") + 4);
    };
    EXPECT_EQ(msg(sixty + "cdef"), sixty);
    // Sixty-one letters with diacritics are sixty plain letters.
    std::string accented;
    for (int i = 0; i < 61; ++i) {
        accented += "ž";
    }
    EXPECT_EQ(msg(accented), std::string(60, 'z'));
    // An escape that would end past the limit is left out whole.
    EXPECT_EQ(msg(std::string(58, 'x') + "*y"), std::string(58, 'x'));
    EXPECT_EQ(msg(std::string(57, 'x') + "*y"), std::string(57, 'x') + "%2A");
}

TEST(Spayd, NoPayloadForABadAccountOrNothingToPayOrTooMuch) {
    struct Case {
        const char* account;
        Money total;
        const char* hint;
    };
    // The amount is judged after rounding, so 0.0049 counts as 0.00 and is refused as not
    // positive. 9999999.9950 rounds up past 9999999.99 and is refused as too large.
    const Case cases[] = {
        {"CZ6608000000192000145399", Units(100), "není platný IBAN"},
        {"123456789/0100", Units(100), "není platný IBAN"},
        {"", Units(100), "není zadáno číslo účtu"},
        {"CZ6508000000192000145399", Money{}, "nemá kladnou částku"},
        {"CZ6508000000192000145399", Units(0, 49), "nemá kladnou částku"},  // 0.00 once rounded
        {"CZ6508000000192000145399", -Units(10), "nemá kladnou částku"},    // a storno
        {"CZ6508000000192000145399", Units(9999999, 9950), "je vyšší, než kolik QR platba unese"},
    };
    for (const Case& c : cases) {
        const auto s = ComposeSpayd({c.account, c.total, "Vendaro", false});
        ASSERT_FALSE(s) << c.account << " " << c.total.raw();
        EXPECT_NE(s.message().find(c.hint), std::string::npos) << s.message();
    }
}

TEST(QrService, RequestCarriesEveryValueUrlEncoded) {
    struct Case {
        const char* base;
        Money total;
        const char* account;
        const char* message;
        const char* url;
    };
    // A base with or without its trailing slash gives one "/?". The account is sent as typed, not
    // as an IBAN. cena drops trailing zeros, so 123.5000 is sent as 123.5 and 100 as 100. msg is
    // percent-encoded UTF-8 with %20 for a space. okamzita=1 in every case here.
    const Case cases[] = {
        {"https://qr.example.cz/", Units(123, 5000), "CZ6508000000192000145399", "Vendaro",
         "https://qr.example.cz/?ucet=CZ6508000000192000145399&cena=123.5&mena=CZK&okamzita=1&msg=Vendaro"},
        {"https://qr.example.cz", Units(100), "19-2000145399/0800", "Káva & čaj = 2*",
         "https://qr.example.cz/?ucet=19-2000145399%2F0800&cena=100&mena=CZK&okamzita=1"
         "&msg=K%C3%A1va%20%26%20%C4%8Daj%20%3D%202%2A"},
        {"https://qr.example.cz/", Units(99, 9000), "CZ65 0800", "a+b#c?d",
         "https://qr.example.cz/?ucet=CZ65%200800&cena=99.9&mena=CZK&okamzita=1&msg=a%2Bb%23c%3Fd"},
        // The amount asked of the payer is in hundredths, halves to even as the code's amount.
        {"https://qr.example.cz/", Units(10, 1250), "CZ65", "x",
         "https://qr.example.cz/?ucet=CZ65&cena=10.12&mena=CZK&okamzita=1&msg=x"},
        {"https://qr.example.cz/", Units(10, 1350), "CZ65", "x",
         "https://qr.example.cz/?ucet=CZ65&cena=10.14&mena=CZK&okamzita=1&msg=x"},
        {"https://qr.example.cz/", Units(10, 1251), "CZ65", "x",
         "https://qr.example.cz/?ucet=CZ65&cena=10.13&mena=CZK&okamzita=1&msg=x"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QrServiceUrl(c.base, c.account, c.total, c.message), c.url);
    }
}

}  // namespace
}  // namespace vendaro
