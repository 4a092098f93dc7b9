// The signed request envelope: its exact shape, its signature checked by the xmlsec1 command and
// by an exclusive canonicalisation of our own, and the errors of signing.
#include <gtest/gtest.h>
#include <libxml/c14n.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>
#include <openssl/evp.h>

#include <functional>
#include <memory>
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

const char* const kTrzba =
    R"(<Trzba xmlns="http://fs.mfcr.cz/eet/schema/v3">)"
    R"(<Hlavicka uuid_zpravy="0f5a7c1e-2b3d-4e5f-8a9b-0c1d2e3f4a5b" dat_odesl="2017-03-01T10:20:31+01:00" prvni_zaslani="true" overeni="false"/>)"
    R"(<Data dic_popl="CZ00000019" id_provoz="11" id_pokl="Kasa01" porad_cis="57" dat_trzby="2017-03-01T10:20:30+01:00" )"
    R"(celk_trzba="154.00" zakl_nepodl_dph="0.00" zakl_dan1="0.00" dan1="0.00" zakl_dan2="0.00" dan2="0.00" )"
    R"(zakl_dan3="0.00" dan3="0.00" cest_sluz="0.00" pouzit_zboz1="0.00" pouzit_zboz2="0.00" pouzit_zboz3="0.00" )"
    R"(urceno_cerp_zuct="0.00" cerp_zuct="0.00" rezim="0"/>)"
    R"(<KontrolniKody><pkp cipher="RSA2048" digest="SHA256" encoding="base64">AAAA</pkp>)"
    R"(<bkp digest="SHA1" encoding="base16">01234567-89ABCDEF-01234567-89ABCDEF-01234567</bkp></KontrolniKody>)"
    R"(</Trzba>)";

// Builds an active signer from the taxpayer PKCS#12 bundle that trusts the intermediate and root
// certificates. SetActive(true) comes last and is required: BodyElementMustBeEetXml shows that
// BuildSignedEnvelope throws for a signer that was never activated.
std::unique_ptr<TEETSigner> TaxpayerSigner() {
    auto s = std::make_unique<TEETSigner>();
    s->LoadPFXCertFromStream(TestCerts().bytes("taxpayer.p12"), TestCerts().password);
    s->AddTrustedCertFromStream(TestCerts().bytes("intermediate-ca.der"));
    s->AddTrustedCertFromStream(TestCerts().bytes("root-ca.der"));
    s->SetActive(true);
    return s;
}

// Owns a parsed libxml2 document plus an XPath context whose prefixes are bound to the eetns URIs.
// Expressions therefore match by namespace URI, not by the envelope's own prefixes. For example,
// s: is expected to match both the soap:Envelope and the SOAP-ENV:Header elements.
struct XmlDoc {
    xmlDoc* doc = nullptr;
    xmlXPathContext* xpath = nullptr;
    explicit XmlDoc(const std::string& text) {
        // XML_PARSE_NONET keeps the parser off the network. When parsing fails, doc stays null and
        // no XPath context is made, so tests must check d.doc before calling Eval.
        doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr, XML_PARSE_NONET);
        if (!doc)
            return;
        xpath = xmlXPathNewContext(doc);
        // These prefixes exist only for the test's XPath expressions; the shape test checks the
        // document's own prefixes separately through name().
        const std::pair<const char*, const char*> ns[] = {{"s", eetns::kSoap},     {"wsse", eetns::kWsse},
                                                          {"wsu", eetns::kWsu},    {"ds", eetns::kDs},
                                                          {"ec", eetns::kExcC14n}, {"e", eetns::kEet}};
        for (const auto& [prefix, href] : ns)
            xmlXPathRegisterNs(xpath, reinterpret_cast<const xmlChar*>(prefix),
                               reinterpret_cast<const xmlChar*>(href));
    }
    // The context is freed before the document it refers to; either pointer is null when parsing
    // failed.
    ~XmlDoc() {
        if (xpath)
            xmlXPathFreeContext(xpath);
        if (doc)
            xmlFreeDoc(doc);
    }
    // Copying is deleted because two copies would free the same document and context twice.
    XmlDoc(const XmlDoc&) = delete;
    XmlDoc& operator=(const XmlDoc&) = delete;
    // The XPath expression's value as a string ("string(...)" or "count(...)").
    std::string Eval(const std::string& expr) const {
        xmlXPathObject* o = xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(expr.c_str()), xpath);
        if (!o)
            return "<invalid xpath>";
        // XPath string conversion gives a node-set the text of its first node and an integral
        // number its plain digits, so count(...) compares as "2", not "2.0".
        xmlChar* s = xmlXPathCastToString(o);
        std::string out = s ? reinterpret_cast<const char*>(s) : "";
        xmlFree(s);
        xmlXPathFreeObject(o);
        return out;
    }
};

// Encodes as padded Base64 with no line breaks. The buffer holds 4 characters per started 3-byte
// group (32 bytes give 4*11 = 44), and the result is trimmed to the length EVP_EncodeBlock
// returns.
std::string Base64(const std::string& bytes) {
    std::string out(4 * ((bytes.size() + 2) / 3), '\0');
    const int n =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                        reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

// Returns the raw 32-byte SHA-256 digest, not hex; callers Base64 it to compare against
// ds:DigestValue.
std::string Sha256(const std::string& bytes) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(bytes.data(), bytes.size(), md, &len, EVP_sha256(), nullptr);
    return std::string(reinterpret_cast<const char*>(md), len);
}

// Walks the whole signed envelope through XPath, pinning the order and count of children under
// Envelope, Security, Signature and KeyInfo, each algorithm URI, the fixed ids, and the links
// between them. The Reference URI must name the Body's wsu:Id, and the token reference must name
// the BinarySecurityToken's id.
TEST(EnvelopeSign, ShapeOfTheSignedRequest) {
    auto signer = TaxpayerSigner();
    const std::string xml = BuildSignedEnvelope(kTrzba, *signer);
    XmlDoc d(xml);
    ASSERT_NE(d.doc, nullptr) << xml;
    // Paths to the Signature and to its single Reference are reused by the expressions below.
    const std::string sig = "/s:Envelope/s:Header/wsse:Security/ds:Signature";
    const std::string ref = sig + "/ds:SignedInfo/ds:Reference";
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"name(/*)", "soap:Envelope"},
        {"count(/s:Envelope/namespace::soap)", "1"},
        {"count(/s:Envelope/namespace::wsu)", "1"},
        {"count(/s:Envelope/*)", "2"},
        {"name(/s:Envelope/*[1])", "SOAP-ENV:Header"},
        {"name(/s:Envelope/*[2])", "soap:Body"},
        {"count(/s:Envelope/s:Header/*)", "1"},
        {"count(/s:Envelope/s:Header/wsse:Security)", "1"},
        {"string(/s:Envelope/s:Header/wsse:Security/@s:mustUnderstand)", "1"},
        {"count(/s:Envelope/s:Header/wsse:Security/*)", "2"},
        {"local-name(/s:Envelope/s:Header/wsse:Security/*[1])", "BinarySecurityToken"},
        {"local-name(/s:Envelope/s:Header/wsse:Security/*[2])", "Signature"},
        {"string(//wsse:BinarySecurityToken/@EncodingType)", eetns::kBase64Binary},
        {"string(//wsse:BinarySecurityToken/@ValueType)", eetns::kX509v3},
        {"string(//wsse:BinarySecurityToken/@wsu:Id)", "id-TheCert"},
        {"string(//wsse:BinarySecurityToken)", signer->GetRawCertDataAsBase64String()},
        {"string(" + sig + "/@Id)", "id-TheSignature"},
        {"count(" + sig + "/*)", "3"},
        {"local-name(" + sig + "/*[1])", "SignedInfo"},
        {"local-name(" + sig + "/*[2])", "SignatureValue"},
        {"local-name(" + sig + "/*[3])", "KeyInfo"},
        {"string(" + sig + "/ds:SignedInfo/ds:CanonicalizationMethod/@Algorithm)", eetns::kExcC14n},
        {"string(" + sig + "/ds:SignedInfo/ds:CanonicalizationMethod/ec:InclusiveNamespaces/@PrefixList)",
         "soap"},
        {"string(" + sig + "/ds:SignedInfo/ds:SignatureMethod/@Algorithm)", eetns::kRsaSha256},
        {"count(" + sig + "/ds:SignedInfo/ds:Reference)", "1"},
        {"string(" + ref + "/@URI)", "#id-TheBody"},
        {"count(" + ref + "/ds:Transforms/ds:Transform)", "1"},
        {"string(" + ref + "/ds:Transforms/ds:Transform/@Algorithm)", eetns::kExcC14n},
        {"count(" + ref + "/ds:Transforms/ds:Transform/ec:InclusiveNamespaces[@PrefixList=''])", "1"},
        {"string(" + ref + "/ds:DigestMethod/@Algorithm)", eetns::kSha256},
        {"string(" + sig + "/ds:KeyInfo/@Id)", "TheKeyInfo"},
        {"count(" + sig + "/ds:KeyInfo/*)", "1"},
        {"string(" + sig + "/ds:KeyInfo/wsse:SecurityTokenReference/@wsu:Id)",
         "id-TheSecurityTokenReference"},
        {"string(" + sig + "/ds:KeyInfo/wsse:SecurityTokenReference/wsse:Reference/@URI)", "#id-TheCert"},
        {"string(" + sig + "/ds:KeyInfo/wsse:SecurityTokenReference/wsse:Reference/@ValueType)",
         eetns::kX509v3},
        {"string(/s:Envelope/s:Body/@wsu:Id)", "id-TheBody"},
        {"count(/s:Envelope/s:Body/*)", "1"},
        {"string(/s:Envelope/s:Body/e:Trzba/e:Data/@celk_trzba)", "154.00"},
        {"string(/s:Envelope/s:Body/e:Trzba/e:KontrolniKody/e:bkp)",
         "01234567-89ABCDEF-01234567-89ABCDEF-01234567"},
    };
    // Streaming the expression into each failure shows which path differed.
    for (const auto& [expr, value] : expected) EXPECT_EQ(d.Eval(expr), value) << expr;

    // A 256-byte RSA signature means a 2048-bit key, since an RSA signature is as long as the
    // modulus.
    const std::string digest = d.Eval("string(" + ref + "/ds:DigestValue)");
    const std::string signatureValue = d.Eval("string(" + sig + "/ds:SignatureValue)");
    EXPECT_EQ(digest.size(), 44u);           // Base64 of 32 bytes
    EXPECT_EQ(signatureValue.size(), 344u);  // Base64 of 256 bytes
    // Base64 wrapped onto several lines would fail here: the digest, the signature and the
    // certificate must each be one unbroken run.
    for (const std::string& b64 : {digest, signatureValue, d.Eval("string(//wsse:BinarySecurityToken)")})
        EXPECT_EQ(b64.find_first_of("\r\n\t "), std::string::npos) << b64;

    // An XML declaration, then the document on one line: no indentation was added.
    EXPECT_EQ(xml.rfind("<?xml version=\"1.0\"", 0), 0u);
    // The first newline ends the XML declaration, and the only other newline allowed is the last
    // character. The document must therefore be a single line ending in a newline.
    const auto firstBreak = xml.find('\n');
    EXPECT_EQ(xml.find('\n', firstBreak + 1), xml.size() - 1) << xml;
}

// The digest, recomputed here from libxml2's exclusive canonical form of the body.
TEST(EnvelopeSign, DigestIsThatOfTheExclusiveCanonicalBody) {
    auto signer = TaxpayerSigner();
    const std::string xml = BuildSignedEnvelope(kTrzba, *signer);
    XmlDoc d(xml);
    ASSERT_NE(d.doc, nullptr);
    // This node set is every element, attribute and namespace node at or under s:Body, the subset
    // that exclusive canonicalisation serialises for the referenced body.
    xmlXPathObject* nodes = xmlXPathEvalExpression(
        reinterpret_cast<const xmlChar*>("(//. | //@* | //namespace::*)[ancestor-or-self::s:Body]"), d.xpath);
    ASSERT_NE(nodes, nullptr);
    xmlChar* c14n = nullptr;
    // No inclusive-namespace list (nullptr) matches the Transform's empty PrefixList, and 0 leaves
    // comments out.
    const int len = xmlC14NDocDumpMemory(d.doc, nodes->nodesetval, XML_C14N_EXCLUSIVE_1_0, nullptr, 0, &c14n);
    xmlXPathFreeObject(nodes);
    ASSERT_GT(len, 0);
    const std::string canonical(reinterpret_cast<const char*>(c14n), static_cast<std::size_t>(len));
    xmlFree(c14n);
    // Exclusive canonicalisation moves the soap namespace declaration onto Body, where the prefix
    // is visibly used, so the canonical text must start with it.
    EXPECT_EQ(canonical.rfind("<soap:Body xmlns:soap=", 0), 0u) << canonical;
    EXPECT_EQ(Base64(Sha256(canonical)), d.Eval("string(//ds:Reference/ds:DigestValue)"));
}

// Checks the signature with the external xmlsec1 tool and the taxpayer certificate. --id-attr:Id
// Body tells xmlsec1 that the Id attribute on Body is an ID, so "#id-TheBody" resolves. The cases
// add an XML declaration and a prefixed root, and non-ASCII text with escaped characters.
TEST(EnvelopeSign, XmlsecCommandVerifiesTheRequest) {
    auto signer = TaxpayerSigner();
    TempDir tmp;
    struct Case {
        const char* name;
        std::string trzba;
    };
    const std::vector<Case> cases = {
        {"plain", kTrzba},
        {"declaration and a prefix",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<eet:Trzba "
         "xmlns:eet=\"http://fs.mfcr.cz/eet/schema/v3\">"
         "<eet:Hlavicka uuid_zpravy=\"a\"/><eet:Data id_pokl=\"x\"/></eet:Trzba>"},
        {"Czech text and characters to escape",
         "<Trzba xmlns=\"http://fs.mfcr.cz/eet/schema/v3\"><Data id_pokl=\"Pokladna č. 1 &amp; &lt;2&gt;\" "
         "dic_popl=\"Žluťoučký\"/></Trzba>"},
    };
    const std::string cert = ShellQuote(TestCerts().path("taxpayer.pem"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string xml = BuildSignedEnvelope(c.trzba, *signer);
        // One file is rewritten for each case and again for the altered copy, so each xmlsec1 run
        // reads what was written just before it.
        const auto file = tmp / "request.xml";
        WriteAll(file, xml);
        std::string out;
        EXPECT_EQ(RunCommand("xmlsec1 --verify --pubkey-cert-pem " + cert + " --id-attr:Id Body " +
                                 ShellQuote(file.string()),
                             &out),
                  0)
            << out << xml;

        // The check is real: another key, or a changed body, fails it.
        EXPECT_NE(
            RunCommand("xmlsec1 --verify --pubkey-cert-pem " + ShellQuote(TestCerts().path("blankcn.pem")) +
                           " --id-attr:Id Body " + ShellQuote(file.string()),
                       &out),
            0);
        std::string changed = xml;
        const auto at = changed.find("id_pokl=\"");
        ASSERT_NE(at, std::string::npos);
        // `id_pokl="` is 9 characters, so at + 9 puts X at the start of that attribute's value
        // inside the signed Body, which must change the digest.
        changed.insert(at + 9, "X");
        WriteAll(file, changed);
        EXPECT_NE(RunCommand("xmlsec1 --verify --pubkey-cert-pem " + cert + " --id-attr:Id Body " +
                                 ShellQuote(file.string()),
                             &out),
                  0);
    }
}

// Two runs giving identical text means signing uses no random or time-dependent value; an
// RSA-SHA256 signature is itself deterministic for the same key and data.
TEST(EnvelopeSign, SigningIsDeterministic) {
    auto signer = TaxpayerSigner();
    EXPECT_EQ(BuildSignedEnvelope(kTrzba, *signer), BuildSignedEnvelope(kTrzba, *signer));
    // Signing the envelope in memory gives what signing its text gives.
    std::string fromText = BuildEnvelope(kTrzba, signer->GetRawCertDataAsBase64String());
    // BuildEnvelope gives the unsigned template carrying the certificate token, and SignXML fills
    // in its digest and signature in place.
    EXPECT_TRUE(signer->SignXML(fromText));
    EXPECT_EQ(fromText, BuildSignedEnvelope(kTrzba, *signer));
    // Signing an already signed envelope again writes the same values.
    std::string xml = BuildSignedEnvelope(kTrzba, *signer);
    const std::string once = xml;
    // Signing a signed envelope rewrites DigestValue and SignatureValue with the same values, so
    // the text is unchanged.
    EXPECT_TRUE(signer->SignXML(xml));
    EXPECT_EQ(xml, once);
}

// Each broken input must make SignXML throw one of two exception types and leave the caller's
// string exactly as it was.
TEST(EnvelopeSign, SignXmlErrorsLeaveTheDataUnchanged) {
    auto signer = TaxpayerSigner();
    const std::string tmpl = BuildEnvelope(kTrzba, signer->GetRawCertDataAsBase64String());
    // Returns the template with everything from the first `from` through the end of the first `to`
    // after it removed, for example the whole Signature or Body element.
    auto without = [&](const std::string& from, const std::string& to) {
        const auto a = tmpl.find(from), b = tmpl.find(to, a);
        return tmpl.substr(0, a) + tmpl.substr(b + to.size());
    };
    struct Case {
        const char* name;
        std::string xml;
        const char* signerMessage;  // EEETSignerException message, or nullptr for an assertion
    };
    // Only the empty input is expected to raise the signer exception with a message; every other
    // case expects an assertion error.
    const std::vector<Case> cases = {
        {"empty", "", "XML data jsou prázdná"},
        {"not XML", "this is not <xml", nullptr},
        {"cut short", tmpl.substr(0, tmpl.size() / 2), nullptr},
        {"no Signature", without("<ds:Signature", "</ds:Signature>"), nullptr},
        {"no Body", without("<soap:Body", "</soap:Body>"), nullptr},
        {"reference to nothing", without(" wsu:Id=\"id-TheBody", "\""), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string xml = c.xml;
        try {
            // Its return value is ignored because returning at all, instead of throwing, already
            // counts as a failure.
            signer->SignXML(xml);
            ADD_FAILURE() << "signed";
        } catch (const EEETSignerException& e) {
            // ASSERT stops the whole test when an input expected to raise an assertion error
            // raises the signer exception instead.
            ASSERT_NE(c.signerMessage, nullptr) << e.what();
            EXPECT_STREQ(e.what(), c.signerMessage);
        } catch (const EETAssertionError& e) {
            EXPECT_EQ(c.signerMessage, nullptr);
            // rfind with position 0 is a prefix test on the message.
            EXPECT_EQ(std::string(e.what()).rfind("Assertion failure", 0), 0u) << e.what();
        }
        // The string is passed by reference, and it must be untouched even though an exception
        // left SignXML.
        EXPECT_EQ(xml, c.xml);
    }
}

// BuildEnvelope must throw EETAssertionError for a body that is empty, unclosed, in no namespace,
// in another namespace, or preceded by a DOCTYPE that declares an entity.
TEST(EnvelopeSign, BodyElementMustBeEetXml) {
    const std::vector<std::string> bad = {
        "",
        "<Trzba>",
        "<Trzba/>",  // no namespace
        "<Trzba xmlns=\"urn:other\"/>",
        "<!DOCTYPE Trzba [<!ENTITY x \"y\">]><Trzba xmlns=\"http://fs.mfcr.cz/eet/schema/v3\">&x;</Trzba>",
    };
    for (const auto& trzba : bad) {
        SCOPED_TRACE(trzba);
        EXPECT_THROW(BuildEnvelope(trzba, "AAAA"), EETAssertionError);
    }
    // A default-constructed signer with no certificate loaded and never activated.
    TEETSigner inactive;
    try {
        BuildSignedEnvelope(kTrzba, inactive);
        ADD_FAILURE() << "built";
    } catch (const EEETSignerException& e) {
        EXPECT_STREQ(e.what(), "Signer není aktivován");
    }
}

}  // namespace
}  // namespace vendaro
