/*
 * Signs EET envelopes and raw strings with the key of a PKCS#12 file and checks the signatures of
 * answers, using xmlsec1 on OpenSSL and libxml2. The libraries are started by the first TEETSigner
 * and stopped by the last one. Inputs (the PKCS#12 bytes, its password, trusted certificates) are
 * only collected while the signer is inactive. Activate turns them into a Store (keys manager, the
 * key "p" and a separate anchor store) and then wipes them. SignString, SignXML/SignDocument and
 * VerifyXML all need an active signer and borrow the Store's key or manager. ParseAsn1Time and
 * SubjectCommonName turn certificate fields into the key info read at activation.
 */
#include "core/eet/eet_signer.h"
#include "core/base/clock.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/valid.h>
#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/provider.h>
#include <openssl/x509.h>
#include <xmlsec/app.h>
#include <xmlsec/base64.h>
#include <xmlsec/crypto.h>
#include <xmlsec/errors.h>
#include <xmlsec/keysmngr.h>
#include <xmlsec/transforms.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmlsec.h>
#include <xmlsec/xmltree.h>
#ifdef XMLSEC_CRYPTO_DYNAMIC_LOADING
#include <xmlsec/dl.h>
#endif

#include <cstring>
#include <utility>

#include "core/base/atomic_file.h"
#include "core/eet/eet_envelope.h"
#include "core/eet/xml_owner.h"

namespace vendaro {

namespace {

// The name the PKCS#12 key gets in the keys manager (set in Activate) and under which FindKey
// looks it up again.
constexpr const char* kKeyName = "p";
// An RSA signature is as long as the key's modulus, so SignString accepts only a 2048-bit key: any
// other result size throws.
constexpr std::size_t kSigSize = 256;

// Only reinterprets the pointer for libxml2 and xmlsec1 calls; no bytes are copied or converted.
const xmlChar* X(const char* s) {
    return reinterpret_cast<const xmlChar*>(s);
}

// ---- library start and stop, counted by instances ----

int gInstances = 0;
// Null when the legacy provider could not be loaded; StopLibraries then has nothing to unload.
OSSL_PROVIDER* gLegacyProvider = nullptr;

// Runs only when the last signer goes, undoing StartLibraries in reverse order: the crypto layer,
// the crypto app layer, xmlsec itself, then the legacy provider.
void StopLibraries() {
    xmlSecCryptoShutdown();
    xmlSecCryptoAppShutdown();
    xmlSecShutdown();
    if (gLegacyProvider) {
        OSSL_PROVIDER_unload(gLegacyProvider);
        gLegacyProvider = nullptr;
    }
}

// Run by the first signer only. Each failing step undoes the xmlsec steps before it and throws;
// the constructor's counter is not raised, so the next signer tries again from the start.
void StartLibraries() {
    // libxml2's process-wide defaults (entity substitution, external DTD loading) stay off: every
    // document here is parsed with explicit options, and the answers come from the network.
    xmlInitParser();
    // Line size 0 makes every base64 value written into documents one unbroken line.
    xmlSecBase64SetDefaultLineSize(0);
    // Failures are reported by our exceptions; xmlsec1 would otherwise print to stderr.
    xmlSecErrorsDefaultCallbackEnableOutput(0);
    if (xmlSecInit() < 0)
        throw EEETSignerException("Chyba při inicializaci xmlsec");
    // A library that is not ABI compatible with 1.2.18 is refused, and xmlsec is shut down again
    // before the throw.
    if (xmlSecCheckVersionExt(1, 2, 18, xmlSecCheckVersionABICompatible) != 1) {
        xmlSecShutdown();
        throw EEETSignerException("Neplatná verze knihovny xmlsec.dll.");
    }
#ifdef XMLSEC_CRYPTO_DYNAMIC_LOADING
    // With dynamic loading the OpenSSL backend must be loaded by name before the crypto app layer
    // can be started.
    if (xmlSecCryptoDLLoadLibrary(X("openssl")) < 0) {
        xmlSecShutdown();
        throw EEETSignerException("EETSigner: Nenalezena potřebná crypto knihovna openssl.");
    }
#endif
    if (xmlSecCryptoAppInit(nullptr) < 0) {
        xmlSecShutdown();
        throw EEETSignerException("Chyba při inicializaci xmlsec");
    }
    if (xmlSecCryptoInit() < 0) {
        xmlSecCryptoAppShutdown();
        xmlSecShutdown();
        throw EEETSignerException("Chyba při inicializaci xmlsec");
    }
    // PKCS#12 files made by older tools encrypt the certificates with RC2, which OpenSSL 3 keeps in
    // its legacy provider; the default provider stays available beside it.
    gLegacyProvider = OSSL_PROVIDER_try_load(nullptr, "legacy", 1);
}

// ---- small owners of xmlsec1 and libxml2 objects ----

using KeyOwner = XmlOwner<xmlSecKey, xmlSecKeyDestroy>;
using KeyInfoCtxOwner = XmlOwner<xmlSecKeyInfoCtx, xmlSecKeyInfoCtxDestroy>;
using TransformCtxOwner = XmlOwner<xmlSecTransformCtx, xmlSecTransformCtxDestroy>;
using DSigCtxOwner = XmlOwner<xmlSecDSigCtx, xmlSecDSigCtxDestroy>;
using DocOwner = XmlOwner<xmlDoc, xmlFreeDoc>;
using PtrListOwner = XmlOwner<xmlSecPtrList, xmlSecPtrListDestroy>;

// A named function so that XmlOwner, which takes its deleter as a template argument, can release
// strings that libxml2 allocated.
void FreeXmlChar(xmlChar* s) {
    xmlFree(s);
}
using XmlCharOwner = XmlOwner<xmlChar, FreeXmlChar>;

// Overwrites the bytes before clearing, then releases the buffer; used for the password, the
// PKCS#12 bytes and the trusted certificates, so they do not linger in freed memory.
void Wipe(std::string& s) {
    if (!s.empty())
        OPENSSL_cleanse(s.data(), s.size());
    s.clear();
    s.shrink_to_fit();
}

// Throws EEETSignerException naming the file when ReadFileBytes reports a failure; the caller
// never gets partial bytes.
std::string ReadWholeFile(const std::string& fileName) {
    std::string bytes;
    if (!ReadFileBytes(fileName, bytes))
        throw EEETSignerException("Nelze otevřít soubor " + fileName);
    return bytes;
}

// Parses a document with no network access, no entity substitution and no DTD loading; a document
// that carries a DTD is refused (nullptr) as well.
xmlDoc* ParseStrict(const std::string& xml) {
    // xmlReadMemory takes an int length, so larger text is refused as not XML instead of being
    // cut.
    if (xml.size() > static_cast<std::size_t>(INT32_MAX))
        return nullptr;
    xmlDoc* doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    // A document with an internal or external DTD subset, or with no root element, is freed and
    // refused; VerifyXML uses HasDtd to tell the DTD case apart.
    if (doc && (doc->intSubset || doc->extSubset || !xmlDocGetRootElement(doc))) {
        xmlFreeDoc(doc);
        return nullptr;
    }
    return doc;
}

// The same parse as ParseStrict, reporting only whether a DTD subset was present; over-large or
// unparsable text gives false.
bool HasDtd(const std::string& xml) {
    if (xml.size() > static_cast<std::size_t>(INT32_MAX))
        return false;
    xmlDoc* doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    const bool dtd = doc && (doc->intSubset || doc->extSubset);
    if (doc)
        xmlFreeDoc(doc);
    return dtd;
}

// The attribute with this local name in any namespace.
xmlAttr* FindAttribute(xmlNode* node, const std::string& localName) {
    // Only the local name is compared, so a namespaced Id (for example in the wsu namespace)
    // matches as well as a plain one; the first match in attribute order wins.
    for (xmlAttr* a = node->properties; a; a = a->next) {
        if (a->name && localName == reinterpret_cast<const char*>(a->name))
            return a;
    }
    return nullptr;
}

// Declares node's attribute localName as an XML ID unless the value is empty or already taken;
// returns the value.
std::string RegisterIdAttribute(xmlDoc* doc, xmlNode* node, const std::string& localName) {
    xmlAttr* attr = FindAttribute(node, localName);
    if (!attr)
        return {};
    // With inLine 1 the attribute's children are joined into its text value; the owner frees it.
    XmlCharOwner value(xmlNodeListGetString(doc, attr->children, 1));
    if (!value || !*value.get())
        return {};
    // Only the first element registered for a value holds the ID; a later element with the same
    // value is not registered, but its value is still returned, which VerifyXML detects through
    // the ID's parent.
    if (!xmlGetID(doc, value.get()))
        xmlAddID(nullptr, doc, value.get(), attr);
    return reinterpret_cast<const char*>(value.get());
}

// True only when both the local name and the namespace URI match; an element without a namespace
// never matches.
bool IsElement(const xmlNode* n, const char* name, const char* ns) {
    return n && n->type == XML_ELEMENT_NODE &&
           std::strcmp(reinterpret_cast<const char*>(n->name), name) == 0 && n->ns && n->ns->href &&
           std::strcmp(reinterpret_cast<const char*>(n->ns->href), ns) == 0;
}

// The signed element of an answer: in a SOAP envelope the envelope's own child of that name (the
// one the answer is read from), otherwise the first element of that name in document order.
xmlNode* FindSignedNode(xmlNode* root, const std::string& name) {
    const auto* n = X(name.c_str());
    // First choice: an element of that name in the EET namespace anywhere under root.
    if (xmlNode* eet = xmlSecFindNode(root, n, X(eetns::kEet)))
        return eet;
    // Second: a direct child of a SOAP Envelope root with that name in the SOAP namespace, the
    // child the answer is read from.
    if (IsElement(root, "Envelope", eetns::kSoap)) {
        for (xmlNode* c = root->children; c; c = c->next) {
            if (IsElement(c, name.c_str(), eetns::kSoap))
                return c;
        }
    }
    // Last: any element of that name in the SOAP namespace under root; null when none exists.
    return xmlSecFindNode(root, n, X(eetns::kSoap));
}

std::string FormatSigningError(const char* step) {
    return std::string("Chyba při podepisování, funkce: ") + step;
}

// Gregorian rule: 2000 is a leap year, 1900 is not.
bool IsLeap(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

}  // namespace

// ---- the key store ----

struct TEETSigner::Store {
    // Owned by the Store and destroyed in its destructor, which also destroys the adopted key.
    xmlSecKeysMngr* mngr = nullptr;
    // The key "p" inside the store, owned by it. Signing borrows it: a copy of an xmlsec1 key costs
    // more than the RSA signature itself (the certificates and the RSA key are duplicated).
    xmlSecKey* key = nullptr;
    // Only the trusted certificates handed to the signer. xmlsec1's own certificate store also
    // trusts the system's authorities, so an answer's signer is checked against this one as well.
    X509_STORE* anchors = nullptr;
    // anchors is null if X509_STORE_new fails; AddAnchor then returns false and Activate throws.
    Store() : anchors(X509_STORE_new()) {}
    ~Store() {
        if (mngr)
            xmlSecKeysMngrDestroy(mngr);
        X509_STORE_free(anchors);
    }

    // Adds every certificate of a PEM or DER buffer to the anchors; false when there is none.
    bool AddAnchor(const std::string& bytes, bool pem) {
        // Without an anchor store no certificate can be trusted, so nothing is added.
        if (!anchors)
            return false;
        BIO* bio = BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size()));
        if (!bio)
            return false;
        int added = 0;
        // A PEM buffer may hold several certificates and is read until none is left; a DER buffer
        // holds one.
        while (X509* cert =
                   pem ? PEM_read_bio_X509(bio, nullptr, nullptr, nullptr) : d2i_X509_bio(bio, nullptr)) {
            if (X509_STORE_add_cert(anchors, cert) == 1)
                ++added;
            // The store keeps its own reference, so the read certificate is released here in every
            // case.
            X509_free(cert);
            if (!pem)
                break;
        }
        BIO_free(bio);
        return added > 0;
    }

    // True when cert chains to the anchors, with the other certificates of its key data as
    // intermediates.
    bool ChainsToAnchors(X509* cert, xmlSecKeyData* x509Data) const {
        // The untrusted stack only borrows the key data's certificates; sk_X509_free releases the
        // stack, not them.
        STACK_OF(X509)* untrusted = sk_X509_new_null();
        X509_STORE_CTX* ctx = X509_STORE_CTX_new();
        bool ok = false;
        if (untrusted && ctx) {
            for (xmlSecSize i = 0; i < xmlSecOpenSSLKeyDataX509GetCertsSize(x509Data); ++i) {
                if (X509* other = xmlSecOpenSSLKeyDataX509GetCert(x509Data, i))
                    sk_X509_push(untrusted, other);
            }
            // Verification uses OpenSSL's default purpose-free check at the current time; an
            // allocation failure above leaves ok false.
            ok = X509_STORE_CTX_init(ctx, anchors, cert, untrusted) == 1 && X509_verify_cert(ctx) == 1;
        }
        X509_STORE_CTX_free(ctx);
        sk_X509_free(untrusted);
        return ok;
    }
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // A copy of the key "p"; the caller destroys it.
    xmlSecKey* FindKey(xmlSecKeyInfoCtx* ctx) const { return xmlSecKeysMngrFindKey(mngr, X(kKeyName), ctx); }
};

// ---- TCERTrustedList ----

int TCERTrustedList::AddCert(std::unique_ptr<std::string> stream) {
    // A null stream is refused with -1; otherwise the index of the new item, 0 for the first.
    if (!stream)
        return -1;
    items_.push_back(std::move(stream));
    return static_cast<int>(items_.size()) - 1;
}

// An index out of range gives null instead of throwing.
const std::string* TCERTrustedList::GetStream(int index) const {
    if (index < 0 || index >= Count())
        return nullptr;
    return items_[static_cast<std::size_t>(index)].get();
}

// Each stream is wiped before the list drops it.
void TCERTrustedList::Clear() {
    for (auto& item : items_) Wipe(*item);
    items_.clear();
}

// ---- ParseAsn1Time and the subject rule ----

DateTime ParseAsn1Time(int asn1Type, std::string_view text) {
    // Only the two ASN.1 time types are read; any other type throws.
    if (asn1Type != kAsn1UtcTime && asn1Type != kAsn1GeneralizedTime)
        throw EEETSignerException("Invalid ASN1 date format.");
    // Reads two decimal digits at at; the length checks below guarantee positions up to the
    // minutes exist.
    auto two = [&](std::size_t at) {
        const char a = text[at];
        const char b = text[at + 1];
        if (a < '0' || a > '9' || b < '0' || b > '9')
            throw EEETSignerException("Invalid ASN1 date format (invalid char).");
        return (a - '0') * 10 + (b - '0');
    };
    int year = 0;
    std::size_t pos = 0;
    if (asn1Type == kAsn1UtcTime) {
        if (text.size() < 10)
            throw EEETSignerException("Invalid ASN1 UTC date format (too short).");
        const int yy = two(0);
        // Two-digit years split at 50: "49" gives 2049, "50" gives 1950.
        year = yy < 50 ? 2000 + yy : 1900 + yy;
        pos = 2;
    } else {
        if (text.size() < 12)
            throw EEETSignerException("Invalid ASN1 generic date format (too short).");
        year = two(0) * 100 + two(2);
        pos = 4;
    }
    const int month = two(pos);
    const int day = two(pos + 2);
    const int hour = two(pos + 4);
    const int minute = two(pos + 6);
    int second = 0;
    const std::size_t s = pos + 8;
    // Seconds are optional: for UTC "2501011200Z" position 10 holds 'Z', so second stays 0. A zone
    // letter or offset after the seconds is not read.
    if (text.size() >= s + 2 && text[s] >= '0' && text[s] <= '9' && text[s + 1] >= '0' && text[s + 1] <= '9')
        second = two(s);
    static constexpr int kMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // February has 29 days only in a leap year: day 29 of month 2 passes for 2024 and throws for
    // 2025.
    if (month < 1 || month > 12 || day < 1 ||
        day > kMonthDays[month - 1] + (month == 2 && IsLeap(year) ? 1 : 0) || hour > 23 || minute > 59 ||
        second > 59)
        throw EEETSignerException("Invalid ASN1 date format.");
    // 1970-01-01 is day 25569 after 1899-12-30.
    const int days =
        static_cast<int>(DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day))) +
        25569;
    // The fraction of the day is added to the day count; 12:00:00 adds 43200 / 86400 = 0.5.
    return days + (hour * 3600 + minute * 60 + second) / 86400.0;
}

// Returns the trimmed value of the first item whose name, upper-cased, is CN. For "/C=CZ/CN=Alpha"
// the items are "", "C=CZ" and "CN=Alpha", so the result is "Alpha"; with no CN item the result is
// empty.
std::string SubjectCommonName(std::string_view text) {
    // Items separated by "/" and by blanks (any control character or space); an item that starts
    // with a double quote runs to the closing quote, a doubled quote standing for one.
    constexpr char kDelimiter = '/';
    constexpr char kQuote = '"';
    auto blank = [](char c) { return c != '\0' && static_cast<unsigned char>(c) <= ' '; };
    // Whatever follows an embedded NUL is ignored.
    text = text.substr(0, text.find('\0'));  // the text ends at a NUL, as a C string does
    std::vector<std::string> items;
    std::size_t p = 0;
    const std::size_t n = text.size();
    while (p < n && blank(text[p])) ++p;
    while (p < n) {
        std::string item;
        if (text[p] == kQuote) {
            ++p;
            while (p < n) {
                if (text[p] == kQuote) {
                    if (p + 1 < n && text[p + 1] == kQuote) {
                        item += kQuote;
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                item += text[p++];
            }
        } else {
            const std::size_t start = p;
            while (p<n&& static_cast<unsigned char>(text[p])> ' ' && text[p] != kDelimiter) ++p;
            item.assign(text.substr(start, p - start));
        }
        items.push_back(std::move(item));
        while (p < n && blank(text[p])) ++p;
        if (p < n && text[p] == kDelimiter) {
            // A "/" at the very end adds one empty last item.
            if (p + 1 == n)
                items.emplace_back();
            do {
                ++p;
            } while (p < n && blank(text[p]));
        }
    }
    for (const std::string& item : items) {
        const auto eq = item.find('=');
        // An item without "=" can never be the common name.
        if (eq == std::string::npos)
            continue;
        std::string name = item.substr(0, eq);
        for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (name != "CN")
            continue;
        std::string value = item.substr(eq + 1);
        const auto first = value.find_first_not_of(" \t\r\n");
        // A CN item whose value is all blanks ends the search with an empty result; later CN items
        // are not looked at.
        if (first == std::string::npos)
            return {};
        const auto last = value.find_last_not_of(" \t\r\n");
        return value.substr(first, last - first + 1);
    }
    return {};
}

// ---- TEETSigner ----

TEETSigner::TEETSigner() {
    // Only the first instance starts the libraries; the counter is raised after a successful
    // start.
    if (gInstances == 0)
        StartLibraries();
    ++gInstances;
}

// Wipes the key material first; the last instance to go stops the libraries.
TEETSigner::~TEETSigner() {
    Deactivate();
    ForgetInputs();
    if (--gInstances == 0)
        StopLibraries();
}

// Needs both the flag and the store, since every caller reads through FMngr.
void TEETSigner::RequireActive() const {
    if (!FActive || !FMngr)
        throw EEETSignerException("Signer není aktivován");
}

void TEETSigner::RequireInactive(const char* what) const {
    if (FActive)
        throw EEETSignerException(std::string("Signer je aktivní, nelze ") + what);
}

// Called after every Activate, successful or not, and by the destructor; the inputs never outlive
// activation.
void TEETSigner::ForgetInputs() {
    Wipe(FCertPassword);
    Wipe(FPFXStream);
    FCERTrustedList.Clear();
}

// The file's bytes are copied into the signer and the local copy is wiped; checks are repeated so
// a bad call reads no file.
void TEETSigner::LoadPFXCertFromFile(const std::string& pfxFileName, const std::string& certPassword) {
    RequireInactive("načíst certifikát");
    if (certPassword.empty())
        throw EEETSignerException("Není zadáno heslo k certifikátu");
    std::string bytes = ReadWholeFile(pfxFileName);
    LoadPFXCertFromStream(bytes, certPassword);
    Wipe(bytes);
}

// Earlier inputs are wiped before being replaced; the data is kept only until Activate reads it.
void TEETSigner::LoadPFXCertFromStream(std::string_view pfxBytes, const std::string& certPassword) {
    RequireInactive("načíst certifikát");
    if (certPassword.empty())
        throw EEETSignerException("Není zadáno heslo k certifikátu");
    Wipe(FPFXStream);
    FPFXStream.assign(pfxBytes);
    Wipe(FCertPassword);
    FCertPassword.assign(certPassword);
}

// The bytes are only stored here; they are checked when Activate loads them, and a read failure
// throws before anything is added.
int TEETSigner::AddTrustedCertFromFileName(const std::string& cerFileName) {
    RequireInactive("přidat důvěryhodný certifikát");
    return FCERTrustedList.AddCert(std::make_unique<std::string>(ReadWholeFile(cerFileName)));
}

int TEETSigner::AddTrustedCertFromStream(std::string_view cerBytes) {
    RequireInactive("přidat důvěryhodný certifikát");
    return FCERTrustedList.AddCert(std::make_unique<std::string>(cerBytes));
}

// Not guarded: while active the list is already empty, because Activate forgets its inputs.
void TEETSigner::ClearVerifyCert() {
    FCERTrustedList.Clear();
}

// Nothing happens when the state already matches, so a second activation does not reload the key.
void TEETSigner::SetActive(bool value) {
    if (value == FActive)
        return;
    if (value)
        Activate();
    else
        Deactivate();
}

// Dropping the Store destroys the keys manager and the key; activating again needs the
// certificate, its password and the trusted certificates loaded anew.
void TEETSigner::Deactivate() {
    Wipe(FCertPassword);
    FMngr.reset();
    Wipe(FPFXStream);
    FCERTrustedList.Clear();
    FActive = false;
}

void TEETSigner::Activate() {
    try {
        if (FCertPassword.empty())
            throw EEETSignerException("Není zadáno heslo k certifikátu");
        if (FPFXStream.empty())
            throw EEETSignerException("Chybný privátní certifikát.");
        // Name, serial number and validity are cleared so a failed load leaves none of an earlier
        // key's data.
        FPrivKeyInfo.Name.clear();
        FPrivKeyInfo.SerialNumber.clear();
        FPrivKeyInfo.notValidBefore = 0;
        FPrivKeyInfo.notValidAfter = 0;

        // The Store is built locally and becomes FMngr only once complete.
        auto store = std::make_unique<Store>();
        store->mngr = xmlSecKeysMngrCreate();
        if (!store->mngr || xmlSecCryptoAppDefaultKeysMngrInit(store->mngr) < 0)
            throw EEETSignerException(
                "Nepodařilo se vytvořit uložiště klíčů, funkce: xmlSecKeysMngrCreate()");

        // Null on a wrong password or on bytes that are not PKCS#12.
        KeyOwner key(xmlSecCryptoAppPkcs12LoadMemory(reinterpret_cast<const xmlSecByte*>(FPFXStream.data()),
                                                     static_cast<xmlSecSize>(FPFXStream.size()),
                                                     FCertPassword.c_str(), nullptr, nullptr));
        if (!key)
            throw EEETSignerException("Chybný privátní certifikát.");
        if (xmlSecKeySetName(key.get(), X(kKeyName)) < 0)
            throw EEETSignerException("Chybný privátní certifikát.");
        // Usage "sign" also keeps the key out of the verification of answers.
        key->usage = xmlSecKeyUsageSign;
        // The manager takes the key over only on success; on failure the owner still destroys it.
        if (xmlSecCryptoAppDefaultKeysMngrAdoptKey(store->mngr, key.get()) < 0)
            throw EEETSignerException("Chybný privátní certifikát.");
        // From here the manager owns the key; the Store keeps a borrowed pointer for signing.
        store->key = key.release();

        for (int i = 0; i < FCERTrustedList.Count(); ++i) {
            const std::string& bytes = *FCERTrustedList.GetStream(i);
            // A buffer with the PEM marker is read as PEM, anything else as DER.
            const bool pem = bytes.find("-BEGIN CERTIFICATE-") != std::string::npos;
            // Each trusted certificate goes both into xmlsec1's store (for building chains during
            // verification) and into the anchors; a failure in either fails activation.
            if (xmlSecCryptoAppKeysMngrCertLoadMemory(
                    store->mngr, reinterpret_cast<const xmlSecByte*>(bytes.data()),
                    static_cast<xmlSecSize>(bytes.size()),
                    pem ? xmlSecKeyDataFormatPem : xmlSecKeyDataFormatDer, xmlSecKeyDataTypeTrusted) < 0 ||
                !store->AddAnchor(bytes, pem)) {
                FVerifyCertIncluded = false;
                throw EEETSignerException("Chyba při verifikaci certifikátu");
            }
        }
        // Set only when at least one trusted certificate was loaded.
        if (FCERTrustedList.Count() > 0)
            FVerifyCertIncluded = true;

        // FMngr must be set before ReadKeyInfo, which finds the key through it; a throw there is
        // undone by the catch like any earlier step.
        FMngr = std::move(store);
        FActive = true;
        ReadKeyInfo();
    } catch (...) {
        // Any failure leaves the signer inactive, without a store and without its inputs, so
        // everything must be loaded again before retrying.
        FActive = false;
        FVerifyCertIncluded = false;
        FMngr.reset();
        ForgetInputs();
        throw;
    }
    ForgetInputs();
}

void TEETSigner::ReadKeyInfo() {
    // FindKey returns a copy of the key; the owner destroys that copy, not the Store's key.
    KeyInfoCtxOwner ctx(xmlSecKeyInfoCtxCreate(FMngr->mngr));
    if (!ctx)
        throw EEETSignerException(FormatSigningError("xmlSecKeyInfoCtxCreate"));
    KeyOwner key(FMngr->FindKey(ctx.get()));
    if (!key)
        throw EEETSignerException(FormatSigningError("xmlSecKeysMngrFindKey"));
    // A key without X509 data keeps empty dates, serial and subject; only its name is set.
    xmlSecKeyData* data = xmlSecKeyGetData(key.get(), xmlSecKeyDataX509Id);
    X509* cert = data ? xmlSecOpenSSLKeyDataX509GetKeyCert(data) : nullptr;
    if (cert) {
        const ASN1_TIME* from = X509_get0_notBefore(cert);
        const ASN1_TIME* to = X509_get0_notAfter(cert);
        auto text = [](const ASN1_TIME* t) {
            // The raw text of the ASN.1 time, such as "250101120000Z" for UTC time.
            return std::string_view(reinterpret_cast<const char*>(ASN1_STRING_get0_data(t)),
                                    static_cast<std::size_t>(ASN1_STRING_length(t)));
        };
        FPrivKeyInfo.notValidBefore = ParseAsn1Time(ASN1_STRING_type(from), text(from));
        FPrivKeyInfo.notValidAfter = ParseAsn1Time(ASN1_STRING_type(to), text(to));

        const ASN1_INTEGER* serial = X509_get0_serialNumber(cert);
        static constexpr char kHex[] = "0123456789abcdef";
        std::string sn;
        // The serial's bytes become lower-case hex pairs joined by colons: 0x01 0xAB gives
        // "01:ab".
        const unsigned char* bytes = ASN1_STRING_get0_data(serial);
        for (int i = 0; i < ASN1_STRING_length(serial); ++i) {
            if (i)
                sn += ':';
            sn += kHex[bytes[i] >> 4];
            sn += kHex[bytes[i] & 0x0f];
        }
        FPrivKeyInfo.SerialNumber = sn;

        char line[2048];
        // X509_NAME_oneline writes the "/C=.../CN=..." form into the buffer, cut to its size;
        // SubjectCommonName picks the CN from it.
        if (X509_NAME_oneline(X509_get_subject_name(cert), line, sizeof line))
            FPrivKeyInfo.Subject = SubjectCommonName(line);
    }
    // Always "p", the name given in Activate.
    FPrivKeyInfo.Name = reinterpret_cast<const char*>(xmlSecKeyGetName(key.get()));
}

std::string TEETSigner::SignString(std::string_view text) {
    RequireActive();
    TransformCtxOwner tctx(xmlSecTransformCtxCreate());
    if (!tctx)
        throw EEETSignerException("Nepodarilo se inicializovat trasformaci kontextu");
    // The Store's key is borrowed, not copied; the transform takes it for this call only.
    xmlSecKey* key = FMngr->key;
    if (!key)
        throw EEETSignerException(FormatSigningError("xmlSecKeysMngrFindKey"));
    xmlSecTransform* sign = xmlSecTransformCtxCreateAndAppend(tctx.get(), xmlSecTransformRsaSha256Id);
    if (!sign)
        throw EEETSignerException("Nepodarilo se inicializovat trasformaci kontextu");
    sign->operation = xmlSecTransformOperationSign;
    if (xmlSecTransformSetKey(sign, key) < 0)
        throw EEETSignerException(FormatSigningError("xmlSecTransformSetKey"));
    if (xmlSecTransformCtxPrepare(tctx.get(), xmlSecTransformDataTypeBin) < 0)
        throw EEETSignerException(FormatSigningError("xmlSecTransformCtxPrepare"));
    // All bytes are pushed with the final flag 1, so the result holds the finished signature.
    if (xmlSecTransformPushBin(tctx->first, reinterpret_cast<const xmlSecByte*>(text.data()),
                               static_cast<xmlSecSize>(text.size()), 1, tctx.get()) < 0)
        throw EEETSignerException(FormatSigningError("xmlSecTransformDefaultPushBin"));
    if (!tctx->result || xmlSecBufferGetSize(tctx->result) != kSigSize)
        throw EEETSignerException(FormatSigningError("TransCtx.result.size <> SIGSIZE"));
    // The raw binary signature, not base64.
    return std::string(reinterpret_cast<const char*>(xmlSecBufferGetData(tctx->result)), kSigSize);
}

std::string TEETSigner::GetRawCertDataAsBase64String() {
    RequireActive();
    auto fail = [](const char* step) {
        return EEETSignerException(std::string("Chyba při získávání dat certikátu, funkce : ") + step);
    };
    if (!FMngr->key)
        throw fail("xmlSecKeysMngrFindKey");
    xmlSecKeyData* data = xmlSecKeyGetData(FMngr->key, xmlSecKeyDataX509Id);
    if (!data)
        throw fail("xmlSecKeyGetData");
    // The certificate that belongs to the private key, whatever the order of the chain in the file
    // and whatever the names of the authorities.
    X509* cert = xmlSecOpenSSLKeyDataX509GetKeyCert(data);
    if (!cert)
        throw fail("xmlSecKeyGetData");
    unsigned char* der = nullptr;
    // i2d_X509 allocates the DER buffer, freed after encoding.
    const int derLen = i2d_X509(cert, &der);
    if (derLen <= 0)
        throw fail("xmlSecKeyInfoNodeWrite");
    // Room for padded base64: 1000 DER bytes need 4 * ((1000 + 2) / 3) = 1336 characters.
    std::string out(static_cast<std::size_t>(4 * ((derLen + 2) / 3)), '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), der, derLen);
    OPENSSL_free(der);
    // EVP_EncodeBlock returns the characters written; the string is cut to that count.
    out.resize(static_cast<std::size_t>(n));
    return out;
}

namespace {
EETAssertionError SignAssertion(const char* check) {
    return EETAssertionError(std::string("Assertion failure (SignXML: ") + check + ")");
}
}  // namespace

// Returns true or throws; the caller's text is replaced only after signing succeeded.
bool TEETSigner::SignXML(std::string& xml) {
    RequireActive();
    if (xml.empty())
        throw EEETSignerException("XML data jsou prázdná");
    // An envelope with a DTD counts as not XML here.
    DocOwner doc(ParseStrict(xml));
    if (!doc)
        throw SignAssertion("the envelope is not XML");
    SignDocument(doc.get());
    xmlChar* out = nullptr;
    int size = 0;
    // Serialised in UTF-8 into a buffer that libxml2 allocated and the owner frees.
    xmlDocDumpMemoryEnc(doc.get(), &out, &size, "UTF-8");
    if (!out)
        throw SignAssertion("xmlDocDumpMemory");
    XmlCharOwner outOwner(out);
    xml.assign(reinterpret_cast<const char*>(out), static_cast<std::size_t>(size));
    return true;
}

// The envelope must already carry a Signature template and a SOAP Body; xmlSecDSigCtxSign fills
// the template's digest and signature values.
void TEETSigner::SignDocument(xmlDoc* doc) {
    RequireActive();
    xmlNode* root = doc ? xmlDocGetRootElement(doc) : nullptr;
    if (!root)
        throw SignAssertion("no document");
    xmlNode* signature = xmlSecFindNode(root, xmlSecNodeSignature, xmlSecDSigNs);
    if (!signature)
        throw SignAssertion("no Signature");
    xmlNode* body = xmlSecFindNode(root, X("Body"), X(eetns::kSoap));
    if (!body)
        throw SignAssertion("no Body");
    // Registering the Body's Id lets a "#Id" reference in the template resolve to the Body; an
    // empty Id is not registered.
    RegisterIdAttribute(doc, body, "Id");

    DSigCtxOwner dsig(xmlSecDSigCtxCreate(FMngr->mngr));
    if (!dsig)
        throw SignAssertion("xmlSecDSigCtxCreate");
    // KeyInfo values are written without line breaks.
    dsig->keyInfoWriteCtx.base64LineSize = 0;
    if (!FMngr->key)
        throw SignAssertion("xmlSecKeysMngrFindKey");
    // The store's key is lent to the context and taken back before the context is destroyed.
    struct Lend {
        xmlSecDSigCtx* ctx;
        ~Lend() { ctx->signKey = nullptr; }
    } lend{dsig.get()};
    dsig->signKey = FMngr->key;
    // Both the return value and the context status must report success.
    if (xmlSecDSigCtxSign(dsig.get(), signature) < 0 || dsig->status != xmlSecDSigStatusSucceeded)
        throw SignAssertion("xmlSecDSigCtxSign");
}

// Returns false for an answer whose signature, signer or signed element does not check out; throws
// for text that is not XML or a failed setup.
bool TEETSigner::VerifyXML(const std::string& xml, const std::string& signedNodeName,
                           const std::string& idProp) {
    RequireActive();
    DocOwner doc(ParseStrict(xml));
    if (!doc) {
        // A document type declaration is refused unread (entities, external files), but it is XML.
        if (HasDtd(xml))
            return false;
        throw EEETXMLException("Přijmutá odpoveď není XML");
    }
    xmlNode* root = xmlDocGetRootElement(doc.get());

    xmlNode* signedNode = nullptr;
    std::string signedId;
    // The signed element's ID is registered before verification so a "#id" reference can resolve
    // to it.
    if (!signedNodeName.empty()) {
        signedNode = FindSignedNode(root, signedNodeName);
        if (signedNode)
            signedId = RegisterIdAttribute(doc.get(), signedNode, idProp);
    }

    // The token is looked up before the Signature so its certificate can be moved into a KeyInfo
    // under the Signature.
    xmlNode* token = xmlSecFindNode(root, X("BinarySecurityToken"), X(eetns::kWsse));
    xmlNode* signature = xmlSecFindNode(root, xmlSecNodeSignature, xmlSecDSigNs);
    if (!signature)
        return false;

    DSigCtxOwner dsig(xmlSecDSigCtxCreate(FMngr->mngr));
    if (!dsig)
        throw EETAssertionError("Assertion failure (VerifyXML: xmlSecDSigCtxCreate)");

    // A WS-Security token's certificate text is copied into new KeyInfo/X509Data/X509Certificate
    // elements, replacing the first KeyInfo found, so xmlsec1 reads the key from X509 data.
    if (token) {
        RegisterIdAttribute(doc.get(), token, idProp);
        if (xmlNode* oldKeyInfo = xmlSecFindNode(root, xmlSecNodeKeyInfo, xmlSecDSigNs)) {
            xmlUnlinkNode(oldKeyInfo);
            xmlFreeNode(oldKeyInfo);
        }
        auto fail = [](const char* step) {
            return EEETSignerException(std::string("Chyba při ověřování XML, funkce: ") + step);
        };
        xmlNode* keyInfo = xmlSecAddChild(signature, xmlSecNodeKeyInfo, xmlSecDSigNs);
        if (!keyInfo)
            throw fail("KeyInfoNode");
        xmlNode* x509Data = xmlSecAddChild(keyInfo, xmlSecNodeX509Data, xmlSecDSigNs);
        if (!x509Data)
            throw fail("X509Data");
        xmlNode* cert = xmlSecAddChild(x509Data, xmlSecNodeX509Certificate, xmlSecDSigNs);
        if (!cert)
            throw fail("X509Certificate");
        XmlCharOwner tokenText(xmlNodeGetContent(token));
        // A token without content gives an empty certificate element.
        xmlNodeSetContent(cert, tokenText.get() ? tokenText.get() : X(""));
    }

    // An answer comes from the network: only same-document references, only canonicalisation and
    // SHA-2 transforms (no XPath, XSLT or remote data), and only a certificate that chains to the
    // trusted certificates may supply the key (a bare KeyValue would let anyone sign).
    dsig->enabledReferenceUris =
        static_cast<xmlSecTransformUriType>(xmlSecTransformUriTypeEmpty | xmlSecTransformUriTypeSameDocument);
    // SignedInfo's own transforms get the same URI limits as the references.
    dsig->transformCtx.enabledUris = dsig->enabledReferenceUris;
    PtrListOwner refTransforms(xmlSecPtrListCreate(xmlSecTransformIdListId));
    if (!refTransforms)
        throw EETAssertionError("Assertion failure (VerifyXML: xmlSecPtrListCreate)");
    // Canonicalisation is allowed both in references and in SignedInfo.
    const xmlSecTransformId c14n[] = {xmlSecTransformExclC14NId, xmlSecTransformInclC14NId,
                                      xmlSecTransformInclC14N11Id};
    for (xmlSecTransformId id : c14n) {
        xmlSecPtrListAdd(refTransforms.get(), const_cast<void*>(static_cast<const void*>(id)));
        xmlSecPtrListAdd(&dsig->transformCtx.enabledTransforms,
                         const_cast<void*>(static_cast<const void*>(id)));
    }
    // References may also use the enveloped transform and SHA-2 digests.
    const xmlSecTransformId digests[] = {xmlSecTransformEnvelopedId, xmlSecTransformSha256Id,
                                         xmlSecTransformSha384Id, xmlSecTransformSha512Id};
    for (xmlSecTransformId id : digests)
        xmlSecPtrListAdd(refTransforms.get(), const_cast<void*>(static_cast<const void*>(id)));
    // SignedInfo may use RSA with SHA-2 as its signature method.
    const xmlSecTransformId methods[] = {xmlSecTransformRsaSha256Id, xmlSecTransformRsaSha384Id,
                                         xmlSecTransformRsaSha512Id};
    for (xmlSecTransformId id : methods)
        xmlSecPtrListAdd(&dsig->transformCtx.enabledTransforms,
                         const_cast<void*>(static_cast<const void*>(id)));
    dsig->enabledReferenceTransforms = refTransforms.get();
    // Only X509 key data may be read from KeyInfo.
    xmlSecPtrListAdd(&dsig->keyInfoReadCtx.enabledKeyData,
                     const_cast<void*>(static_cast<const void*>(xmlSecKeyDataX509Id)));

    const bool verified =
        xmlSecDSigCtxVerify(dsig.get(), signature) >= 0 && dsig->status == xmlSecDSigStatusSucceeded;
    // The list is freed by refTransforms, which is destroyed before dsig, so the context must not
    // point at it afterwards.
    dsig->enabledReferenceTransforms = nullptr;
    if (!verified)
        return false;

    // The key that verified must come from a certificate that chains to our own trusted
    // certificates, not merely to an authority the system trusts.
    xmlSecKeyData* x509Data = dsig->signKey ? xmlSecKeyGetData(dsig->signKey, xmlSecKeyDataX509Id) : nullptr;
    X509* signerCert = x509Data ? xmlSecOpenSSLKeyDataX509GetKeyCert(x509Data) : nullptr;
    if (!signerCert || !FMngr->ChainsToAnchors(signerCert, x509Data))
        return false;
    // Without a node name a valid signature from a trusted signer is enough.
    if (signedNodeName.empty())
        return true;

    // The signature must cover the element the answer is read from, not some other copy of it.
    if (!signedNode || signedId.empty())
        return false;
    // The ID value must still belong to the signed element's attribute, not to another element
    // registered first.
    xmlAttr* idAttr = xmlGetID(doc.get(), X(signedId.c_str()));
    if (!idAttr || idAttr->parent != signedNode)
        return false;
    // A SignedInfo reference with that URI must have succeeded: for Id "B1" the URI must be "#B1".
    const std::string uri = "#" + signedId;
    for (xmlSecSize i = 0; i < xmlSecPtrListGetSize(&dsig->signedInfoReferences); ++i) {
        auto* ref =
            static_cast<xmlSecDSigReferenceCtx*>(xmlSecPtrListGetItem(&dsig->signedInfoReferences, i));
        if (ref && ref->uri && uri == reinterpret_cast<const char*>(ref->uri) &&
            ref->status == xmlSecDSigStatusSucceeded)
            return true;
    }
    return false;
}

}  // namespace vendaro
