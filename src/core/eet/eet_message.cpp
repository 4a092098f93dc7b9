/*
 * Produces the text forms of the Trzba request and reads the service's Odpoved answer.
 * FormatEetAmount, FormatEetDateTime and NewUuidV4 supply the values. NormaliseDates fixes the
 * date texts, and ControlString and TrzbaToXml then prefer those fixed strings over formatting the
 * instants again, so the PKP input and the XML agree. TrzbaToXml builds the element with libxml.
 * ParseOdpoved parses the answer without network access, checks the SOAP structure, raises faults
 * as EetSoapFault and copies the answer's elements into an Odpoved.
 */
#include "core/eet/eet_message.h"
#include "core/base/trim.h"
#include "core/eet/xml_owner.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <openssl/rand.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>

namespace vendaro {

namespace {

const xmlChar* X(const char* s) {
    return reinterpret_cast<const xmlChar*>(s);
}
const char* C(const xmlChar* s) {
    return reinterpret_cast<const char*>(s);
}

using DocPtr = XmlDocOwner;

}  // namespace

std::string FormatEetAmount(double value) {
    if (!std::isfinite(value)) {
        throw RangeError("Částka není číslo.");
    }
    const bool negative = std::signbit(value);
    const double a = std::fabs(value);
    if (a == 0) {
        return "0.00";
    }
    int exp = 0;
    // frexp gives frac in [0.5, 1), so ldexp(frac, 53) is an integer in [2^52, 2^53) and a equals
    // mantissa * 2^shift with no loss.
    const double frac = std::frexp(a, &exp);
    // a == mantissa * 2^shift exactly, mantissa below 2^53.
    const auto mantissa = static_cast<std::uint64_t>(std::ldexp(frac, 53));
    const int shift = exp - 53;
    // shift >= 0 means a is at least 2^53. The 400-byte buffer fits the up to 309 digits of the
    // largest double.
    if (shift >= 0) {
        // A whole number (at least 2^53): printf writes whole doubles exactly.
        char buf[400];
        std::snprintf(buf, sizeof buf, "%s%.0f.00", negative ? "-" : "", a);
        return buf;
    }
    // Hundredths = mantissa*100 / 2^-shift, rounded half away from zero on the exact remainder.
    std::uint64_t cents = 0;
    const unsigned s = static_cast<unsigned>(-shift);
    // Shifting a 64-bit value by 64 or more is undefined, so smaller values skip the division and
    // keep cents at 0. For 0.125: mantissa 2^52, shift -55, n = 100 * 2^52, q = 12, r = 2^54, half
    // = 2^54, so r >= half and cents = 13, giving "0.13".
    if (s < 64) {
        const std::uint64_t n = mantissa * 100u;  // below 2^60
        const std::uint64_t q = n >> s;
        const std::uint64_t r = n - (q << s);
        const std::uint64_t half = std::uint64_t{1} << (s - 1);
        cents = q + (r >= half ? 1 : 0);
    }
    // (s >= 64: the value is below 2^-11 hundredths, far from half a hundredth)
    if (cents == 0) {
        return "0.00";
    }
    char buf[64];
    // cents 1234 splits into 12 and 34, giving "12.34"; %02llu keeps 5 cents as "0.05".
    std::snprintf(buf, sizeof buf, "%s%llu.%02llu", negative ? "-" : "",
                  static_cast<unsigned long long>(cents / 100), static_cast<unsigned long long>(cents % 100));
    return buf;
}

std::string FormatEetDateTime(EetTime when) {
    using namespace std::chrono;
    // Fractions of a second are dropped before the conversion.
    const std::time_t secs = system_clock::to_time_t(floor<seconds>(when));
    std::tm tm{};
    localtime_r(&secs, &tm);
    // Bias as minutes of UTC minus local time.
    const long bias = -tm.tm_gmtoff / 60;
    const char sign = bias <= 0 ? '+' : '-';
    const long absBias = bias < 0 ? -bias : bias;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d%c%02ld:%02ld", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, sign, absBias / 60,
                  absBias % 60);
    return buf;
}

std::string NewUuidV4() {
    unsigned char b[16];
    // RAND_bytes returns 1 only on success; any other result becomes an Error rather than a weak
    // identifier.
    if (RAND_bytes(b, sizeof b) != 1) {
        throw Error("Nelze získat náhodná data pro uuid_zpravy.");
    }
    b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);  // version 4
    b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
    static const char* hex = "0123456789abcdef";
    std::string out;
    out.reserve(36);
    for (int i = 0; i < 16; ++i) {
        // Hyphens go before bytes 4, 6, 8 and 10, giving groups of 8, 4, 4, 4 and 12 hex digits,
        // high nibble first.
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            out += '-';
        }
        out += hex[b[i] >> 4];
        out += hex[b[i] & 0x0F];
    }
    return out;
}

void Trzba::NormaliseDates() {
    datOdeslText = FormatEetDateTime(Hlavicka.dat_odesl);
    // An unset dat_trzby leaves an empty text, so it is written as an empty attribute.
    datTrzbyText = Data.dat_trzby ? FormatEetDateTime(*Data.dat_trzby) : std::string();
}

std::string ControlString(const Trzba& m) {
    // The fixed text is used when set; otherwise the instant is formatted now. When dat_trzby is
    // unset, the field is empty.
    const std::string datTrzby =
        !m.datTrzbyText.empty() || !m.Data.dat_trzby ? m.datTrzbyText : FormatEetDateTime(*m.Data.dat_trzby);
    return m.Data.dic_popl + "|" + std::to_string(m.Data.id_provoz) + "|" + m.Data.id_pokl + "|" +
           m.Data.porad_cis + "|" + datTrzby + "|" + m.Data.celk_trzba;
}

std::string TrzbaToXml(const Trzba& m) {
    DocPtr doc(xmlNewDoc(X("1.0")));
    xmlNode* root = xmlNewDocNode(doc.get(), nullptr, X("Trzba"), nullptr);
    xmlDocSetRootElement(doc.get(), root);
    // A null prefix makes EET the default namespace; every child passes the same ns, while
    // attributes stay unqualified.
    xmlNs* ns = xmlNewNs(root, X(kEetNamespace), nullptr);
    xmlSetNs(root, ns);
    auto child = [&](xmlNode* parent, const char* name) { return xmlNewChild(parent, ns, X(name), nullptr); };
    auto attr = [](xmlNode* node, const char* name, const std::string& value) {
        xmlNewProp(node, X(name), X(value.c_str()));
    };
    auto boolText = [](bool b) { return std::string(b ? "true" : "false"); };

    xmlNode* h = child(root, "Hlavicka");
    attr(h, "uuid_zpravy", m.Hlavicka.uuid_zpravy);
    // Without a prior NormaliseDates, the send time is formatted from the instant at this call.
    attr(h, "dat_odesl", m.datOdeslText.empty() ? FormatEetDateTime(m.Hlavicka.dat_odesl) : m.datOdeslText);
    attr(h, "prvni_zaslani", boolText(m.Hlavicka.prvni_zaslani));
    attr(h, "overeni", boolText(m.Hlavicka.overeni));

    const TrzbaDataPart& d = m.Data;
    xmlNode* data = child(root, "Data");
    attr(data, "dic_popl", d.dic_popl);
    // dic_poverujiciho is the only optional attribute; all amount attributes are always written,
    // "0.00" by default.
    if (!d.dic_poverujiciho.empty()) {
        attr(data, "dic_poverujiciho", d.dic_poverujiciho);
    }
    attr(data, "id_provoz", std::to_string(d.id_provoz));
    attr(data, "id_pokl", d.id_pokl);
    attr(data, "porad_cis", d.porad_cis);
    attr(data, "dat_trzby",
         !m.datTrzbyText.empty() || !d.dat_trzby ? m.datTrzbyText : FormatEetDateTime(*d.dat_trzby));
    attr(data, "celk_trzba", d.celk_trzba);
    attr(data, "zakl_nepodl_dph", d.zakl_nepodl_dph);
    attr(data, "zakl_dan1", d.zakl_dan1);
    attr(data, "dan1", d.dan1);
    attr(data, "zakl_dan2", d.zakl_dan2);
    attr(data, "dan2", d.dan2);
    attr(data, "zakl_dan3", d.zakl_dan3);
    attr(data, "dan3", d.dan3);
    attr(data, "cest_sluz", d.cest_sluz);
    attr(data, "pouzit_zboz1", d.pouzit_zboz1);
    attr(data, "pouzit_zboz2", d.pouzit_zboz2);
    attr(data, "pouzit_zboz3", d.pouzit_zboz3);
    attr(data, "urceno_cerp_zuct", d.urceno_cerp_zuct);
    attr(data, "cerp_zuct", d.cerp_zuct);
    attr(data, "rezim", d.rezim);

    xmlNode* kody = child(root, "KontrolniKody");
    // xmlNewTextChild escapes the code text. The cipher, digest and encoding attributes are fixed
    // strings.
    xmlNode* pkp = xmlNewTextChild(kody, ns, X("pkp"), X(m.KontrolniKody.pkp.c_str()));
    attr(pkp, "cipher", "RSA2048");
    attr(pkp, "digest", "SHA256");
    attr(pkp, "encoding", "base64");
    xmlNode* bkp = xmlNewTextChild(kody, ns, X("bkp"), X(m.KontrolniKody.bkp.c_str()));
    attr(bkp, "digest", "SHA1");
    attr(bkp, "encoding", "base16");

    xmlBuffer* buf = xmlBufferCreate();
    // Dumping only the root node, at level 0 with formatting off, writes no XML declaration and no
    // indentation.
    xmlNodeDump(buf, doc.get(), root, 0, 0);
    std::string out(C(xmlBufferContent(buf)), static_cast<std::size_t>(xmlBufferLength(buf)));
    xmlBufferFree(buf);
    return out;
}

namespace {

// Matching is by namespace URI and local name, so the prefix an answer uses does not matter.
bool Is(const xmlNode* n, const char* ns, const char* name) {
    return n != nullptr && n->type == XML_ELEMENT_NODE && n->ns != nullptr &&
           xmlStrEqual(n->ns->href, X(ns)) && xmlStrEqual(n->name, X(name));
}

// Walks n, its following siblings and all their descendants, so a Body nested at any depth is
// counted.
int CountElements(const xmlNode* n, const char* ns, const char* name) {
    int count = 0;
    for (; n != nullptr; n = n->next) {
        if (n->type == XML_ELEMENT_NODE) {
            count += (Is(n, ns, name) ? 1 : 0) + CountElements(n->children, ns, name);
        }
    }
    return count;
}

// Skips text and comment nodes, such as the whitespace between tags.
const xmlNode* FirstElement(const xmlNode* n) {
    for (; n != nullptr; n = n->next) {
        if (n->type == XML_ELEMENT_NODE) {
            return n;
        }
    }
    return nullptr;
}

// Only attributes without a namespace are read; nullopt separates a missing attribute from an
// empty one.
std::optional<std::string> Attr(const xmlNode* n, const char* name) {
    xmlChar* v = xmlGetNoNsProp(n, X(name));
    if (v == nullptr) {
        return std::nullopt;
    }
    std::string s(C(v));
    xmlFree(v);
    return s;
}

// xmlNodeGetContent joins all descendant text; a null result becomes an empty string.
std::string Text(const xmlNode* n) {
    xmlChar* v = xmlNodeGetContent(n);
    std::string s = v != nullptr ? C(v) : "";
    xmlFree(v);
    return s;
}

bool XsBoolean(const std::optional<std::string>& v) {
    if (!v) {
        return false;
    }
    const std::string t(Trim(*v, kLineBlanks));
    // After trimming, only "true" and "1" count as true; "TRUE", "0" or a missing attribute give
    // false.
    return t == "true" || t == "1";
}

std::int32_t XsInt(const std::optional<std::string>& v, const char* what) {
    const std::string t = v ? std::string(Trim(*v, kLineBlanks)) : std::string();
    std::int32_t out = 0;
    const char* first = t.data();
    const char* last = t.data() + t.size();
    // from_chars does not accept a leading '+', so it is skipped here.
    if (!t.empty() && *first == '+') {
        ++first;
    }
    const auto [ptr, ec] = std::from_chars(first, last, out);
    // The whole trimmed text must be consumed and fit in int32. " +8 " gives 8, while "8x", an
    // empty text or an out-of-range value throws.
    if (t.empty() || ec != std::errc() || ptr != last) {
        throw EetAnswerError(std::string("Neplatná odpověď serveru: ") + what + " není celé číslo.");
    }
    return out;
}

}  // namespace

std::optional<Odpoved> ParseOdpoved(const std::string& soapXml) {
    // No network access and no entity expansion: the answer is outside input.
    DocPtr doc(xmlReadMemory(soapXml.data(), static_cast<int>(soapXml.size()), "odpoved.xml", nullptr,
                             XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    if (!doc) {
        throw EetAnswerError("Přijmutá odpoveď není XML");
    }
    const xmlNode* env = xmlDocGetRootElement(doc.get());
    if (!Is(env, kSoap11Namespace, "Envelope")) {
        throw EetAnswerError("Odpověď serveru není obálka SOAP.");
    }
    const xmlNode* body = nullptr;
    // Only the first Body among the envelope's direct children is read.
    for (const xmlNode* n = env->children; n != nullptr; n = n->next) {
        if (Is(n, kSoap11Namespace, "Body")) {
            body = n;
            break;
        }
    }
    if (body == nullptr) {
        throw EetAnswerError("Odpověď serveru není obálka SOAP.");
    }
    // The signature check finds the signed body by name; a second body (a signed one moved aside,
    // a forged one read here) must not let an unsigned answer pass as signed.
    if (CountElements(env, kSoap11Namespace, "Body") != 1) {
        throw EetAnswerError("Odpověď serveru musí mít právě jedno tělo SOAP.");
    }
    const xmlNode* first = FirstElement(body->children);
    if (Is(first, kSoap11Namespace, "Fault")) {
        std::string faultString;
        // faultstring is matched by local name in any namespace; if there are several, the last
        // one wins.
        for (const xmlNode* n = first->children; n != nullptr; n = n->next) {
            if (n->type == XML_ELEMENT_NODE && xmlStrEqual(n->name, X("faultstring"))) {
                faultString = std::string(Trim(Text(n), kLineBlanks));
            }
        }
        throw EetSoapFault(faultString.empty() ? "Server vrátil chybu SOAP." : faultString);
    }
    // An empty body, or one starting with another element, yields nothing rather than an error.
    if (!Is(first, kEetNamespace, "Odpoved")) {
        return std::nullopt;
    }
    Odpoved o;
    // Only the first Hlavicka, Potvrzeni and Chyba are taken, later duplicates being skipped by
    // the has-flags, while every Varovani is appended in order. A missing uuid_zpravy or fik reads
    // as empty, but a bad kod or kod_varov throws for the whole answer.
    for (const xmlNode* n = first->children; n != nullptr; n = n->next) {
        if (Is(n, kEetNamespace, "Hlavicka") && !o.hasHlavicka) {
            o.hasHlavicka = true;
            o.uuid_zpravy = Attr(n, "uuid_zpravy").value_or("");
        } else if (Is(n, kEetNamespace, "Potvrzeni") && !o.hasPotvrzeni) {
            o.hasPotvrzeni = true;
            o.fik = Attr(n, "fik").value_or("");
            o.test = XsBoolean(Attr(n, "test"));
        } else if (Is(n, kEetNamespace, "Chyba") && !o.hasChyba) {
            o.hasChyba = true;
            o.kod = XsInt(Attr(n, "kod"), "kod");
            o.chybaText = Text(n);
        } else if (Is(n, kEetNamespace, "Varovani")) {
            o.varovani.push_back({XsInt(Attr(n, "kod_varov"), "kod_varov"), Text(n)});
        }
    }
    return o;
}

}  // namespace vendaro
