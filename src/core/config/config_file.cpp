/*
 * Maps the Global section of Kasomat.cfg to Settings and MailSettings through the key table from
 * ConfigKeys. LoadConfig walks the load steps in a fixed order. It reads each step's plain keys
 * generically by field type, and between steps it runs the keys with their own rules and the
 * observer hooks, writing a trace line at each point. SaveConfig writes every table key into the
 * existing file, so unknown keys survive. It then commits through Commit, which refuses an
 * unreadable file and replaces it atomically with owner-only mode. The remaining functions read or
 * write a few single keys the same way.
 */
#include "core/config/config_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <type_traits>
#include <variant>

#include "core/base/atomic_file.h"
#include "core/base/errors.h"
#include "core/base/profile_file.h"
#include "core/base/text_file.h"
#include "core/config/config_keys.h"
#include "core/config/receipt_numbers.h"
#include "core/config/vat_kinds.h"

namespace vendaro {

namespace {

constexpr unsigned kOwnerOnly = 0600;  // the file holds the SMTP and certificate passwords

// Reads a 64-bit value and falls back to def when it does not fit in int, so 3000000000 gives def
// rather than a wrapped number.
int ReadInt(const ProfileFile& f, const char* key, int def) {
    const std::int64_t v = f.readInteger(kConfigSection, key, def);
    return v < INT_MIN || v > INT_MAX ? def : static_cast<int>(v);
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
    // Only the data folder's own file: a link there is replaced by the write, its target is not
    // touched.
    const auto ownerOnly = [&f] {
        // O_NOFOLLOW makes open fail on a symbolic link, so fchmod touches only the file itself;
        // O_NONBLOCK keeps open from waiting on a special file.
        const int fd = ::open(f.path().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd >= 0) {
            ::fchmod(fd, kOwnerOnly);
            ::close(fd);
        }
    };
    // Run both before and after the replace: first the old file is narrowed, then the new one,
    // whatever mode it was created with.
    ownerOnly();
    WriteFileAtomic(f.path(), f.serialize(), kOwnerOnly);
    ownerOnly();
}

// Turns an index into -1 unless it selects an entry; for example, 3 in a three-name list gives -1.
int SelectIn(const std::vector<std::string>& list, int index) {
    return index >= 0 && static_cast<std::size_t>(index) < list.size() ? index : -1;
}

// Tiskarna and VychoziTiskarna select entries of the printer list (the default printer when a key
// is missing, nothing when the index is outside the list).
void SelectPrinters(const ProfileFile& f, Settings& s, int defaultIndex) {
    s.Tiskarna = SelectIn(s.tiskarny, ReadInt(f, "Tiskarna", defaultIndex));
    s.VychoziTiskarna = SelectIn(s.tiskarny, ReadInt(f, "VychoziTiskarna", defaultIndex));
}

}  // namespace

void SaveConfigFile(const ProfileFile& f) {
    Commit(f);
}

std::filesystem::path ConfigFilePath(const std::filesystem::path& dataDir) {
    return dataDir / kConfigFileName;
}

namespace {

// Reads the keys of one load step without a rule of their own into s, in table order.
void LoadStepKeys(const ProfileFile& f, LoadStep step, Settings& s, const Settings& d) {
    for (const ConfigKey& key : ConfigKeys()) {
        if (key.step != step || key.ownLoadRule)
            continue;
        // Dispatches on the member's type. Bool and string keys use the profile's own readers; any
        // other field is read as an integer, clamped when the key has a range. The default comes
        // from the same field of d.
        std::visit(
            [&](auto field) {
                using Value = std::remove_cvref_t<decltype(s.*field)>;
                if constexpr (std::is_same_v<Value, bool>) {
                    s.*field = f.readBool(kConfigSection, key.name, d.*field);
                } else if constexpr (std::is_same_v<Value, std::string>) {
                    s.*field = f.readString(kConfigSection, key.name, d.*field);
                } else if (key.range) {
                    s.*field = ReadRanged(f, key.name, d.*field, *key.range);
                } else {
                    s.*field = ReadInt(f, key.name, d.*field);
                }
            },
            key.field);
    }
}

void SaveKey(ProfileFile& f, const ConfigKey& key, const Settings& s) {
    // Strings go through OneLine so that no value can split into extra lines, and ranged integers
    // are written clamped into their range.
    std::visit(
        [&](auto field) {
            using Value = std::remove_cvref_t<decltype(s.*field)>;
            if constexpr (std::is_same_v<Value, bool>) {
                f.writeBool(kConfigSection, key.name, s.*field);
            } else if constexpr (std::is_same_v<Value, std::string>) {
                f.writeString(kConfigSection, key.name, OneLine(s.*field));
            } else {
                f.writeInteger(kConfigSection, key.name, key.range ? key.range->clamp(s.*field) : s.*field);
            }
        },
        key.field);
}

}  // namespace

void LoadConfig(Settings& s, MailSettings& mail, const std::filesystem::path& dataDir, LoadMoment moment,
                TraceLog& trace, ConfigLoadObserver* observer) {
    // A do-nothing observer stands in for a null one, so every hook below can be called without a
    // check.
    ConfigLoadObserver quiet;
    ConfigLoadObserver& obs = observer != nullptr ? *observer : quiet;
    const Settings d = DefaultSettings(dataDir);

    trace.write("Config: entered");
    PrinterChoice printers;
    // Printers are enumerated only outside start-up; the stored choice replaces this default
    // selection in the Premises step.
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

    // The steps run in this order because hooks read values of earlier steps: ratesLoaded sees the
    // rates and VAT kinds, and coefficientRule sees MatematickyOdpocet from Layout.
    LoadStepKeys(f, LoadStep::Base, s, d);
    trace.write("Config: base options loaded");

    LoadStepKeys(f, LoadStep::ReceiptTexts, s, d);
    trace.write("Config: receipt headers loaded");

    LoadStepKeys(f, LoadStep::Rates, s, d);
    LoadVatKinds(f, s);
    // EMail is a Rates key, so it is already loaded here.
    mail.proposedRecipient = s.EMail;
    obs.ratesLoaded(s);
    LoadStepKeys(f, LoadStep::Layout, s, d);
    obs.coefficientRule(s);
    LoadStepKeys(f, LoadStep::Coefficients, s, d);
    ReceiptNumbers::Load(f, trace, s);
    trace.write("Config: tax and math options loaded");

    LoadStepKeys(f, LoadStep::Premises, s, d);
    // Radio buttons of one group: checking Ostry unchecks Testovaci.
    const bool testovaci = f.readBool(kConfigSection, "Testovaci", d.Testovaci);
    const bool ostry = f.readBool(kConfigSection, "Ostry", d.Ostry);
    // Both keys true gives Testovaci false and Ostry true.
    s.Testovaci = testovaci && !ostry;
    s.Ostry = ostry;
    if (moment == LoadMoment::Later) {
        SelectPrinters(f, s, printers.defaultIndex);
    }
    mail.host = s.SMTPServer;
    mail.userName = s.SMTPUserName;
    mail.password = s.SMTPPassWord;
    mail.port = s.SMTPPort;
    trace.write("Config: SMTP values loaded");

    LoadStepKeys(f, LoadStep::Behaviour, s, d);
    trace.write("Config: behavior options loaded");

    LoadStepKeys(f, LoadStep::Qr, s, d);
    trace.write("Config: before QR settings refresh");
    obs.qrRule(s);
    trace.write("Config: QR settings refreshed");

    trace.write("Config: before customer display settings");
    LoadStepKeys(f, LoadStep::CustomerDisplay, s, d);
    obs.customerDisplayRule(s);
    trace.write("Config: customer display settings refreshed");

    LoadStepKeys(f, LoadStep::Endpoints, s, d);
    mail.caFile = s.SMTPCertifikatCA;
    obs.loaded(s);
}

void SaveConfig(const Settings& s, MailSettings& mail, const std::filesystem::path& dataDir) {
    ProfileFile f(ConfigFilePath(dataDir));
    for (const ConfigKey& key : ConfigKeys()) SaveKey(f, key, s);
    Commit(f);
    // The mail routine takes the new account only once it is on disk.
    mail.host = s.SMTPServer;
    mail.userName = s.SMTPUserName;
    mail.password = s.SMTPPassWord;
    mail.port = s.SMTPPort;
    mail.caFile = s.SMTPCertifikatCA;
}

void LoadPrinterChoice(Settings& s, const std::filesystem::path& dataDir, const PrinterChoice& printers) {
    s.tiskarny = printers.names;
    // The default index is checked against the list first, so a stale index becomes -1 before it
    // serves as the fallback for missing keys.
    SelectPrinters(ProfileFile(ConfigFilePath(dataDir)), s, SelectIn(s.tiskarny, printers.defaultIndex));
}

std::string SettingsNotSavedText(const WriteError& e, std::string_view what) {
    // WritesRefused carries its own reason in what(); every other WriteError gets the file path
    // and the usual causes. The \r separates the lines of the message.
    if (dynamic_cast<const WritesRefused*>(&e) != nullptr)
        return std::string(what) + " nelze uložit.\r" + e.what();
    return std::string(what) + " nelze uložit.\rSoubor " + e.path() +
           " nelze zapsat (plný disk, nebo datová složka jen pro čtení). Uvolněte místo na disku nebo "
           "povolte zápis do datové složky a zkuste to znovu.";
}

PrintingSliders ReadPrintingSliders(const std::filesystem::path& dataDir) {
    const ProfileFile f(ConfigFilePath(dataDir));
    return {f.readBool(kConfigSection, "KopieUctenky", false),
            f.readBool(kConfigSection, "TiskUctenky", false)};
}

namespace {
// Reads the whole file, changes one key and commits it, so every other key is kept.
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

std::string ReadSmtpServer(const std::filesystem::path& dataDir) {
    return ReadProfileString(ConfigFilePath(dataDir), kConfigSection, "SMTPServer", "localhost");
}

}  // namespace vendaro
