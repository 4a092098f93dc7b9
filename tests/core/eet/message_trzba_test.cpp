// The Trzba element as the component fills it, checked by the schema, and the answer reader.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "comp_fixture.h"
#include "core/eet/eet_codes.h"
#include "core/eet/eet_message.h"
#include "support/eet_test_server.h"
#include "support/test_support.h"

namespace vendaro {
namespace {

using namespace vendaro::testing::eet;
using vendaro::testing::ReadAll;
using vendaro::testing::TempDir;
using vendaro::testing::WriteAll;

// Element name (with its namespace) and attribute names in document order, one line each.
std::vector<std::string> Outline(const std::string& xml) {
    // Collects one line per element in document order: each element is written before its
    // children, and its children before its next sibling. Text and other non-element nodes are
    // skipped, so only element structure and attribute names are compared.
    std::vector<std::string> out;
    // XML_PARSE_NONET keeps the parser off the network. Input that does not parse becomes the
    // single line "not XML", so the comparison fails with a readable difference.
    xmlDoc* doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "t.xml", nullptr, XML_PARSE_NONET);
    if (doc == nullptr)
        return {"not XML"};
    // A lambda cannot name itself, so the generic lambda takes itself as `self` in order to
    // recurse into `n->children`.
    auto walk = [&](auto&& self, xmlNode* n) -> void {
        for (; n != nullptr; n = n->next) {
            if (n->type != XML_ELEMENT_NODE)
                continue;
            // Format: namespace href, a space, the local name, a colon, then each attribute name
            // preceded by a space. An element without a namespace starts with the bare space, e.g.
            // " Trzba:". The expected strings below follow this format.
            std::string line = std::string(n->ns ? reinterpret_cast<const char*>(n->ns->href) : "") + " " +
                               reinterpret_cast<const char*>(n->name) + ":";
            for (xmlAttr* a = n->properties; a != nullptr; a = a->next) {
                line += std::string(" ") + reinterpret_cast<const char*>(a->name);
            }
            out.push_back(line);
            self(self, n->children);
        }
    };
    walk(walk, xmlDocGetRootElement(doc));
    // The names were already copied into std::string values, so `out` remains usable after the
    // document is freed.
    xmlFreeDoc(doc);
    return out;
}

// Codes that look like real ones, without a signer.
void FakeCodes(Trzba& m) {
    // 256 bytes is the length of an RSA-2048 signature. The derived pkp and bkp therefore have the
    // length of real codes, which the schema test needs.
    const SecurityCodes codes = CodesFromSignature(std::string(256, '\x5a'));
    m.KontrolniKody.pkp = codes.pkp;
    m.KontrolniKody.bkp = codes.bkp;
}

// Every test here builds its message in this order: build, fill with the overeni flag, normalise
// the dates, then set the codes.
Trzba Filled(TEET_Comp& comp, bool overeni = false) {
    Trzba m = comp.BuildTrzba();
    comp.FillTrzba(m, overeni);
    m.NormaliseDates();
    FakeCodes(m);
    return m;
}

TEST(TrzbaMessage, EveryElementAndAttributeInOrderWithItsText) {
    TEET_Comp comp;
    ConfigureComp(comp, "https://127.0.0.1:1/");
    const Trzba m = Filled(comp);
    const std::string xml = TrzbaToXml(m);
    const std::string ns = kEetNamespace;
    const std::vector<std::string> expected = {
        ns + " Trzba:",
        ns + " Hlavicka: uuid_zpravy dat_odesl prvni_zaslani overeni",
        ns +
            " Data: dic_popl id_provoz id_pokl porad_cis dat_trzby celk_trzba zakl_nepodl_dph zakl_dan1 dan1 "
            "zakl_dan2 dan2 zakl_dan3 dan3 cest_sluz pouzit_zboz1 pouzit_zboz2 pouzit_zboz3 urceno_cerp_zuct "
            "cerp_zuct rezim",
        ns + " KontrolniKody:",
        ns + " pkp: cipher digest encoding",
        ns + " bkp: digest encoding",
    };
    // One comparison checks element order, nesting and attribute order together. On failure the
    // whole XML is printed.
    EXPECT_EQ(Outline(xml), expected) << xml;

    EXPECT_EQ(AttributeOf(xml, "Hlavicka", "overeni"), "false");
    EXPECT_EQ(AttributeOf(xml, "Hlavicka", "prvni_zaslani"), "true");
    EXPECT_EQ(AttributeOf(xml, "Hlavicka", "uuid_zpravy"), m.Hlavicka.uuid_zpravy);
    // The +01:00 offset assumes the process zone is Europe/Prague. `Zone` below sets that zone
    // back after each of its cases.
    EXPECT_EQ(AttributeOf(xml, "Data", "dat_trzby"), "2017-03-01T10:20:30+01:00");
    EXPECT_EQ(AttributeOf(xml, "Data", "id_provoz"), "11");
    EXPECT_EQ(AttributeOf(xml, "Data", "celk_trzba"), "154.00");
    EXPECT_EQ(AttributeOf(xml, "Data", "dan2"), "4.30");
    // An amount of zero is still written as "0.00", not left out.
    EXPECT_EQ(AttributeOf(xml, "Data", "cerp_zuct"), "0.00");
    EXPECT_EQ(AttributeOf(xml, "Data", "rezim"), "0");
    EXPECT_EQ(AttributeOf(xml, "pkp", "cipher"), "RSA2048");
    EXPECT_EQ(AttributeOf(xml, "pkp", "digest"), "SHA256");
    EXPECT_EQ(AttributeOf(xml, "pkp", "encoding"), "base64");
    EXPECT_EQ(AttributeOf(xml, "bkp", "digest"), "SHA1");
    EXPECT_EQ(AttributeOf(xml, "bkp", "encoding"), "base16");
    EXPECT_EQ(TextOf(xml, "pkp"), m.KontrolniKody.pkp);
    EXPECT_EQ(TextOf(xml, "bkp"), m.KontrolniKody.bkp);
}

TEST(TrzbaMessage, OptionalValuesAndFlagsFollowTheComponent) {
    TEET_Comp comp;
    ConfigureComp(comp, "https://127.0.0.1:1/");
    comp.Poplatnik.DIC_Poverujiciho = "CZ1212121218";
    comp.TrzbaData.Prvni_zaslani = false;
    const std::string xml = TrzbaToXml(Filled(comp, true));
    EXPECT_EQ(AttributeOf(xml, "Data", "dic_poverujiciho"), "CZ1212121218");
    EXPECT_EQ(AttributeOf(xml, "Hlavicka", "overeni"), "true");
    EXPECT_EQ(AttributeOf(xml, "Hlavicka", "prvni_zaslani"), "false");
    // Right after dic_popl, as the schema lists it.
    EXPECT_NE(Outline(xml)[2].find("dic_popl dic_poverujiciho id_provoz"), std::string::npos);
}

TEST(TrzbaMessage, TextsAreEscapedNotPastedIntoMarkup) {
    TEET_Comp comp;
    ConfigureComp(comp, "https://127.0.0.1:1/");
    comp.TrzbaData.Porad_cislo = "57\" x=\"1&<>'";
    comp.Poplatnik.Id_Pokladny = "Kasa</Data>";
    const std::string xml = TrzbaToXml(Filled(comp));
    EXPECT_EQ(AttributeOf(xml, "Data", "porad_cis"), "57\" x=\"1&<>'");
    EXPECT_EQ(AttributeOf(xml, "Data", "id_pokl"), "Kasa</Data>");
    EXPECT_EQ(AttributeOf(xml, "Data", "x"), "");
}

// Switches the process's zone for one case.
struct Zone {
    // Unlike ZoneGuard, the destructor does not restore the earlier TZ. It always sets
    // Europe/Prague, which the other tests in this file expect.
    explicit Zone(const char* z) {
        setenv("TZ", z, 1);
        tzset();
    }
    ~Zone() {
        setenv("TZ", "Europe/Prague", 1);
        tzset();
    }
};

TEST(TrzbaMessage, SchemaAcceptsWhatWeWrite) {
    struct Case {
        const char* name;
        const char* zone;
        void (*change)(TEET_Comp&);
    };
    // Each case names a zone and a change applied to a freshly configured component before the
    // message is written and validated.
    const Case cases[] = {
        {"sale", "Europe/Prague", [](TEET_Comp&) {}},
        {"storno", "Europe/Prague",
         [](TEET_Comp& c) {
             c.TrzbaData.Celk_trzba = -154;
             c.TrzbaData.Zakl_dan1 = -100;
             c.TrzbaData.Dan1 = -21;
             c.TrzbaData.Dan2 = -0.004;  // rounds to zero: no "-0.00"
         }},
        {"zero offset", "UTC", [](TEET_Comp&) {}},
        {"mandating taxpayer, resent", "Europe/Prague",
         [](TEET_Comp& c) {
             c.Poplatnik.DIC_Poverujiciho = "CZ1212121218";
             c.TrzbaData.Prvni_zaslani = false;
         }},
        {"summer, largest amount", "Europe/Prague",
         [](TEET_Comp& c) {
             c.TrzbaData.Datum_trzby = Utc(2017, 7, 1, 8, 20, 30);
             // 99999999.99 is the largest amount in the format test. A July date makes the message
             // carry the +02:00 summer offset.
             c.TrzbaData.Celk_trzba = 99999999.99;
         }},
    };
    TempDir tmp;
    for (const auto& c : cases) {
        // Declared inside the loop, so the zone goes back to Prague at the end of every case.
        Zone zone(c.zone);
        TEET_Comp comp;
        ConfigureComp(comp, "https://127.0.0.1:1/");
        c.change(comp);
        const auto file = tmp / "trzba.xml";
        WriteAll(file, TrzbaToXml(Filled(comp)));
        // xmllint validates the file against the schema fixture. Any non-zero exit fails the case
        // and prints the tool output and the file.
        const ToolResult r =
            RunTool({"xmllint", "--noout", "--schema",
                     std::string(VENDARO_TEST_FIXTURES) + "/eet/EETXMLSchema.xsd", file.string()});
        EXPECT_EQ(r.exitCode, 0) << c.name << "\n" << r.output << ReadAll(file);
    }
}

std::string Answer(const std::string& inBody) {
    return std::string("<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"") + kSoap11Namespace + "\"><s:Body>" +
           inBody + "</s:Body></s:Envelope>";
}
// Opens Odpoved in the v3 namespace without closing it. Each case appends its own children and the
// closing tag.
const std::string kOdpoved = "<Odpoved xmlns=\"http://fs.mfcr.cz/eet/schema/v3\">";

TEST(ParseOdpoved, ReadsConfirmationErrorAndWarningsInOrder) {
    // The two warnings come in reverse code order (3, then 1). This shows they are kept in
    // document order, not sorted.
    auto a = ParseOdpoved(Answer(kOdpoved + "<Hlavicka uuid_zpravy=\"U-1\"/><Potvrzeni fik=\"F\" test=\"1\"/>"
                                            "<Varovani kod_varov=\"3\">třetí</Varovani>"
                                            "<Varovani kod_varov=\"1\">první</Varovani></Odpoved>"));
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->hasHlavicka && a->hasPotvrzeni && !a->hasChyba);
    EXPECT_EQ(a->uuid_zpravy, "U-1");
    EXPECT_EQ(a->fik, "F");
    EXPECT_TRUE(a->test);
    ASSERT_EQ(a->varovani.size(), 2u);
    EXPECT_EQ(a->varovani[0].kod_varov, 3);
    EXPECT_EQ(a->varovani[0].text, "třetí");
    EXPECT_EQ(a->varovani[1].kod_varov, 1);

    // With no test attribute, test reads false; with no Hlavicka, hasHlavicka is false.
    a = ParseOdpoved(Answer(kOdpoved + "<Potvrzeni fik=\"F\"/></Odpoved>"));
    ASSERT_TRUE(a);
    EXPECT_FALSE(a->test);
    EXPECT_FALSE(a->hasHlavicka);

    a = ParseOdpoved(Answer(kOdpoved + "<Hlavicka/><Chyba kod=\"-3\">Chybná zpráva</Chyba></Odpoved>"));
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->hasChyba);
    EXPECT_EQ(a->kod, -3);
    EXPECT_EQ(a->chybaText, "Chybná zpráva");
}

TEST(ParseOdpoved, BodiesWithoutAnAnswerAndBrokenAnswers) {
    // Nothing to read.
    EXPECT_FALSE(ParseOdpoved(Answer("")));
    EXPECT_FALSE(ParseOdpoved(Answer("<Odpoved xmlns=\"urn:other\"><Potvrzeni fik=\"F\"/></Odpoved>")));

    struct Case {
        std::string xml;
        std::string message;
        bool fault;
    };
    // Each case must throw. `fault` says whether the expected exception is EetSoapFault or
    // EetAnswerError, and `message` is its exact text.
    const Case cases[] = {
        {"not xml at all", "Přijmutá odpoveď není XML", false},
        {"", "Přijmutá odpoveď není XML", false},
        {kOdpoved + "<Potvrzeni fik=\"F\"/></Odpoved>", "Odpověď serveru není obálka SOAP.", false},
        {Answer(kOdpoved + "<Potvrzeni fik=\"F\"/></Odpoved><s:Body xmlns:s=\"" +
                std::string(kSoap11Namespace) + "\"/>"),
         "Odpověď serveru musí mít právě jedno tělo SOAP.", false},
        {Answer("<s:Fault xmlns:s=\"" + std::string(kSoap11Namespace) +
                "\"><faultcode>s:Client</faultcode><faultstring> Zpráva odmítnuta </faultstring></s:Fault>"),
         "Zpráva odmítnuta", true},
        // A code the service would never send must not read as 0, the "information" code.
        {Answer(kOdpoved + "<Chyba kod=\"x4\">?</Chyba></Odpoved>"),
         "Neplatná odpověď serveru: kod není celé číslo.", false},
        {Answer(kOdpoved + "<Chyba>?</Chyba></Odpoved>"), "Neplatná odpověď serveru: kod není celé číslo.",
         false},
        {Answer(kOdpoved + "<Potvrzeni fik=\"F\"/><Varovani kod_varov=\"\">?</Varovani></Odpoved>"),
         "Neplatná odpověď serveru: kod_varov není celé číslo.", false},
    };
    // A case that returns normally fails through ADD_FAILURE. A thrown exception is checked
    // against the case's fault flag and message.
    for (const auto& c : cases) {
        try {
            ParseOdpoved(c.xml);
            ADD_FAILURE() << "no error for " << c.xml;
        } catch (const EetSoapFault& e) {
            EXPECT_TRUE(c.fault) << c.xml;
            EXPECT_EQ(e.what(), c.message);
        } catch (const EetAnswerError& e) {
            EXPECT_FALSE(c.fault) << c.xml;
            EXPECT_EQ(e.what(), c.message);
        }
    }
}

TEST(ParseOdpoved, ExternalEntitiesAreNotExpanded) {
    TempDir tmp;
    WriteAll(tmp / "secret.txt", "tajne-heslo");
    // The DOCTYPE declares an external entity pointing at a local file. The envelope's own
    // declaration is stripped so the DOCTYPE is preceded only by this declaration.
    const std::string xml = "<?xml version=\"1.0\"?><!DOCTYPE s:Envelope [<!ENTITY e SYSTEM \"file://" +
                            (tmp / "secret.txt").string() + "\">]>" +
                            Answer(kOdpoved + "<Hlavicka/><Chyba kod=\"4\">&e;</Chyba></Odpoved>").substr(21);
    const auto a = ParseOdpoved(xml);
    ASSERT_TRUE(a);
    // Only the absence of the file's content is required; any other text in chybaText is allowed.
    EXPECT_EQ(a->chybaText.find("tajne-heslo"), std::string::npos);
}

}  // namespace
}  // namespace vendaro
