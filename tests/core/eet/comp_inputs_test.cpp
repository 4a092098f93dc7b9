// CheckInputs with its messages and InitPoplatnik with the test certificates.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "comp_fixture.h"
#include "core/base/clock.h"
#include "core/eet/eet_signer.h"
#include "support/test_support.h"

namespace vendaro {
namespace {

using namespace vendaro::testing::eet;
using vendaro::testing::TempDir;
using vendaro::testing::WriteAll;

// SetUp writes short text files in place of the certificates. CheckInputs accepts them, so it
// tests that values are set and that the files exist, not what they contain.
class CheckInputs : public ::testing::Test {
  protected:
    void SetUp() override {
        WriteAll(tmp / "user.p12", "p12");
        WriteAll(tmp / "trusted.der", "der");
        WriteAll(tmp / "root.der", "der");
        std::filesystem::create_directories(tmp / "folder");
        comp.URL = "https://127.0.0.1:1/eet";
        comp.RootCertFile = path("root.der");
        comp.TrustedCertFile = path("trusted.der");
        comp.Poplatnik.UserCertFile = path("user.p12");
        comp.Poplatnik.UserCertPassword = "heslo";
        comp.Poplatnik.DIC_Popl = "CZ00000019";
        comp.Poplatnik.Id_Provoz = 11;
        comp.Poplatnik.Id_Pokladny = "Kasa01";
    }
    std::string path(const char* name) const { return (tmp / name).string(); }

    TempDir tmp;
    TEET_Comp comp;
};

// The checks run in a fixed order and each failure overwrites the message, so with several faults
// the one checked last is reported. The combined cases show the order. The URL wins over
// Id_Pokladny, the password wins over Id_Pokladny, and the missing certificate file wins over
// DIC_Popl.
TEST_F(CheckInputs, TheLastFailingCheckGivesTheMessage) {
    struct Case {
        const char* name;
        std::function<void(TEET_Comp&, const std::string& dir)> change;
        std::string message;  // empty: passes
    };
    // A negative Id_Provoz passes and only 0 counts as undefined. A directory at the certificate
    // path is reported as not found. Missing trust-store files pass, but empty trust-store paths
    // fail.
    const Case cases[] = {
        {"valid", [](TEET_Comp&, const std::string&) {}, ""},
        {"negative premises", [](TEET_Comp& c, const std::string&) { c.Poplatnik.Id_Provoz = -5; }, ""},
        {"register id", [](TEET_Comp& c, const std::string&) { c.Poplatnik.Id_Pokladny.clear(); },
         "Nedefinovaná hodnota Id_Pokladny."},
        {"premises", [](TEET_Comp& c, const std::string&) { c.Poplatnik.Id_Provoz = 0; },
         "Nedefinovaná hodnota Id_Provoz."},
        {"tax id", [](TEET_Comp& c, const std::string&) { c.Poplatnik.DIC_Popl.clear(); },
         "Nedefinovaná hodnota DIC_Popl."},
        {"password", [](TEET_Comp& c, const std::string&) { c.Poplatnik.UserCertPassword.clear(); },
         "Nedefinované heslo k UserCertFile."},
        {"missing certificate",
         [](TEET_Comp& c, const std::string& d) { c.Poplatnik.UserCertFile = d + "/no.p12"; },
         "Nenalezen soubor UserCertFile: DIR/no.p12."},
        {"certificate is a folder",
         [](TEET_Comp& c, const std::string& d) { c.Poplatnik.UserCertFile = d + "/folder"; },
         "Nenalezen soubor UserCertFile: DIR/folder."},
        {"no certificate", [](TEET_Comp& c, const std::string&) { c.Poplatnik.UserCertFile.clear(); },
         "Nedefinovaný UserCertFile."},
        // The trust store only verifies answers: its files are not needed for the codes
        // (MissingTrustFile names them).
        {"missing intermediate",
         [](TEET_Comp& c, const std::string& d) { c.TrustedCertFile = d + "/no.der"; }, ""},
        {"no intermediate", [](TEET_Comp& c, const std::string&) { c.TrustedCertFile.clear(); },
         "Nedefinovaný TrustedCertFile."},
        {"missing root", [](TEET_Comp& c, const std::string& d) { c.RootCertFile = d + "/no.der"; }, ""},
        {"no root", [](TEET_Comp& c, const std::string&) { c.RootCertFile.clear(); },
         "Nedefinovaný RootCertFile."},
        {"no address", [](TEET_Comp& c, const std::string&) { c.URL.clear(); }, "Nedefinovaná URL adresa."},
        {"register id and address",
         [](TEET_Comp& c, const std::string&) {
             c.Poplatnik.Id_Pokladny.clear();
             c.URL.clear();
         },
         "Nedefinovaná URL adresa."},
        {"register id and password",
         [](TEET_Comp& c, const std::string&) {
             c.Poplatnik.Id_Pokladny.clear();
             c.Poplatnik.UserCertPassword.clear();
         },
         "Nedefinované heslo k UserCertFile."},
        {"missing certificate and tax id",
         [](TEET_Comp& c, const std::string& d) {
             c.Poplatnik.DIC_Popl.clear();
             c.Poplatnik.UserCertFile = d + "/no.p12";
         },
         "Nenalezen soubor UserCertFile: DIR/no.p12."},
        {"everything reset",
         [](TEET_Comp& c, const std::string&) {
             c.Poplatnik.ResetValues();
             c.URL.clear();
             c.RootCertFile.clear();
             c.TrustedCertFile.clear();
         },
         "Nedefinovaná URL adresa."},
    };
    // "DIR" in an expected message is replaced by this directory, since the real path is known
    // only at run time.
    const std::string dir = tmp.path().string();
    for (const auto& c : cases) {
        // SetUp runs again for each case so one case's change does not carry into the next; the
        // files are rewritten in the same TempDir.
        SetUp();
        c.change(comp, dir);
        std::string message = c.message;
        if (const auto at = message.find("DIR"); at != std::string::npos)
            message.replace(at, 3, dir);
        // A failure always sets ErrorCode to -1 together with the message checked below.
        const bool ok = comp.CheckInputs();
        EXPECT_EQ(ok, message.empty()) << c.name;
        if (!message.empty()) {
            EXPECT_EQ(comp.ResultData().ErrorCode, -1) << c.name;
            EXPECT_EQ(comp.ResultData().ChybaPopis, message) << c.name;
        }
    }
}

// A passing check leaves ResultData as it was, so the error of the earlier failed check is still
// reported afterwards.
TEST_F(CheckInputs, PassingChangesNothing) {
    comp.URL.clear();
    ASSERT_FALSE(comp.CheckInputs());
    comp.URL = "https://127.0.0.1:1/eet";
    EXPECT_TRUE(comp.CheckInputs());
    EXPECT_EQ(comp.ResultData().ErrorCode, -1);
    EXPECT_EQ(comp.ResultData().ChybaPopis, "Nedefinovaná URL adresa.");
}

TEST(InitPoplatnik, ActivatesTheSignerAndReadsTheCertificateValidity) {
    TEET_Comp comp;
    ConfigureComp(comp, "https://127.0.0.1:1/eet");
    ASSERT_TRUE(comp.InitPoplatnik());
    EXPECT_TRUE(comp.IsInitialized());
    EXPECT_TRUE(comp.Signer().Active());
    const LocalTime from = Clock::FromDateTime(comp.UserCertValidFrom());
    const LocalTime to = Clock::FromDateTime(comp.UserCertValidTo());
    // Packing the date as year × 10000 + month × 100 + day compares it in one number: 1 January
    // 2024 gives 20240101.
    EXPECT_EQ(from.year * 10000 + from.month * 100 + from.day, 20240101);
    EXPECT_EQ(to.year * 10000 + to.month * 100 + to.day, 20491231);
    // Again: the signer is rebuilt from the files.
    ASSERT_TRUE(comp.InitPoplatnik());
    EXPECT_TRUE(comp.IsInitialized());
}

// A failed InitPoplatnik after a successful one throws with its message and deactivates the
// signer. The component is then uninitialised, not left on the old key.
TEST(InitPoplatnik, WrongPasswordRaisesAndLeavesTheComponentUninitialised) {
    TEET_Comp comp;
    ConfigureComp(comp, "https://127.0.0.1:1/eet");
    ASSERT_TRUE(comp.InitPoplatnik());
    comp.Poplatnik.UserCertPassword = "spatne-heslo";
    try {
        comp.InitPoplatnik();
        ADD_FAILURE() << "no error";
    } catch (const EEETSignerException& e) {
        EXPECT_STREQ(e.what(), "Chybný privátní certifikát.");
    }
    EXPECT_FALSE(comp.IsInitialized());
    EXPECT_FALSE(comp.Signer().Active());
    // No codes can be made now.
    EXPECT_FALSE(comp.SendTrzba(false, true));
    EXPECT_TRUE(comp.ResultData().PKP.empty());
}

// The security codes depend only on the taxpayer's certificate: without a file of the trust store
// the signer still signs, and the missing file is named (the first of root and intermediate).
TEST(InitPoplatnik, AMissingTrustAnchorStillGivesTheCodes) {
    // The root, the intermediate or both are pointed at files that do not exist.
    const struct {
        const char* name;
        bool root, intermediate;
    } cases[] = {{"root", true, false}, {"intermediate", false, true}, {"both", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TEET_Comp comp;
        ConfigureComp(comp, "https://127.0.0.1:1/eet");
        // When both trust files exist, nothing is named.
        EXPECT_EQ(comp.MissingTrustFile(), "");
        if (c.root)
            comp.RootCertFile = (CertDir() / "no-such-root.der").string();
        if (c.intermediate)
            comp.TrustedCertFile = (CertDir() / "no-such-intermediate.der").string();
        ASSERT_TRUE(comp.InitPoplatnik());
        EXPECT_TRUE(comp.IsInitialized());
        // For "both", c.root is true and the root is named, so the root is checked before the
        // intermediate.
        EXPECT_EQ(comp.MissingTrustFile(), c.root ? comp.RootCertFile : comp.TrustedCertFile);
        EXPECT_TRUE(comp.SendTrzba(false, true));  // offline: the codes only
        EXPECT_FALSE(comp.ResultData().PKP.empty());
        EXPECT_FALSE(comp.ResultData().BKP.empty());
    }
}

// A missing trust file is tolerated, but an existing file that is not a certificate makes
// InitPoplatnik throw.
TEST(InitPoplatnik, AnUntrustworthyAnchorIsRefused) {
    TEET_Comp comp;
    ConfigureComp(comp, "https://127.0.0.1:1/eet");
    vendaro::testing::TempDir tmp;
    WriteAll(tmp / "garbage.der", "this is no certificate");
    comp.TrustedCertFile = (tmp / "garbage.der").string();
    EXPECT_THROW(comp.InitPoplatnik(), EEETSignerException);
    EXPECT_FALSE(comp.IsInitialized());
}

}  // namespace
}  // namespace vendaro
