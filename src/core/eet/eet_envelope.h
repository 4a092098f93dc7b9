#pragma once
// The signed SOAP 1.1 request of the EET service: the Trzba element in the body, a WS-Security
// header with the taxpayer's certificate as binary security token and an XML signature over the
// body (exclusive canonicalisation, RSA-SHA256, SHA-256 digest, Base64 without line breaks).
#include <string>
#include <string_view>

namespace vendaro {

class TEETSigner;

namespace eetns {
inline constexpr const char* kSoap = "http://schemas.xmlsoap.org/soap/envelope/";
inline constexpr const char* kWsse =
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd";
inline constexpr const char* kWsu =
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-utility-1.0.xsd";
inline constexpr const char* kDs = "http://www.w3.org/2000/09/xmldsig#";
inline constexpr const char* kExcC14n = "http://www.w3.org/2001/10/xml-exc-c14n#";
inline constexpr const char* kEet = "http://fs.mfcr.cz/eet/schema/v3";
inline constexpr const char* kBase64Binary =
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-soap-message-security-1.0#Base64Binary";
inline constexpr const char* kX509v3 =
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-x509-token-profile-1.0#X509v3";
inline constexpr const char* kRsaSha256 = "http://www.w3.org/2001/04/xmldsig-more#rsa-sha256";
inline constexpr const char* kSha256 = "http://www.w3.org/2001/04/xmlenc#sha256";
}  // namespace eetns

// The unsigned envelope: the header with the token holding certBase64 and an empty signature
// template, the body (wsu:Id "id-TheBody") holding a copy of the Trzba element. trzbaXml is the
// serialised Trzba element (UTF-8, an XML declaration is allowed); any element of the EET
// namespace is taken, so a test server can wrap its Odpoved the same way. EETAssertionError when
// it is not well-formed, carries a DTD, or its root is not in the EET namespace.
std::string BuildEnvelope(std::string_view trzbaXml, std::string_view certBase64);

// The final request as posted: BuildEnvelope with the signer's certificate, signed by SignXML.
// The signer must be active ("Signer není aktivován"); errors are EEETSignerException or
// EETAssertionError, nothing is returned half-made.
std::string BuildSignedEnvelope(std::string_view trzbaXml, TEETSigner& signer);

// The answer check: true when the answer's signature over its soap:Body is valid and made by a
// certificate that chains to the signer's trusted certificates. EEETXMLException when the answer is
// not XML; the signer must be active.
bool VerifyAnswer(const std::string& answerXml, TEETSigner& signer);

}  // namespace vendaro
