// Signing texts (the PKP) checked by the openssl command, the certificate handed out for the
// security token, and the operations that need an active signer.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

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

// Checks the signatures the signer makes over texts, the certificate it hands out for the security
// token, and the operations that require an active signer. Each signature is written to a
// temporary file and verified with the openssl command against the taxpayer public key. ErrorOf
// returns an EEETSignerException message, or an empty string on success. ActiveSigner loads either
// a named fixture or bytes built in memory. MakeP12 uses the OpenSSL API to build PKCS#12 files
// with the certificates in a chosen order, and CertBase64 uses the openssl command to produce the
// certificate that GetRawCertDataAsBase64String is expected to return.
std::string ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const EEETSignerException& e) {
        return e.what();
    }
    return "";
}

// If bytes is empty, the fixture named p12 is read; otherwise p12 is only a label and bytes is
// loaded.
std::unique_ptr<TEETSigner> ActiveSigner(const std::string& p12, std::string_view bytes = {}) {
    auto s = std::make_unique<TEETSigner>();
    s->LoadPFXCertFromStream(bytes.empty() ? TestCerts().bytes(p12) : std::string(bytes),
                             TestCerts().password);
    s->SetActive(true);
    return s;
}

// Base64 of the DER form of a PEM certificate file, without line breaks.
std::string CertBase64(const std::string& pemFile) {
    std::string out;
    // The -A option makes openssl base64 write one line with no breaks, matching the signer's
    // output.
    EXPECT_EQ(RunCommand("openssl x509 -in " + ShellQuote(TestCerts().path(pemFile)) +
                             " -outform DER | openssl base64 -A",
                         &out),
              0);
    return out;
}

TEST(SignerSign, SignStringVerifiesWithOpenssl) {
    auto signer = ActiveSigner("taxpayer.p12");
    TempDir tmp;
    const std::vector<std::string> texts = {
        "CZ00000019|11|Kasa01|57|2017-03-01T10:20:30+01:00|154.00",
        "Pokladna Žluťoučký kůň|1|ú|-12.00",  // UTF-8 bytes are signed as they are
        "",
        std::string(10000, 'x'),
    };
    for (const auto& text : texts) {
        SCOPED_TRACE(text.substr(0, 40));
        const std::string sig = signer->SignString(text);
        // The signer always gives a 256-byte signature; FourThousandBitKeyFailsWithSigSize shows
        // that any other size is rejected.
        ASSERT_EQ(sig.size(), 256u);
        EXPECT_EQ(signer->SignString(text), sig) << "the scheme is deterministic";
        WriteAll(tmp / "control.txt", text);
        WriteAll(tmp / "pkp.bin", sig);
        // Verifies a SHA-256 digest of the file against the public key, using the signature file
        // as it is.
        const std::string verify = "openssl dgst -sha256 -verify " +
                                   ShellQuote(TestCerts().path("taxpayer-pub.pem")) + " -signature " +
                                   ShellQuote((tmp / "pkp.bin").string()) + " ";
        std::string out;
        EXPECT_EQ(RunCommand(verify + ShellQuote((tmp / "control.txt").string()), &out), 0) << out;
        // The same signature does not fit a text that differs by one character.
        WriteAll(tmp / "other.txt", text + "0");
        EXPECT_NE(RunCommand(verify + ShellQuote((tmp / "other.txt").string()), &out), 0) << out;
    }
}

// The 4096-bit key activates without error, as the activation test shows; the size check fails
// only at signing.
TEST(SignerSign, FourThousandBitKeyFailsWithSigSize) {
    auto signer = ActiveSigner("taxpayer4096.p12");
    EXPECT_EQ(ErrorOf([&] { signer->SignString("CZ00000019|11|Kasa01|57|x|1.00"); }),
              "Chyba při podepisování, funkce: TransCtx.result.size <> SIGSIZE");
}

TEST(SignerSign, EveryOperationNeedsAnActiveSigner) {
    TEETSigner signer;
    signer.LoadPFXCertFromStream(TestCerts().bytes("taxpayer.p12"),
                                 TestCerts().password);  // loaded, not active
    // Each operation is checked on its own, so every one must refuse with the not-activated
    // message.
    const std::vector<std::pair<const char*, std::function<void()>>> ops = {
        {"SignString", [&] { signer.SignString("a"); }},
        {"GetRawCertDataAsBase64String", [&] { signer.GetRawCertDataAsBase64String(); }},
        {"SignXML",
         [&] {
             std::string xml = "<a/>";
             signer.SignXML(xml);
         }},
        {"VerifyXML", [&] { signer.VerifyXML("<a/>", "Body", "Id"); }},
    };
    for (const auto& [name, op] : ops) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ErrorOf(op), "Signer není aktivován");
    }
}

// A PKCS#12 file with the certificate bags in the given order; the key certificate carries the
// local key id only when withKeyId is set.
std::string MakeP12(const std::vector<std::string>& pemFiles, const std::string& keyCertFile,
                    bool withKeyId) {
    // Reads the first PEM certificate in the file.
    auto readCert = [](const std::string& file) {
        FILE* f = fopen(TestCerts().path(file).c_str(), "r");
        X509* x = PEM_read_X509(f, nullptr, nullptr, nullptr);
        fclose(f);
        return x;
    };
    FILE* kf = fopen(TestCerts().path("taxpayer.key").c_str(), "r");
    EVP_PKEY* key = PEM_read_PrivateKey(kf, nullptr, nullptr, nullptr);
    fclose(kf);
    const std::string& pass = TestCerts().password;
    // The buffer fits any digest. The SHA-1 digest of the key certificate becomes the local key id
    // that links the key bag to its certificate bag.
    unsigned char keyId[EVP_MAX_MD_SIZE];
    unsigned int keyIdLen = 0;

    STACK_OF(PKCS12_SAFEBAG)* certBags = nullptr;
    for (const auto& file : pemFiles) {
        X509* x = readCert(file);
        PKCS12_SAFEBAG* bag = PKCS12_add_cert(&certBags, x);
        // Only the key certificate gets the id, and only when withKeyId is set, so the no-id case
        // forces the reader to match by other means.
        if (file == keyCertFile && withKeyId) {
            X509_digest(x, EVP_sha1(), keyId, &keyIdLen);
            PKCS12_add_localkeyid(bag, keyId, static_cast<int>(keyIdLen));
        }
        X509_free(x);
    }
    STACK_OF(PKCS12_SAFEBAG)* keyBags = nullptr;
    // The key bag is encrypted with triple DES under the shared fixture password.
    PKCS12_SAFEBAG* keyBag = PKCS12_add_key(&keyBags, key, 0, PKCS12_DEFAULT_ITER,
                                            NID_pbe_WithSHA1And3_Key_TripleDES_CBC, pass.c_str());
    // The same id on the key bag pairs it with the certificate bag tagged above.
    if (withKeyId)
        PKCS12_add_localkeyid(keyBag, keyId, static_cast<int>(keyIdLen));
    STACK_OF(PKCS7)* safes = nullptr;
    // Certificates and key go into separate safes, with the certificates first.
    PKCS12_add_safe(&safes, certBags, -1, 0, nullptr);
    PKCS12_add_safe(&safes, keyBags, -1, 0, nullptr);
    PKCS12* p12 = PKCS12_add_safes(safes, 0);
    // The MAC uses the same password, so loading with the fixture password passes the integrity
    // check.
    PKCS12_set_mac(p12, pass.c_str(), -1, nullptr, 0, PKCS12_DEFAULT_ITER, nullptr);
    unsigned char* der = nullptr;
    // i2d_PKCS12 allocates der, which is freed after being copied into out.
    const int len = i2d_PKCS12(p12, &der);
    std::string out(reinterpret_cast<const char*>(der), static_cast<std::size_t>(len));
    OPENSSL_free(der);
    PKCS12_free(p12);
    sk_PKCS7_pop_free(safes, PKCS7_free);
    sk_PKCS12_SAFEBAG_pop_free(certBags, PKCS12_SAFEBAG_free);
    sk_PKCS12_SAFEBAG_pop_free(keyBags, PKCS12_SAFEBAG_free);
    EVP_PKEY_free(key);
    return out;
}

TEST(SignerSign, TokenCertificateIsTheKeysOwnWhateverTheChain) {
    const std::string taxpayer = CertBase64("taxpayer.pem");
    ASSERT_FALSE(taxpayer.empty());
    struct Case {
        const char* name;
        std::string p12;  // empty: the file of that name
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"taxpayer.p12", "", taxpayer},
        {"taxpayer-legacy.p12", "", taxpayer},
        {"authorities first, key id",
         MakeP12({"root-ca.pem", "intermediate-ca.pem", "taxpayer.pem"}, "taxpayer.pem", true), taxpayer},
        {"key certificate in the middle, key id",
         MakeP12({"intermediate-ca.pem", "taxpayer.pem", "root-ca.pem"}, "taxpayer.pem", true), taxpayer},
        {"authorities first, no key id",
         MakeP12({"root-ca.pem", "intermediate-ca.pem", "taxpayer.pem"}, "taxpayer.pem", false), taxpayer},
        // Its common name starts with the same word as both authorities' names.
        {"blankcn.p12", "", CertBase64("blankcn.pem")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // For file rows p12 is empty, so the case name is read as the fixture file.
        auto signer = ActiveSigner(c.name, c.p12);
        const std::string b64 = signer->GetRawCertDataAsBase64String();
        EXPECT_EQ(b64, c.expected);
        // The token certificate must be a single line, with no carriage returns, line feeds or
        // spaces.
        EXPECT_EQ(b64.find_first_of("\r\n "), std::string::npos);
    }
}

}  // namespace
}  // namespace vendaro
