// The security codes: PKP checked by the openssl command with the taxpayer's public key, BKP
// recomputed by the openssl command from the decoded PKP.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "comp_fixture.h"
#include "core/eet/eet_codes.h"
#include "core/eet/eet_signer.h"

namespace vendaro {
namespace {

using namespace vendaro::testing::eet;

// A hyphen goes after every eighth character unless it is the last one, so 8 characters get none
// and 9 give "12345678-9". The 40-character case, the length of a hex SHA-1 digest, gives five
// groups.
TEST(GroupBkp, HyphenAfterEveryEighthCharacterButTheLast) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"1234567", "1234567"},
        {"12345678", "12345678"},
        {"123456789", "12345678-9"},
        {"1234567812345678", "12345678-12345678"},
        {"0123456789ABCDEF0123456789ABCDEF01234567", "01234567-89ABCDEF-01234567-89ABCDEF-01234567"},
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(GroupBkp(in), out) << in;
    }
}

TEST(CodesFromSignature, OnlyA2048BitSignatureMakesCodes) {
    // Sizes around 256 bytes, the length of a 2048-bit RSA signature: empty, one short, one long
    // and double. Each must throw the signer exception with the fixed message.
    for (std::size_t size : {0u, 255u, 257u, 512u}) {
        try {
            CodesFromSignature(std::string(size, 'x'));
            // Reached only when no exception was thrown.
            ADD_FAILURE() << size;
        } catch (const EEETSignerException& e) {
            EXPECT_STREQ(e.what(), "Chyba při podepisování, funkce: TransCtx.result.size <> SIGSIZE");
        }
    }
    // For 256 zero bytes, the PKP is their Base64. 256 = 85 × 3 + 1, so there are 85 full groups
    // of four characters plus one padded group ending in "==", 344 in all.
    const SecurityCodes codes = CodesFromSignature(std::string(256, '\0'));
    EXPECT_EQ(codes.pkp.size(), 344u);
    EXPECT_EQ(codes.pkp.substr(342), "==");
    // SHA-1 of 256 zero bytes.
    EXPECT_EQ(codes.bkp, "B376885A-C8452B6C-BF9CED81-B1080BFD-570D9B91");
}

// Each test gets a configured and initialised component. Its URL is never contacted here, because
// every SendTrzba call passes true as the second argument, which only computes the codes.
class Codes : public ::testing::Test {
  protected:
    void SetUp() override {
        ConfigureComp(comp, "https://127.0.0.1:1/eet");
        ASSERT_TRUE(comp.InitPoplatnik()) << comp.ResultData().ChybaPopis;
    }
    TEET_Comp comp;
};

TEST_F(Codes, PkpIsTheTaxpayersSignatureOfTheControlStringAndBkpItsDigest) {
    Trzba m = comp.BuildTrzba();
    comp.FillTrzba(m, false);
    ASSERT_TRUE(comp.ComputeCodes(m));

    // The dates are fixed as text in the message.
    EXPECT_EQ(m.DatTrzbyText(), "2017-03-01T10:20:30+01:00");
    EXPECT_EQ(m.DatOdeslText(), FormatEetDateTime(m.Hlavicka.dat_odesl));

    const std::string pkp = comp.ResultData().PKP;
    EXPECT_EQ(m.KontrolniKody.pkp, pkp);
    EXPECT_EQ(pkp.size(), 344u);
    EXPECT_EQ(pkp.find_first_of("\r\n"), std::string::npos);
    std::string report;
    // The control string is tax id, premises, register, receipt number, sale time and total with
    // two decimals, joined by '|'. openssl must accept the PKP as the signature of exactly these
    // bytes with the taxpayer's public key.
    EXPECT_TRUE(OpensslVerifiesPkp("CZ00000019|11|Kasa01|57|2017-03-01T10:20:30+01:00|154.00", pkp, &report))
        << report;

    const std::string bkp = comp.ResultData().BKP;
    EXPECT_EQ(m.KontrolniKody.bkp, bkp);
    // Five groups of eight upper-case hex digits: a 40-digit SHA-1 digest as GroupBkp formats it.
    EXPECT_TRUE(std::regex_match(bkp, std::regex("[0-9A-F]{8}(-[0-9A-F]{8}){4}"))) << bkp;
    EXPECT_EQ(bkp, OpensslBkp(pkp));
}

TEST_F(Codes, SameSaleGivesSameCodesAndAnotherSaleOthers) {
    ASSERT_TRUE(comp.SendTrzba(false, true));
    const TEET_ResultData first = comp.ResultData();
    ASSERT_TRUE(comp.SendTrzba(false, true));  // new uuid and dat_odesl: not part of the codes
    EXPECT_EQ(comp.ResultData().PKP, first.PKP);
    EXPECT_EQ(comp.ResultData().BKP, first.BKP);

    // One hundredth more changes the last field of the control string, so both the signature and
    // its digest must differ.
    comp.TrzbaData.Celk_trzba = 154.01;
    ASSERT_TRUE(comp.SendTrzba(false, true));
    EXPECT_NE(comp.ResultData().PKP, first.PKP);
    EXPECT_NE(comp.ResultData().BKP, first.BKP);
    std::string report;
    EXPECT_TRUE(OpensslVerifiesPkp("CZ00000019|11|Kasa01|57|2017-03-01T10:20:30+01:00|154.01",
                                   comp.ResultData().PKP, &report))
        << report;
}

// Without InitPoplatnik, no code is computed. The offline send fails too but leaves ErrorCode at
// 0, with PKP and BKP empty.
TEST(CodesUninitialised, NothingIsComputedWithoutInitPoplatnik) {
    TEET_Comp comp;
    ConfigureComp(comp, "https://127.0.0.1:1/eet");
    Trzba m = comp.BuildTrzba();
    comp.FillTrzba(m, false);
    EXPECT_FALSE(comp.ComputeCodes(m));
    EXPECT_TRUE(m.KontrolniKody.pkp.empty());
    EXPECT_TRUE(m.KontrolniKody.bkp.empty());
    EXPECT_FALSE(comp.SendTrzba(false, true));
    EXPECT_EQ(comp.ResultData().ErrorCode, 0);
    EXPECT_TRUE(comp.ResultData().PKP.empty());
    EXPECT_TRUE(comp.ResultData().BKP.empty());
}

// A 4096-bit key makes a 512-byte signature, not the required 256. Both offline and online sending
// end with -9 and no codes, and no request is built.
TEST(CodesWrongKeySize, A4096BitKeyEndsTheSendingWithMinus9) {
    TEET_Comp comp;
    ConfigureComp(comp, "https://127.0.0.1:1/eet", "taxpayer4096.p12");
    ASSERT_TRUE(comp.InitPoplatnik());
    for (bool offline : {true, false}) {
        EXPECT_FALSE(comp.SendTrzba(false, offline));
        EXPECT_EQ(comp.ResultData().ErrorCode, -9) << offline;
        EXPECT_EQ(comp.ResultData().ChybaPopis,
                  "Chyba při podepisování, funkce: TransCtx.result.size <> SIGSIZE");
        EXPECT_TRUE(comp.ResultData().PKP.empty());
        EXPECT_TRUE(comp.ResultData().BKP.empty());
    }
    EXPECT_TRUE(comp.RequestXML().empty());  // nothing was sent
}

}  // namespace
}  // namespace vendaro
