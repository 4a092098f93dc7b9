// The certificate details the signer reads: validity times from ASN.1, the common name by the
// subject split rule, the serial number text.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/eet/eet_signer.h"
#include "core/eet/signer_certs.h"

namespace vendaro {
namespace {

using testing::TestCerts;

// Day count since 1899-12-30 with the time of day as fraction.
DateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    // 1900-03-01 is day 61; days counted by the civil calendar from there.
    auto days = [](int yy, int mm, int dd) {
        yy -= mm <= 2;
        const int era = (yy >= 0 ? yy : yy - 399) / 400;
        const int yoe = yy - era * 400;
        const int doy = (153 * (mm + (mm > 2 ? -3 : 9)) + 2) / 5 + dd - 1;
        return era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy;
    };
    return days(y, mo, d) - days(1899, 12, 30) + (h * 3600 + mi * 60 + s) / 86400.0;
}

TEST(SignerKeyInfo, ParseAsn1TimeTable) {
    struct Case {
        int type;
        const char* text;
        DateTime expected;
    };
    const std::vector<Case> cases = {
        {kAsn1UtcTime, "491231235959Z", At(2049, 12, 31, 23, 59, 59)},
        {kAsn1UtcTime, "500101000000Z", At(1950, 1, 1)},
        {kAsn1UtcTime, "000229120000Z", At(2000, 2, 29, 12)},
        {kAsn1UtcTime, "9912312359Z", At(1999, 12, 31, 23, 59)},          // without seconds
        {kAsn1UtcTime, "1703011020", At(2017, 3, 1, 10, 20)},             // ten characters, no zone
        {kAsn1UtcTime, "17030110204Z", At(2017, 3, 1, 10, 20)},           // a half seconds field reads 0
        {kAsn1UtcTime, "170301102030+0100", At(2017, 3, 1, 10, 20, 30)},  // zone ignored
        {kAsn1GeneralizedTime, "20491231235959Z", At(2049, 12, 31, 23, 59, 59)},
        {kAsn1GeneralizedTime, "20500630120000Z", At(2050, 6, 30, 12)},
        {kAsn1GeneralizedTime, "195001010000", At(1950, 1, 1)},
        {kAsn1GeneralizedTime, "20240229235959.5Z", At(2024, 2, 29, 23, 59, 59)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_NEAR(ParseAsn1Time(c.type, c.text), c.expected, 0.1 / 86400);
    }
}

TEST(SignerKeyInfo, ParseAsn1TimeErrors) {
    struct Case {
        int type;
        const char* text;
        const char* message;
    };
    const std::vector<Case> cases = {
        {4, "491231235959Z", "Invalid ASN1 date format."},  // an OCTET STRING
        {0, "", "Invalid ASN1 date format."},
        {kAsn1UtcTime, "491231235", "Invalid ASN1 UTC date format (too short)."},
        {kAsn1UtcTime, "", "Invalid ASN1 UTC date format (too short)."},
        {kAsn1GeneralizedTime, "20491231235", "Invalid ASN1 generic date format (too short)."},
        {kAsn1GeneralizedTime, "4912312359Z0",
         "Invalid ASN1 date format (invalid char)."},  // "Z" in the minutes
        {kAsn1UtcTime, "4912312a59Z", "Invalid ASN1 date format (invalid char)."},
        {kAsn1UtcTime, "4 12312359Z", "Invalid ASN1 date format (invalid char)."},
        {kAsn1GeneralizedTime, "2O491231235959Z", "Invalid ASN1 date format (invalid char)."},
        {kAsn1UtcTime, "491331235959Z", "Invalid ASN1 date format."},  // month 13
        {kAsn1UtcTime, "490230000000Z", "Invalid ASN1 date format."},  // 30 February
        {kAsn1UtcTime, "490101240000Z", "Invalid ASN1 date format."},  // hour 24
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            ParseAsn1Time(c.type, c.text);
            ADD_FAILURE() << "no error";
        } catch (const EEETSignerException& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST(SignerKeyInfo, SubjectSplitRule) {
    struct Case {
        const char* subject;
        const char* cn;
        std::size_t length = 0;  // when the subject holds a NUL
    };
    const std::vector<Case> cases = {
        {"/C=CZ/CN=CZ00000019", "CZ00000019"},
        {"/C=CZ/\0/CN=after", "", 16},         // a NUL ends the text
        {"/C=CZ/O=Shop/CN=Jan Novak", "Jan"},  // a blank splits: first word only
        {"/CN=Jan Novak/C=CZ", "Jan"},
        {"/C=CZ/O=Big Shop/CN=Eva", "Eva"},  // blanks in other items do not matter
        {"/O=Shop/cn=lower", "lower"},       // the name compares without case
        {"/CN=first/CN=second", "first"},    // the first CN wins
        {"/C=CZ/O=Shop", ""},
        {"", ""},
        {"/CN=", ""},
        {"/CN=a=b", "a=b"},                           // only the first "=" separates
        {"/C=CZ/\"CN=Jan Novak\"/O=x", "Jan Novak"},  // a quote at an item's start groups
        {"/C=CZ/CN=\"Jan Novak\"", "\"Jan"},          // a quote inside an item does not
        {"  /CN=trimmed  ", "trimmed"},
        {"/C=CZ/CN=Jan\tNovak", "Jan"},
        {"/C=CZ/O=Org CN=hidden/CN=real", "hidden"},  // a blank starts a new item
    };
    for (const auto& c : cases) {
        const std::string_view subject(c.subject, c.length ? c.length : std::strlen(c.subject));
        SCOPED_TRACE(std::string(subject));
        EXPECT_EQ(SubjectCommonName(subject), c.cn);
    }
}

// Details read from real certificates at activation.
TEST(SignerKeyInfo, PrivKeyInfoOfRealCertificates) {
    struct Case {
        const char* file;
        const char* subject;
        DateTime from, to;  // 0 = not checked
        bool checkSerial;
        const char* serial;
    };
    const std::vector<Case> cases = {
        {"taxpayer.p12", "CZ00000019", At(2024, 1, 1), At(2049, 12, 31, 23, 59, 59), true, "0a:ff"},
        {"taxpayer-legacy.p12", "CZ00000019", At(2024, 1, 1), At(2049, 12, 31, 23, 59, 59), true, "0a:ff"},
        {"expired.p12", "CZ00000019", At(2020, 1, 1), At(2021, 1, 1), true, "11"},
        // UTCTime from and GeneralizedTime to
        {"notyet.p12", "CZ00000019", At(2049, 1, 1), At(2050, 6, 30, 12), true, "12"},
        {"blankcn.p12", "Vendaro", 0, 0, true, "13"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        TEETSigner signer;
        signer.LoadPFXCertFromStream(TestCerts().bytes(c.file), TestCerts().password);
        signer.SetActive(true);
        const TEETSignerKeyInfo& info = signer.PrivKeyInfo();
        EXPECT_EQ(info.Name, "p");
        EXPECT_EQ(info.Subject, c.subject);
        if (c.checkSerial) {
            EXPECT_EQ(info.SerialNumber, c.serial);
        }
        if (c.from != 0) {
            EXPECT_NEAR(info.notValidBefore, c.from, 0.1 / 86400);
            EXPECT_NEAR(info.notValidAfter, c.to, 0.1 / 86400);
        }
    }
}

}  // namespace
}  // namespace vendaro
