#pragma once
// The EET signer: the taxpayer's private key and certificates in an xmlsec1 key store (OpenSSL back
// end). It signs the PKP control string, signs the request envelope, supplies the taxpayer's
// certificate for the security token and verifies the signature of the service's answers.
//
// Signers are created, used and destroyed on one thread (the UI thread). The XML security
// libraries are started by the first signer and stopped with the last one.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/common_routines.h"
#include "core/base/errors.h"

using xmlDoc = struct _xmlDoc;  // NOLINT(bugprone-reserved-identifier): libxml2's own name

namespace vendaro {

// Every error of the signer, with its Czech or English text as the message.
class EEETSignerException : public Error {
  public:
    using Error::Error;
    const char* className() const noexcept override { return "EEETSignerException"; }
};

// An answer that is not XML ("Přijmutá odpoveď není XML").
class EEETXMLException : public Error {
  public:
    using Error::Error;
    const char* className() const noexcept override { return "EEETXMLException"; }
};

// A broken internal invariant while signing an envelope (unparsable envelope, missing Signature or
// Body, xmlsec1 refusing to sign). The message starts with "Assertion failure".
class EETAssertionError : public Error {
  public:
    using Error::Error;
    const char* className() const noexcept override { return "EAssertionFailed"; }
};

// Details of the taxpayer's certificate, read at activation.
struct TEETSignerKeyInfo {
    std::string Name;             // name of the key in the store ("p")
    std::string Subject;          // common name of the key's certificate (first word, see SubjectCommonName)
    std::string SerialNumber;     // "0a:1b:2c"
    DateTime notValidBefore = 0;  // the certificate's UTC time taken as is, no zone conversion
    DateTime notValidAfter = 0;
};

// Copies of trusted certificates (PEM or DER bytes). Owns its buffers.
class TCERTrustedList {
  public:
    // Appends and returns the index; -1 for a missing buffer.
    int AddCert(std::unique_ptr<std::string> stream);
    // nullptr for an index out of range.
    const std::string* GetStream(int index) const;
    int Count() const { return static_cast<int>(items_.size()); }
    // Wipes and frees every buffer.
    void Clear();
    ~TCERTrustedList() { Clear(); }

  private:
    std::vector<std::unique_ptr<std::string>> items_;
};

// ASN.1 time types accepted by ParseAsn1Time (values of OpenSSL's V_ASN1_UTCTIME and
// V_ASN1_GENERALIZEDTIME).
constexpr int kAsn1UtcTime = 23;
constexpr int kAsn1GeneralizedTime = 24;

// The date-time of an ASN.1 UTCTime ("YYMMDDhhmm[ss]...", YY below 50 is 20YY) or GeneralizedTime
// ("YYYYMMDDhhmm[ss]..."). The zone suffix is ignored. EEETSignerException with the "Invalid ASN1
// ..." messages for another type, a short text or a non-digit in a field.
DateTime ParseAsn1Time(int asn1Type, std::string_view text);

// The value of the first "CN" item of a one-line subject ("/C=CZ/O=Shop/CN=Jan Novak"). Items are
// split at "/" and at blanks, a double quote at the start of an item groups: "Jan Novak" gives
// "Jan". The value is trimmed; empty when there is no CN.
std::string SubjectCommonName(std::string_view oneLineSubject);

class TEETSigner {
  public:
    // Starts the XML security libraries when this is the first signer (EEETSignerException on failure).
    TEETSigner();
    // Deactivates; stops the libraries with the last signer.
    ~TEETSigner();
    TEETSigner(const TEETSigner&) = delete;
    TEETSigner& operator=(const TEETSigner&) = delete;

    bool Active() const { return FActive; }
    // Activates or deactivates; nothing happens when the value is the current one. Activation
    // errors leave the signer inactive and empty.
    void SetActive(bool value);

    // Inactive only. Replace the PKCS#12 copy and keep the password until activation.
    // "Není zadáno heslo k certifikátu" for an empty password.
    void LoadPFXCertFromFile(const std::string& pfxFileName, const std::string& certPassword);
    void LoadPFXCertFromStream(std::string_view pfxBytes, const std::string& certPassword);
    // Inactive only. Append a copy of a trusted certificate (PEM or DER); returns its index.
    int AddTrustedCertFromFileName(const std::string& cerFileName);
    int AddTrustedCertFromStream(std::string_view cerBytes);
    void ClearVerifyCert();

    // Active only. The 256-byte RSA-SHA256 (PKCS#1 v1.5) signature of the UTF-8 text.
    std::string SignString(std::string_view text);
    // Active only. The taxpayer's certificate (DER) in Base64 without line breaks.
    std::string GetRawCertDataAsBase64String();
    // Active only. Signs the envelope in place (its ds:Signature over the soap:Body with wsu:Id).
    // "XML data jsou prázdná" for empty data; EETAssertionError when it cannot be signed; on
    // failure xml is unchanged. Returns true.
    bool SignXML(std::string& xml);
    // SignXML on a document already in memory (the envelope builder's, saving a parse and a
    // serialisation). The document may be left half-signed when this throws.
    void SignDocument(xmlDoc* doc);
    // Active only. Verifies a signed answer: signedNodeName ("Body") and idProp ("Id") name the
    // signed element and its id attribute. True only when the signature covers that element, the
    // digest and signature match and the signer's certificate (from the BinarySecurityToken)
    // chains to the trusted certificates. EEETXMLException when the text is not XML.
    bool VerifyXML(const std::string& xml, const std::string& signedNodeName, const std::string& idProp);

    const TEETSignerKeyInfo& PrivKeyInfo() const { return FPrivKeyInfo; }
    bool VerifyCertIncluded() const { return FVerifyCertIncluded; }

  private:
    struct Store;
    void Activate();
    void Deactivate();
    void ForgetInputs();
    void ReadKeyInfo();
    void RequireActive() const;
    void RequireInactive(const char* what) const;

    std::string FCertPassword;  // wiped after activation
    bool FActive = false;
    std::string FPFXStream;  // wiped after activation
    TCERTrustedList FCERTrustedList;
    std::unique_ptr<Store> FMngr;  // the xmlsec1 key store while active
    bool FVerifyCertIncluded = false;
    TEETSignerKeyInfo FPrivKeyInfo;
};

}  // namespace vendaro
