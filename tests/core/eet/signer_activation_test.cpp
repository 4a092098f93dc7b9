// Activation of the signer: what each kind of certificate input does, the state left behind by a
// failure, and the start and stop of the XML security libraries shared by several signers.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/eet/eet_signer.h"
#include "core/eet/signer_certs.h"

namespace vendaro {
namespace {

using testing::TestCerts;

// Checks what activating a TEETSigner does for each kind of certificate input, and what state a
// failure leaves behind. In the main table, each case loads input into a fresh signer through a
// lambda. SetActive(true) then runs inside ErrorOf, which returns the EEETSignerException message,
// or an empty string on success, so one comparison covers both outcomes. A failed activation must
// leave the signer inactive and empty, which a second activation shows by failing as though
// nothing had been loaded. Other tests cover loading refused while active, the TCERTrustedList
// index rules, and several signers created and destroyed in overlapping order. Only
// EEETSignerException is caught, so any other exception escapes and fails the test.
std::string ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const EEETSignerException& e) {
        return e.what();
    }
    return "";
}

// One table row, where load runs on a signer that has just been constructed and has never been
// activated.
struct ActivationCase {
    const char* name;
    std::function<void(TEETSigner&)> load;  // what is handed to the signer before activation
    const char* error;                      // expected message of the activation; "" = success
};

// Every .p12 fixture shares the one password from TestCerts, so only the file name varies.
void LoadP12(TEETSigner& s, const std::string& file) {
    s.LoadPFXCertFromStream(TestCerts().bytes(file), TestCerts().password);
}

// Adds the intermediate before the root, both in DER form; PemAndDerAnchorsInEitherOrder shows
// that neither order nor format matters.
void LoadAnchors(TEETSigner& s) {
    s.AddTrustedCertFromStream(TestCerts().bytes("intermediate-ca.der"));
    s.AddTrustedCertFromStream(TestCerts().bytes("root-ca.der"));
}

TEST(SignerActivation, MessagesAndStateForEachInput) {
    const std::vector<ActivationCase> cases = {
        {"taxpayer with both anchors",
         [](TEETSigner& s) {
             LoadP12(s, "taxpayer.p12");
             LoadAnchors(s);
         },
         ""},
        {"taxpayer without anchors", [](TEETSigner& s) { LoadP12(s, "taxpayer.p12"); }, ""},
        {"legacy RC2 encryption", [](TEETSigner& s) { LoadP12(s, "taxpayer-legacy.p12"); }, ""},
        {"4096-bit key activates", [](TEETSigner& s) { LoadP12(s, "taxpayer4096.p12"); }, ""},
        {"expired certificate activates", [](TEETSigner& s) { LoadP12(s, "expired.p12"); }, ""},
        {"not yet valid certificate activates", [](TEETSigner& s) { LoadP12(s, "notyet.p12"); }, ""},
        {"nothing loaded", [](TEETSigner&) {}, "Není zadáno heslo k certifikátu"},
        {"wrong password",
         [](TEETSigner& s) { s.LoadPFXCertFromStream(TestCerts().bytes("taxpayer.p12"), "spatne-heslo"); },
         "Chybný privátní certifikát."},
        {"password of another case",
         [](TEETSigner& s) {
             // Upper-cases the first character, so the password differs from the right one only by
             // letter case.
             std::string p = TestCerts().password;
             p[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(p[0])));
             s.LoadPFXCertFromStream(TestCerts().bytes("taxpayer.p12"), p);
         },
         "Chybný privátní certifikát."},
        {"truncated file",
         [](TEETSigner& s) {
             // Keeps the first half of the PKCS#12 bytes, for example 2000 of 4000, so the
             // structure is cut off mid-way.
             const std::string b = TestCerts().bytes("taxpayer.p12");
             s.LoadPFXCertFromStream(b.substr(0, b.size() / 2), TestCerts().password);
         },
         "Chybný privátní certifikát."},
        {"a certificate instead of PKCS#12",
         [](TEETSigner& s) {
             s.LoadPFXCertFromStream(TestCerts().bytes("taxpayer.pem"), TestCerts().password);
         },
         "Chybný privátní certifikát."},
        {"empty file", [](TEETSigner& s) { s.LoadPFXCertFromStream("", TestCerts().password); },
         "Chybný privátní certifikát."},
        {"damaged trust anchor",
         [](TEETSigner& s) {
             LoadP12(s, "taxpayer.p12");
             s.AddTrustedCertFromStream(TestCerts().bytes("root-ca.der"));
             // PEM armour whose body is not a valid certificate; adding it does not throw, because
             // load runs outside ErrorOf, and the failure appears only at activation as a
             // verification error.
             s.AddTrustedCertFromStream("-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n");
         },
         "Chyba při verifikaci certifikátu"},
        {"trust anchor that is not a certificate",
         [](TEETSigner& s) {
             LoadP12(s, "taxpayer.p12");
             // A plain text file given as a trust anchor, which also fails only at activation.
             s.AddTrustedCertFromStream(TestCerts().bytes("password.txt"));
         },
         "Chyba při verifikaci certifikátu"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new signer for each case, so no loaded data or failure carries over between rows.
        TEETSigner signer;
        c.load(signer);
        const std::string error = ErrorOf([&] { signer.SetActive(true); });
        EXPECT_EQ(error, c.error);
        // On success the key info and the exported certificate must both be present.
        if (error.empty()) {
            EXPECT_TRUE(signer.Active());
            EXPECT_EQ(signer.PrivKeyInfo().Name, "p");
            EXPECT_EQ(signer.GetRawCertDataAsBase64String().empty(), false);
        } else {
            // A failed activation must not leave the chain-verification flag set.
            EXPECT_FALSE(signer.Active());
            EXPECT_FALSE(signer.VerifyCertIncluded());
            // Password and PKCS#12 data are gone: a second attempt has nothing to work with.
            EXPECT_EQ(ErrorOf([&] { signer.SetActive(true); }), "Není zadáno heslo k certifikátu");
        }
    }
}

// An empty password is refused by both the stream and the file loaders at load time, not later at
// activation.
TEST(SignerActivation, EmptyPasswordIsRefusedWhenLoading) {
    TEETSigner signer;
    const std::string p12 = TestCerts().bytes("taxpayer.p12");
    EXPECT_EQ(ErrorOf([&] { signer.LoadPFXCertFromStream(p12, ""); }), "Není zadáno heslo k certifikátu");
    EXPECT_EQ(ErrorOf([&] { signer.LoadPFXCertFromFile(TestCerts().path("taxpayer.p12"), ""); }),
              "Není zadáno heslo k certifikátu");
}

TEST(SignerActivation, FilesAreReadWholeAndMissingFilesNamed) {
    TEETSigner signer;
    signer.LoadPFXCertFromFile(TestCerts().path("taxpayer.p12"), TestCerts().password);
    // The return value is the anchor's index in the trusted list: 0 for the first, 1 for the
    // second. Files are accepted in both PEM and DER form.
    EXPECT_EQ(signer.AddTrustedCertFromFileName(TestCerts().path("intermediate-ca.pem")), 0);
    EXPECT_EQ(signer.AddTrustedCertFromFileName(TestCerts().path("root-ca.der")), 1);
    signer.SetActive(true);
    EXPECT_TRUE(signer.VerifyCertIncluded());

    TEETSigner other;
    const std::string missing = TestCerts().path("no-such.p12");
    // The error message for a missing file must contain that file's path.
    EXPECT_NE(ErrorOf([&] { other.LoadPFXCertFromFile(missing, "x"); }).find(missing), std::string::npos);
    EXPECT_NE(ErrorOf([&] { other.AddTrustedCertFromFileName(missing); }).find(missing), std::string::npos);
}

TEST(SignerActivation, PemAndDerAnchorsInEitherOrder) {
    const std::vector<std::vector<std::string>> orders = {
        {"root-ca.pem", "intermediate-ca.der"},
        {"intermediate-ca.der", "root-ca.pem"},
        {"root-ca.der", "intermediate-ca.pem"},
    };
    // Each order gives a fresh signer with the same key, and the chain must verify for every
    // order.
    for (const auto& files : orders) {
        SCOPED_TRACE(files[0] + " then " + files[1]);
        TEETSigner signer;
        LoadP12(signer, "taxpayer.p12");
        for (const auto& f : files) signer.AddTrustedCertFromStream(TestCerts().bytes(f));
        signer.SetActive(true);
        EXPECT_TRUE(signer.Active());
        EXPECT_TRUE(signer.VerifyCertIncluded());
    }
}

TEST(SignerActivation, RepeatedSettingsAndDeactivation) {
    TEETSigner signer;
    // Deactivating a signer that was never active must not throw.
    signer.SetActive(false);  // nothing to do
    EXPECT_FALSE(signer.Active());

    LoadP12(signer, "taxpayer.p12");
    LoadAnchors(signer);
    signer.SetActive(true);
    // A reference signature used to compare against after reactivation and after reloading.
    const std::string sig = signer.SignString("a");
    signer.SetActive(true);  // nothing to do: the same key keeps signing
    EXPECT_TRUE(signer.Active());
    EXPECT_EQ(signer.SignString("a"), sig);

    signer.SetActive(false);
    EXPECT_FALSE(signer.Active());
    EXPECT_EQ(ErrorOf([&] { signer.SignString("a"); }), "Signer není aktivován");
    // Deactivation dropped everything that was loaded.
    EXPECT_EQ(ErrorOf([&] { signer.SetActive(true); }), "Není zadáno heslo k certifikátu");

    // And the signer can be loaded and activated again.
    LoadP12(signer, "taxpayer.p12");
    signer.SetActive(true);
    // Reloading the same key gives the same signature. No anchors were added this time, and
    // deactivation had cleared the earlier ones, so chain verification is not included.
    EXPECT_EQ(signer.SignString("a"), sig);
    EXPECT_FALSE(signer.VerifyCertIncluded());
}

TEST(SignerActivation, LoadingWhileActiveIsRefusedAndKeepsTheKey) {
    TEETSigner signer;
    LoadP12(signer, "taxpayer.p12");
    signer.SetActive(true);
    const std::string cert = signer.GetRawCertDataAsBase64String();
    // A different valid key, used to prove that the loaders refuse input while the signer is
    // active, rather than failing on bad data.
    const std::string other = TestCerts().bytes("blankcn.p12");

    EXPECT_THROW(signer.LoadPFXCertFromStream(other, TestCerts().password), EEETSignerException);
    EXPECT_THROW(signer.LoadPFXCertFromFile(TestCerts().path("blankcn.p12"), TestCerts().password),
                 EEETSignerException);
    EXPECT_THROW(signer.AddTrustedCertFromStream(TestCerts().bytes("root-ca.der")), EEETSignerException);
    EXPECT_THROW(signer.AddTrustedCertFromFileName(TestCerts().path("root-ca.der")), EEETSignerException);

    // The refused loads leave the active key, its certificate and its subject unchanged.
    EXPECT_TRUE(signer.Active());
    EXPECT_EQ(signer.GetRawCertDataAsBase64String(), cert);
    EXPECT_EQ(signer.PrivKeyInfo().Subject, "CZ00000019");
}

TEST(SignerActivation, TrustedListOwnsItsBuffers) {
    TCERTrustedList list;
    // AddCert returns -1 for null and otherwise the new index, counting from 0.
    EXPECT_EQ(list.AddCert(nullptr), -1);
    EXPECT_EQ(list.AddCert(std::make_unique<std::string>("a")), 0);
    EXPECT_EQ(list.AddCert(std::make_unique<std::string>("b")), 1);
    ASSERT_NE(list.GetStream(1), nullptr);
    EXPECT_EQ(*list.GetStream(1), "b");
    // Indexes past the end, or negative ones, give null rather than throwing.
    EXPECT_EQ(list.GetStream(2), nullptr);
    EXPECT_EQ(list.GetStream(-1), nullptr);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

// The libraries are started by the first signer and stopped with the last one: signers that come
// and go, and overlap, keep working.
TEST(SignerActivation, LibrariesSurviveSignersComingAndGoing) {
    // Each call gives a separately owned, already active signer.
    auto make = [] {
        auto s = std::make_unique<TEETSigner>();
        LoadP12(*s, "taxpayer.p12");
        s->SetActive(true);
        return s;
    };
    std::string expected;
    for (int round = 0; round < 3; ++round) {
        auto first = make();
        // The reference signature is taken only in round 0; later rounds check that freshly made
        // signers still give the same bytes.
        if (expected.empty())
            expected = first->SignString("text");
        auto second = make();
        // Destroying the first signer while the second is alive must not stop the libraries the
        // second still uses.
        first.reset();  // the second signer must not lose the libraries with the first
        EXPECT_EQ(second->SignString("text"), expected);
        // Certificate export must also still work after the first signer is gone.
        std::string xmlOk = second->GetRawCertDataAsBase64String();
        EXPECT_FALSE(xmlOk.empty());
    }
}

}  // namespace
}  // namespace vendaro
