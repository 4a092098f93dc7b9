#include "core/config/config_file.h"

#include <sys/stat.h>

#include <climits>

#include "core/base/atomic_file.h"
#include "core/base/errors.h"
#include "core/base/profile_file.h"

namespace vendaro {

namespace {

constexpr unsigned kOwnerOnly = 0600;  // the file holds the SMTP and certificate passwords

int ReadInt(const ProfileFile& f, const char* key, int def) {
    const std::int64_t v = f.readInteger(kConfigSection, key, def);
    return v < INT_MIN || v > INT_MAX ? def : static_cast<int>(v);
}

// ePor as stored (default 1). Receipt numbers start at 1: a stored number of 0 or below is damage,
// and the next receipt takes 1 rather than a number the journal and the EET service reject.
int ReadEPor(const ProfileFile& f, TraceLog* trace) {
    const int stored = ReadInt(f, "ePor", 1);
    if (stored >= 1) {
        return stored;
    }
    const std::string line =
        "Config: ePor " + std::to_string(stored) + " is damaged; the next receipt number is 1";
    if (trace != nullptr) {
        trace->write(line);
    } else {
        Trace(line);
    }
    return 1;
}

int ReadRanged(const ProfileFile& f, const char* key, int def, IntRange range) {
    return range.clamp(f.readInteger(kConfigSection, key, def));
}

// The edits are single-line; a pasted line break would start a key line of its own in the file.
std::string OneLine(std::string text) {
    for (char& c : text)
        if (c == '\r' || c == '\n')
            c = ' ';
    return text;
}

// One atomic replace; the file (also one that existed before) stays readable by its owner only.
void Commit(const ProfileFile& f) {
    // A file that could not be read would be replaced by only the keys written now.
    if (f.unreadable()) {
        throw WriteError(f.path().string());
    }
    const char* path = f.path().c_str();
    ::chmod(path, kOwnerOnly);
    WriteFileAtomic(f.path(), f.serialize(), kOwnerOnly);
    ::chmod(path, kOwnerOnly);
}

int SelectIn(const std::vector<std::string>& list, int index) {
    return index >= 0 && static_cast<std::size_t>(index) < list.size() ? index : -1;
}

}  // namespace

std::filesystem::path ConfigFilePath(const std::filesystem::path& dataDir) {
    return dataDir / kConfigFileName;
}

// Field and key share one name; the macros keep them from drifting apart.
#define LOAD_BOOL(k) s.k = f.readBool(kConfigSection, #k, d.k)
#define LOAD_TEXT(k) s.k = f.readString(kConfigSection, #k, d.k)
#define LOAD_RANGED(k, range) s.k = ReadRanged(f, #k, d.k, range)

void NacistKonfiguraci(Settings& s, MailSettings& mail, const std::filesystem::path& dataDir,
                       LoadMoment moment, TraceLog& trace, ConfigLoadObserver* observer) {
    ConfigLoadObserver quiet;
    ConfigLoadObserver& obs = observer != nullptr ? *observer : quiet;
    const Settings d = DefaultSettings(dataDir);

    trace.write("Config: entered");
    PrinterChoice printers;
    if (moment == LoadMoment::Later) {
        trace.write("Config: enumerating printers");
        printers = obs.enumeratePrinters();
        s.tiskarny = printers.names;
        s.Tiskarna = SelectIn(s.tiskarny, printers.defaultIndex);
        s.VychoziTiskarna = s.Tiskarna;
        trace.write("Config: printers enumerated");
    }

    trace.write("Config: before opening Kasomat.cfg");
    const ProfileFile f(ConfigFilePath(dataDir));
    trace.write("Config: Kasomat.cfg opened");

    LOAD_BOOL(PouzivatEET);
    LOAD_TEXT(EETCertUser);
    LOAD_TEXT(EETCertUserPass);
    LOAD_TEXT(EETDic);
    LOAD_TEXT(EETDICPoverujiciho);
    LOAD_TEXT(EETIDPokladny);
    LOAD_BOOL(EETBeznyRezim);
    LOAD_BOOL(ProdejMinus);
    LOAD_BOOL(Zaokrouhlovat);
    LOAD_BOOL(PoProdejiVracetMnozstvi);
    LOAD_BOOL(KopieUctenky);
    LOAD_BOOL(TiskUctenky);
    trace.write("Config: base options loaded");

    LOAD_TEXT(UcetHlavickaRadek1);
    LOAD_TEXT(UcetHlavickaRadek2);
    LOAD_TEXT(UcetHlavickaRadek3);
    LOAD_TEXT(UcetHlavickaRadek4);
    LOAD_TEXT(UcetPatickaRadek1);
    LOAD_TEXT(UcetPatickaRadek2);
    LOAD_TEXT(UcetPatickaRadek3);
    LOAD_TEXT(UcetPatickaRadek4);
    trace.write("Config: receipt headers loaded");

    LOAD_TEXT(DPHSazba1);
    LOAD_TEXT(DPHSazba2);
    LOAD_TEXT(DPHSazba3);
    LOAD_TEXT(DPHSazba4);
    LOAD_TEXT(DPHSazba5);
    LOAD_BOOL(PouzitDPH);
    LOAD_BOOL(BezDPH);
    LOAD_TEXT(EMail);
    mail.proposedRecipient = s.EMail;
    obs.ratesLoaded(s);
    LOAD_TEXT(Mena);
    LOAD_TEXT(OddelujiciZnak);
    LOAD_RANGED(CharsPerLine, ranges::CharsPerLine);
    LOAD_RANGED(OddZnaku, ranges::OddZnaku);
    LOAD_BOOL(K1);
    LOAD_BOOL(K2);
    LOAD_BOOL(K3);
    LOAD_BOOL(K4);
    LOAD_BOOL(K5);
    LOAD_BOOL(UseD1);
    LOAD_BOOL(UseD2);
    LOAD_BOOL(UseD3);
    LOAD_BOOL(UseD4);
    LOAD_BOOL(UseD5);
    LOAD_BOOL(MatematickyOdpocet);
    obs.coefficientRule(s);
    LOAD_TEXT(Koef1);
    LOAD_TEXT(Koef2);
    LOAD_TEXT(Koef3);
    LOAD_TEXT(Koef4);
    LOAD_TEXT(Koef5);
    s.ePor = ReadEPor(f, &trace);
    trace.write("Config: tax and math options loaded");

    LOAD_RANGED(EETIDProvozovny, ranges::EETIDProvozovny);
    // Radio buttons of one group: checking Ostry unchecks Testovaci.
    const bool testovaci = f.readBool(kConfigSection, "Testovaci", d.Testovaci);
    const bool ostry = f.readBool(kConfigSection, "Ostry", d.Ostry);
    s.Testovaci = testovaci && !ostry;
    s.Ostry = ostry;
    if (moment == LoadMoment::Later) {
        s.Tiskarna = SelectIn(s.tiskarny, ReadInt(f, "Tiskarna", printers.defaultIndex));
        s.VychoziTiskarna = SelectIn(s.tiskarny, ReadInt(f, "VychoziTiskarna", printers.defaultIndex));
    }

    mail.host = f.readString(kConfigSection, "SMTPServer", d.SMTPServer);
    mail.userName = f.readString(kConfigSection, "SMTPUserName", d.SMTPUserName);
    mail.password = f.readString(kConfigSection, "SMTPPassWord", d.SMTPPassWord);
    mail.port = ReadInt(f, "SMTPPort", d.SMTPPort);
    s.SMTPServer = mail.host;
    s.SMTPUserName = mail.userName;
    s.SMTPPassWord = mail.password;
    s.SMTPPort = mail.port;
    trace.write("Config: SMTP values loaded");

    LOAD_BOOL(EANCheck);
    LOAD_BOOL(PosilatUctenkyEmailem);
    LOAD_TEXT(AdresaEmailemUctenky);
    LOAD_BOOL(ZobrazitStavSkladu);
    trace.write("Config: behavior options loaded");

    LOAD_TEXT(QRUcet);
    LOAD_TEXT(QRText);
    LOAD_BOOL(QROkamzitaPlatba);
    LOAD_BOOL(QRPlatba);
    LOAD_RANGED(QRVelikostKodu, ranges::QRVelikostKodu);
    trace.write("Config: before QR settings refresh");
    obs.qrRule(s);
    trace.write("Config: QR settings refreshed");

    trace.write("Config: before customer display settings");
    LOAD_BOOL(PouzitZakaznickyDisplej);
    LOAD_RANGED(ZakaznickyDisplejVlevo, ranges::ZakaznickyDisplej);
    LOAD_RANGED(ZakaznickyDisplejShora, ranges::ZakaznickyDisplej);
    LOAD_RANGED(ZakaznickyDisplejVyskaOkna, ranges::ZakaznickyDisplej);
    LOAD_RANGED(ZakaznickyDisplejSirkaOkna, ranges::ZakaznickyDisplej);
    LOAD_BOOL(ZakaznickyDisplejObrazky);
    LOAD_TEXT(ZakaznickyDisplejSlozka);
    obs.customerDisplayRule(s);
    trace.write("Config: customer display settings refreshed");

    LOAD_TEXT(EETAdresaTestovaci);
    LOAD_TEXT(EETAdresaOstry);
    LOAD_TEXT(EETCertifikatServeru);
    obs.loaded(s);
}

#undef LOAD_BOOL
#undef LOAD_TEXT
#undef LOAD_RANGED

#define SAVE_BOOL(k) f.writeBool(kConfigSection, #k, s.k)
#define SAVE_TEXT(k) f.writeString(kConfigSection, #k, OneLine(s.k))
#define SAVE_INT(k) f.writeInteger(kConfigSection, #k, s.k)
#define SAVE_RANGED(k, range) f.writeInteger(kConfigSection, #k, (range).clamp(s.k))

void UlozitKonfiguraci(const Settings& s, MailSettings& mail, const std::filesystem::path& dataDir) {
    ProfileFile f(ConfigFilePath(dataDir));
    SAVE_BOOL(PouzivatEET);
    SAVE_TEXT(EETCertUser);
    SAVE_TEXT(EETCertUserPass);
    SAVE_TEXT(EETDic);
    SAVE_TEXT(EETDICPoverujiciho);
    SAVE_TEXT(EETIDPokladny);
    SAVE_BOOL(EETBeznyRezim);
    SAVE_INT(ePor);
    SAVE_BOOL(ProdejMinus);
    SAVE_BOOL(Zaokrouhlovat);
    SAVE_BOOL(PoProdejiVracetMnozstvi);
    SAVE_BOOL(KopieUctenky);
    SAVE_BOOL(TiskUctenky);
    SAVE_TEXT(UcetHlavickaRadek1);
    SAVE_TEXT(UcetHlavickaRadek2);
    SAVE_TEXT(UcetHlavickaRadek3);
    SAVE_TEXT(UcetHlavickaRadek4);
    SAVE_TEXT(UcetPatickaRadek1);
    SAVE_TEXT(UcetPatickaRadek2);
    SAVE_TEXT(UcetPatickaRadek3);
    SAVE_TEXT(UcetPatickaRadek4);
    SAVE_TEXT(DPHSazba1);
    SAVE_TEXT(DPHSazba2);
    SAVE_TEXT(DPHSazba3);
    SAVE_TEXT(DPHSazba4);
    SAVE_TEXT(DPHSazba5);
    SAVE_BOOL(BezDPH);
    SAVE_TEXT(Mena);
    SAVE_BOOL(PouzitDPH);
    SAVE_TEXT(OddelujiciZnak);
    SAVE_RANGED(CharsPerLine, ranges::CharsPerLine);
    SAVE_RANGED(OddZnaku, ranges::OddZnaku);
    SAVE_TEXT(EMail);
    SAVE_BOOL(K1);
    SAVE_BOOL(K2);
    SAVE_BOOL(K3);
    SAVE_BOOL(K4);
    SAVE_BOOL(K5);
    SAVE_BOOL(UseD1);
    SAVE_BOOL(UseD2);
    SAVE_BOOL(UseD3);
    SAVE_BOOL(UseD4);
    SAVE_BOOL(UseD5);
    SAVE_BOOL(MatematickyOdpocet);
    SAVE_TEXT(Koef1);
    SAVE_TEXT(Koef2);
    SAVE_TEXT(Koef3);
    SAVE_TEXT(Koef4);
    SAVE_TEXT(Koef5);
    SAVE_RANGED(EETIDProvozovny, ranges::EETIDProvozovny);
    SAVE_BOOL(Testovaci);
    SAVE_BOOL(Ostry);
    SAVE_INT(Tiskarna);
    SAVE_INT(VychoziTiskarna);
    SAVE_TEXT(QRUcet);
    SAVE_TEXT(QRText);
    SAVE_BOOL(QROkamzitaPlatba);
    SAVE_BOOL(QRPlatba);
    SAVE_RANGED(QRVelikostKodu, ranges::QRVelikostKodu);
    SAVE_BOOL(PouzitZakaznickyDisplej);
    SAVE_RANGED(ZakaznickyDisplejVlevo, ranges::ZakaznickyDisplej);
    SAVE_RANGED(ZakaznickyDisplejShora, ranges::ZakaznickyDisplej);
    SAVE_RANGED(ZakaznickyDisplejVyskaOkna, ranges::ZakaznickyDisplej);
    SAVE_RANGED(ZakaznickyDisplejSirkaOkna, ranges::ZakaznickyDisplej);
    SAVE_BOOL(ZakaznickyDisplejObrazky);
    SAVE_TEXT(ZakaznickyDisplejSlozka);
    SAVE_TEXT(SMTPServer);
    SAVE_TEXT(SMTPUserName);
    SAVE_TEXT(SMTPPassWord);
    SAVE_INT(SMTPPort);
    SAVE_BOOL(EANCheck);
    SAVE_BOOL(PosilatUctenkyEmailem);
    SAVE_TEXT(AdresaEmailemUctenky);
    SAVE_BOOL(ZobrazitStavSkladu);
    SAVE_TEXT(EETAdresaTestovaci);
    SAVE_TEXT(EETAdresaOstry);
    SAVE_TEXT(EETCertifikatServeru);
    Commit(f);
    // The mail routine takes the new account only once it is on disk.
    mail.host = s.SMTPServer;
    mail.userName = s.SMTPUserName;
    mail.password = s.SMTPPassWord;
    mail.port = s.SMTPPort;
}

#undef SAVE_BOOL
#undef SAVE_TEXT
#undef SAVE_INT
#undef SAVE_RANGED

PrintingSliders ReadPrintingSliders(const std::filesystem::path& dataDir) {
    const ProfileFile f(ConfigFilePath(dataDir));
    return {f.readBool(kConfigSection, "KopieUctenky", false),
            f.readBool(kConfigSection, "TiskUctenky", false)};
}

namespace {
void WriteOneBool(const std::filesystem::path& dataDir, const char* key, bool on) {
    ProfileFile f(ConfigFilePath(dataDir));
    f.writeBool(kConfigSection, key, on);
    Commit(f);
}
}  // namespace

void WriteKopieUctenky(const std::filesystem::path& dataDir, bool on) {
    WriteOneBool(dataDir, "KopieUctenky", on);
}

void WriteTiskUctenky(const std::filesystem::path& dataDir, bool on) {
    WriteOneBool(dataDir, "TiskUctenky", on);
}

int ReadReceiptNumber(const std::filesystem::path& dataDir) {
    return ReadEPor(ProfileFile(ConfigFilePath(dataDir)), nullptr);
}

ReceiptNumberStep AdvanceReceiptNumber(const std::filesystem::path& dataDir) {
    ProfileFile f(ConfigFilePath(dataDir));
    const int issued = ReadEPor(f, nullptr);
    // The largest integer has no successor: start again at 1 rather than overflow.
    const int next = issued == INT_MAX ? 1 : issued + 1;
    f.writeInteger(kConfigSection, "ePor", next);
    Commit(f);
    return {issued, next};
}

std::string ReadSmtpServer(const std::filesystem::path& dataDir) {
    return ReadProfileString(ConfigFilePath(dataDir), kConfigSection, "SMTPServer", "localhost");
}

}  // namespace vendaro
