// Verification of signed answers: a genuine answer passes; a changed, unsigned, foreign or
// rearranged one does not.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/eet/eet_envelope.h"
#include "core/eet/eet_signer.h"
#include "core/eet/signer_certs.h"
#include "support/test_support.h"

namespace vendaro {
namespace {

using testing::RunCommand;
using testing::ShellQuote;
using testing::TempDir;
using testing::TestCerts;
using testing::WriteAll;

// The answer body that these tests sign and verify. "b3a09b52", the start of its fik value, is the
// text that the tampering cases replace.
const char* const kOdpoved =
    R"(<Odpoved xmlns="http://fs.mfcr.cz/eet/schema/v3">)"
    R"(<Hlavicka uuid_zpravy="0f5a7c1e-2b3d-4e5f-8a9b-0c1d2e3f4a5b" bkp="01234567-89ABCDEF-01234567-89ABCDEF-01234567" dat_prij="2017-03-01T10:20:32+01:00"/>)"
    R"(<Potvrzeni fik="b3a09b52-7c87-4014-a496-4c7a53cf9125-ff" test="true"/>)"
    R"(</Odpoved>)";

// Loads the PKCS#12 file, adds each listed certificate as a trust anchor in order, and activates.
// Answer signers get no anchors because they only sign.
std::unique_ptr<TEETSigner> Signer(const std::string& p12, const std::vector<std::string>& anchors) {
    auto s = std::make_unique<TEETSigner>();
    s->LoadPFXCertFromStream(TestCerts().bytes(p12), TestCerts().password);
    for (const auto& a : anchors) s->AddTrustedCertFromStream(TestCerts().bytes(a));
    s->SetActive(true);
    return s;
}

// An answer signed the way the service signs it, by the signer in the given PKCS#12 file.
std::string SignedAnswer(const std::string& p12) {
    // A signer built with no anchors is enough here because it only signs the answer.
    auto s = Signer(p12, {});
    return BuildSignedEnvelope(kOdpoved, *s);
}

// Only the first occurrence is replaced. When `from` is absent, a non-fatal failure is recorded
// and the text comes back unchanged, so an edit that never applied is reported instead of silently
// testing the genuine answer.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// The text from the start of `from` to the end of `to`.
std::string Slice(const std::string& text, const std::string& from, const std::string& to) {
    // A missing marker throws rather than returning an empty slice, which would make Replace match
    // at position 0 and build a meaningless case.
    const auto a = text.find(from);
    const auto b = a == std::string::npos ? a : text.find(to, a);
    if (b == std::string::npos)
        throw std::runtime_error("not found: " + from + " ... " + to);
    return text.substr(a, b + to.size() - a);
}

// The signed body moved into the header and a made-up body put in its place, with or without the
// signed body's id.
std::string Wrapped(const std::string& genuine, bool sameId) {
    const std::string body = Slice(genuine, "<soap:Body", "</soap:Body>");
    std::string fake = Replace(body, "b3a09b52", "deadbeef");
    if (!sameId)
        fake = Replace(fake, " wsu:Id=\"id-TheBody\"", "");
    // The first Replace swaps the fake body in for the signed one, and the second puts the
    // untouched signed body just before the header's closing tag. The signed content still exists,
    // now outside Body.
    std::string out = Replace(genuine, body, fake);
    return Replace(out, "</SOAP-ENV:Header>", body + "</SOAP-ENV:Header>");
}

// A signature whose KeyInfo carries the signer's bare public key (no certificate at all), made by
// the xmlsec1 command with a key nobody trusts.
std::string SignedWithBareKey() {
    // "AAAA" only fills the token slot, which is cut out next.
    const std::string tmpl = BuildEnvelope(kOdpoved, "AAAA");
    std::string noToken =
        Replace(tmpl, Slice(tmpl, "<wsse:BinarySecurityToken", "</wsse:BinarySecurityToken>"), "");
    // The token reference gives way to an empty ds:KeyValue, which xmlsec1 fills with the public
    // key of the key it signs with.
    noToken =
        Replace(noToken, Slice(noToken, "<wsse:SecurityTokenReference", "</wsse:SecurityTokenReference>"),
                "<ds:KeyValue/>");
    TempDir tmp;
    WriteAll(tmp / "tmpl.xml", noToken);
    std::string out;
    const std::string signCmd = "xmlsec1 --sign --privkey-pem " + ShellQuote(TestCerts().path("rogue.key")) +
                                " --id-attr:Id Body --output " + ShellQuote((tmp / "signed.xml").string()) +
                                " " + ShellQuote((tmp / "tmpl.xml").string());
    // A failure here is non-fatal, and the file read back may then be missing or empty.
    EXPECT_EQ(RunCommand(signCmd, &out), 0) << out;
    // A verifier that takes any key it is given accepts this answer.
    EXPECT_EQ(
        RunCommand("xmlsec1 --verify --id-attr:Id Body " + ShellQuote((tmp / "signed.xml").string()), &out),
        0)
        << out;
    return testing::ReadAll(tmp / "signed.xml");
}

// Removes the BinarySecurityToken and the whole KeyInfo, leaving a signature by the taxpayer key
// with nothing naming a key. The verifiers in AnswersTable are built from that same taxpayer.p12.
std::string OwnKeyNoKeyInfo() {
    const std::string signedByTaxpayer = SignedAnswer("taxpayer.p12");
    std::string out =
        Replace(signedByTaxpayer,
                Slice(signedByTaxpayer, "<wsse:BinarySecurityToken", "</wsse:BinarySecurityToken>"), "");
    return Replace(out, Slice(out, "<ds:KeyInfo", "</ds:KeyInfo>"), "");
}

// Each case builds a fresh verifier from taxpayer.p12 with its own anchors and expects
// VerifyAnswer to return exactly `valid`. The anchor cases expect the intermediate to be needed
// alongside the root, in either order and in PEM as well as DER.
TEST(EnvelopeVerify, AnswersTable) {
    const std::string genuine = SignedAnswer("answer.p12");
    const std::string taxpayerCert = Signer("taxpayer.p12", {})->GetRawCertDataAsBase64String();
    const std::string answerCert = Signer("answer.p12", {})->GetRawCertDataAsBase64String();
    const std::vector<std::string> anchors = {"intermediate-ca.der", "root-ca.der"};
    struct Case {
        const char* name;
        std::string answer;
        std::vector<std::string> anchors;
        bool valid;
        std::string systemAuthorities = {};  // the system's trusted authorities while activating
    };
    const std::vector<Case> cases = {
        {"genuine answer", genuine, anchors, true},
        {"genuine answer, anchors in PEM", genuine, {"root-ca.pem", "intermediate-ca.pem"}, true},
        {"genuine answer, no trust anchors", genuine, {}, false},
        {"genuine answer, only the root anchor", genuine, {"root-ca.der"}, false},
        {"fik changed", Replace(genuine, "b3a09b52", "deadbeef"), anchors, false},
        {"signature value changed", Replace(genuine, "<ds:SignatureValue>", "<ds:SignatureValue>AAAA"),
         anchors, false},
        {"signature removed", Replace(genuine, Slice(genuine, "<ds:Signature ", "</ds:Signature>"), ""),
         anchors, false},
        {"no security header at all",
         Replace(genuine, Slice(genuine, "<wsse:Security", "</wsse:Security>"), ""), anchors, false},
        {"signed by an authority nobody trusts", SignedAnswer("rogue.p12"), anchors, false},
        {"signed under an authority the system trusts, not an anchor", SignedAnswer("rogue.p12"), anchors,
         false, TestCerts().path("rogue-ca.pem")},
        {"signed by a trusted certificate that did not sign", Replace(genuine, answerCert, taxpayerCert),
         anchors, false},
        {"signed body moved into the header", Wrapped(genuine, false), anchors, false},
        {"signed body moved, its id reused", Wrapped(genuine, true), anchors, false},
        {"bare key in KeyInfo", SignedWithBareKey(), anchors, false},
        // The verifier's own private key must not stand in for a missing certificate.
        {"signed by the verifier's key, no key information", OwnKeyNoKeyInfo(), anchors, false},
        {"document type declaration",
         Replace(genuine, "<soap:Envelope", "<!DOCTYPE soap:Envelope [<!ENTITY x \"y\">]><soap:Envelope"),
         anchors, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // SSL_CERT_FILE is set only while the verifier is built and activated. Unsetting it before
        // VerifyAnswer keeps it from reaching the check or any later case.
        if (!c.systemAuthorities.empty())
            setenv("SSL_CERT_FILE", c.systemAuthorities.c_str(), 1);
        auto verifier = Signer("taxpayer.p12", c.anchors);
        unsetenv("SSL_CERT_FILE");
        EXPECT_EQ(VerifyAnswer(c.answer, *verifier), c.valid);
    }
}

// Text that does not parse as XML must raise EEETXMLException with this message, rather than make
// VerifyAnswer return false.
TEST(EnvelopeVerify, AnswerThatIsNotXml) {
    auto verifier = Signer("taxpayer.p12", {"intermediate-ca.der", "root-ca.der"});
    for (const std::string text : {"", "<html><body>502 Bad Gateway", "HTTP/1.1 200 OK"}) {
        SCOPED_TRACE(text);
        try {
            VerifyAnswer(text, *verifier);
            ADD_FAILURE() << "no error";
        } catch (const EEETXMLException& e) {
            EXPECT_STREQ(e.what(), "Přijmutá odpoveď není XML");
        }
    }
}

// Verifying leaves the signer as it was: the same answer verifies again, and the signer still signs.
TEST(EnvelopeVerify, RepeatedVerification) {
    // Because signing is deterministic, comparing SignString output from before and after three
    // verifications, one of them failing, shows that verifying left the signer's key state
    // unchanged.
    const std::string genuine = SignedAnswer("answer.p12");
    auto verifier = Signer("taxpayer.p12", {"intermediate-ca.der", "root-ca.der"});
    const std::string before = verifier->SignString("x");
    EXPECT_TRUE(verifier->VerifyXML(genuine, "Body", "Id"));
    EXPECT_FALSE(verifier->VerifyXML(Replace(genuine, "b3a09b52", "deadbeef"), "Body", "Id"));
    EXPECT_TRUE(verifier->VerifyXML(genuine, "Body", "Id"));
    EXPECT_EQ(verifier->SignString("x"), before);
}

}  // namespace
}  // namespace vendaro
