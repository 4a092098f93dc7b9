/*
 * Builds the signed SOAP request around a serialised Trzba element and checks signed answers.
 * BuildEnvelopeDoc parses the Trzba text into a separate libxml document and checks it. It then
 * creates a new document holding Envelope, a Header with a WS-Security block (the certificate as
 * binary token and an empty ds:Signature template pointing at "#id-TheBody") and a Body carrying a
 * deep copy of the Trzba root. BuildEnvelope serialises this template as it is;
 * BuildSignedEnvelope has the signer sign the in-memory document first. Every failing build step
 * throws EETAssertionError through Fail.
 */
#include "core/eet/eet_envelope.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <climits>
#include <cstring>
#include <memory>

#include "core/eet/eet_signer.h"
#include "core/eet/xml_owner.h"

namespace vendaro {

namespace {

using Doc = XmlDocOwner;

// Every builder error ends here, naming the step that failed, e.g. Fail("Header") throws
// "Assertion failure (envelope: Header)".
[[noreturn]] void Fail(const char* check) {
    throw EETAssertionError(std::string("Assertion failure (envelope: ") + check + ")");
}

const xmlChar* X(const char* s) {
    return reinterpret_cast<const xmlChar*>(s);
}

// Throws instead of returning null, so calls can be nested as Child(Child(reference, ds,
// "Transforms"), ds, "Transform") without checks in between.
xmlNode* Child(xmlNode* parent, xmlNs* ns, const char* name) {
    xmlNode* n = xmlNewChild(parent, ns, X(name), nullptr);
    if (!n)
        Fail(name);
    return n;
}

// The declaration is placed on node itself, so it is in scope for node and its descendants only.
xmlNs* Declare(xmlNode* node, const char* href, const char* prefix) {
    xmlNs* ns = xmlNewNs(node, X(href), X(prefix));
    if (!ns)
        Fail(prefix);
    return ns;
}

// With ns null the attribute is unprefixed (Algorithm, URI); otherwise it is qualified by that
// namespace, e.g. wsu:Id or SOAP-ENV:mustUnderstand.
void Attr(xmlNode* node, xmlNs* ns, const char* name, const char* value) {
    if (!(ns ? xmlNewNsProp(node, ns, X(name), X(value)) : xmlNewProp(node, X(name), X(value))))
        Fail(name);
}

// <ec:InclusiveNamespaces PrefixList="..."/> declaring ec on itself.
void InclusiveNamespaces(xmlNode* parent, const char* prefixList) {
    xmlNode* n = xmlNewChild(parent, nullptr, X("InclusiveNamespaces"), nullptr);
    if (!n)
        Fail("InclusiveNamespaces");
    // The element is created without a namespace; the ec declaration is then put on the element
    // itself and becomes its namespace, so each InclusiveNamespaces carries its own xmlns:ec.
    xmlSetNs(n, Declare(n, eetns::kExcC14n, "ec"));
    Attr(n, nullptr, "PrefixList", prefixList);
}

Doc BuildEnvelopeDoc(std::string_view trzbaXml, std::string_view certBase64) {
    // xmlReadMemory takes an int length, so without this check the cast below would truncate a
    // larger input.
    if (trzbaXml.size() > static_cast<std::size_t>(INT_MAX))
        Fail("Trzba too large");
    Doc trzbaDoc(xmlReadMemory(trzbaXml.data(), static_cast<int>(trzbaXml.size()), nullptr, nullptr,
                               XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    // A non-null intSubset means the text has a DOCTYPE, which is refused along with text that
    // does not parse.
    if (!trzbaDoc || trzbaDoc->intSubset)
        Fail("Trzba is not XML");
    xmlNode* trzba = xmlDocGetRootElement(trzbaDoc.get());
    // Only the root's namespace URI is checked; any local name is accepted.
    if (!trzba || !trzba->ns || std::strcmp(reinterpret_cast<const char*>(trzba->ns->href), eetns::kEet) != 0)
        Fail("body element not in the EET namespace");

    Doc doc(xmlNewDoc(X("1.0")));
    if (!doc)
        Fail("xmlNewDoc");
    xmlNode* envelope = xmlNewDocNode(doc.get(), nullptr, X("Envelope"), nullptr);
    if (!envelope)
        Fail("Envelope");
    xmlDocSetRootElement(doc.get(), envelope);
    // wsu is declared on Envelope as well as on Security; the one on Envelope is found again below
    // for the Body's wsu:Id.
    xmlNs* soap = Declare(envelope, eetns::kSoap, "soap");
    xmlSetNs(envelope, soap);
    Declare(envelope, eetns::kWsu, "wsu");

    // The header carries its own SOAP-ENV declaration, as the SOAP runtime writes it.
    xmlNode* header = xmlNewChild(envelope, nullptr, X("Header"), nullptr);
    if (!header)
        Fail("Header");
    // The header binds the SOAP namespace a second time under its own prefix, and mustUnderstand
    // on Security uses that prefix.
    xmlNs* soapEnv = Declare(header, eetns::kSoap, "SOAP-ENV");
    xmlSetNs(header, soapEnv);

    xmlNode* security = xmlNewChild(header, nullptr, X("Security"), nullptr);
    if (!security)
        Fail("Security");
    xmlNs* wsse = Declare(security, eetns::kWsse, "wsse");
    xmlNs* wsu = Declare(security, eetns::kWsu, "wsu");
    xmlSetNs(security, wsse);
    Attr(security, soapEnv, "mustUnderstand", "1");

    // The view need not end in a NUL, and xmlNodeAddContent needs a C string, so the certificate
    // is copied first.
    const std::string cert(certBase64);
    xmlNode* token = xmlNewChild(security, wsse, X("BinarySecurityToken"), nullptr);
    if (!token)
        Fail("BinarySecurityToken");
    xmlNodeAddContent(token, X(cert.c_str()));
    Attr(token, nullptr, "EncodingType", eetns::kBase64Binary);
    Attr(token, nullptr, "ValueType", eetns::kX509v3);
    Attr(token, wsu, "Id", "id-TheCert");

    xmlNode* signature = xmlNewChild(security, nullptr, X("Signature"), nullptr);
    if (!signature)
        Fail("Signature");
    xmlNs* ds = Declare(signature, eetns::kDs, "ds");
    xmlSetNs(signature, ds);
    Attr(signature, nullptr, "Id", "id-TheSignature");

    // DigestValue and SignatureValue are left empty here, forming the template that SignDocument
    // completes.
    xmlNode* signedInfo = Child(signature, ds, "SignedInfo");
    xmlNode* c14n = Child(signedInfo, ds, "CanonicalizationMethod");
    Attr(c14n, nullptr, "Algorithm", eetns::kExcC14n);
    InclusiveNamespaces(c14n, "soap");
    Attr(Child(signedInfo, ds, "SignatureMethod"), nullptr, "Algorithm", eetns::kRsaSha256);
    xmlNode* reference = Child(signedInfo, ds, "Reference");
    Attr(reference, nullptr, "URI", "#id-TheBody");
    xmlNode* transform = Child(Child(reference, ds, "Transforms"), ds, "Transform");
    Attr(transform, nullptr, "Algorithm", eetns::kExcC14n);
    InclusiveNamespaces(transform, "");
    Attr(Child(reference, ds, "DigestMethod"), nullptr, "Algorithm", eetns::kSha256);
    Child(reference, ds, "DigestValue");
    Child(signature, ds, "SignatureValue");

    xmlNode* keyInfo = Child(signature, ds, "KeyInfo");
    Attr(keyInfo, nullptr, "Id", "TheKeyInfo");
    xmlNode* tokenRef = xmlNewChild(keyInfo, wsse, X("SecurityTokenReference"), nullptr);
    if (!tokenRef)
        Fail("SecurityTokenReference");
    xmlNs* refWsu = Declare(tokenRef, eetns::kWsu, "wsu");
    Attr(tokenRef, refWsu, "Id", "id-TheSecurityTokenReference");
    xmlNode* tokenLink = Child(tokenRef, wsse, "Reference");
    Attr(tokenLink, nullptr, "URI", "#id-TheCert");
    Attr(tokenLink, nullptr, "ValueType", eetns::kX509v3);

    // Searching from envelope finds the wsu declaration made on Envelope itself, so Body's Id is
    // qualified by that prefix.
    xmlNs* envWsu = xmlSearchNsByHref(doc.get(), envelope, X(eetns::kWsu));
    xmlNode* body = Child(envelope, soap, "Body");
    Attr(body, envWsu, "Id", "id-TheBody");
    // The copy is deep (recursive flag 1) and owned by doc, because trzbaDoc is a separate
    // document. If xmlAddChild fails, the copy is not linked and has to be freed here.
    xmlNode* copy = xmlDocCopyNode(trzba, doc.get(), 1);
    if (!copy || !xmlAddChild(body, copy)) {
        if (copy)
            xmlFreeNode(copy);
        Fail("Trzba copy");
    }
    return doc;
}

// An XML declaration and the document, without added indentation.
std::string Serialise(xmlDoc* doc) {
    xmlChar* out = nullptr;
    int size = 0;
    // Asking for UTF-8 also writes the XML declaration; size is the byte count used to build the
    // string before the buffer is released.
    xmlDocDumpMemoryEnc(doc, &out, &size, "UTF-8");
    if (!out)
        Fail("xmlDocDumpMemory");
    std::string result(reinterpret_cast<const char*>(out), static_cast<std::size_t>(size));
    xmlFree(out);
    return result;
}

}  // namespace

std::string BuildEnvelope(std::string_view trzbaXml, std::string_view certBase64) {
    return Serialise(BuildEnvelopeDoc(trzbaXml, certBase64).get());
}

std::string BuildSignedEnvelope(std::string_view trzbaXml, TEETSigner& signer) {
    // Signed in memory: the same result as SignXML on the serialised template, without parsing it.
    Doc doc = BuildEnvelopeDoc(trzbaXml, signer.GetRawCertDataAsBase64String());
    // The signer works on the tree before serialisation, so the signed bytes are exactly those
    // serialised afterwards.
    signer.SignDocument(doc.get());
    return Serialise(doc.get());
}

bool VerifyAnswer(const std::string& answerXml, TEETSigner& signer) {
    // The signature to check is located by the element named Body and its Id attribute.
    return signer.VerifyXML(answerXml, "Body", "Id");
}

}  // namespace vendaro
