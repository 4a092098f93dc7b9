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

namespace vendaro {

namespace {

constexpr unsigned kOwnerOnly = 0600;  // the file holds the SMTP and certificate passwords

int ReadInt(const ProfileFile& f, const char* key, int def) {
    const std::int64_t v = f.readInteger(kConfigSection, key, def);
    return v < INT_MIN || v > INT_MAX ? def : static_cast<int>(v);
}

// The highest receipt number the data folder keeps a receipt text of: the archive (Archiv, every
// day's hhnnss.txt), the receipts waiting for it (Nearchivovano) and LastReceipt.txt. 0 when there
// is none.
std::int64_t HighestKeptReceiptNumber(const std::filesystem::path& dataDir) {
    static const std::string kPrefix = "Číslo účtenky: ";
    std::int64_t highest = 0;
    const auto scan = [&](const std::filesystem::path& file) {
        for (const std::string& line : ReadTextLines(file)) {
            if (line.rfind(kPrefix, 0) != 0) {
                continue;
            }
            std::int64_t n = 0;
            const char* first = line.data() + kPrefix.size();
            const char* last = line.data() + line.size();
            const auto [end, ec] = std::from_chars(first, last, n);
            if (ec == std::errc() && end == last) {
                highest = std::max(highest, n);
            }
        }
    };
    std::error_code ec;
    for (const char* folder : {"Archiv", "Nearchivovano"}) {
        for (std::filesystem::recursive_directory_iterator it(dataDir / folder, ec), end; !ec && it != end;
             it.increment(ec)) {
            if (it->path().extension() == ".txt" && it->is_regular_file(ec)) {
                scan(it->path());
            }
        }
        ec.clear();
    }
    if (std::filesystem::is_regular_file(dataDir / "LastReceipt.txt", ec)) {
        scan(dataDir / "LastReceipt.txt");
    }
    return highest;
}

struct EPorReading {
    int number = 1;
    std::string repair;  // Czech, when the stored number was damaged
};

// ePor as stored (default 1 when missing). A number that is there but damaged (not a whole
// number, below 1, beyond the integers, or the largest integer, which has no successor to store)
// never starts the numbering again: the next number after the highest one the data folder keeps
// a receipt of is taken, and the trace says so. Throws ReceiptNumbersExhausted when even that has
// no successor.
EPorReading ReadEPor(const ProfileFile& f, TraceLog* trace) {
    EPorReading reading;
    const std::optional<std::string> text = f.value(kConfigSection, "ePor");
    if (!text) {
        return reading;
    }
    constexpr std::int64_t kNone = INT64_MIN;
    const std::int64_t stored = f.readInteger(kConfigSection, "ePor", kNone);
    if (stored >= 1 && stored < INT_MAX) {
        reading.number = static_cast<int>(stored);
        return reading;
    }
    const std::int64_t highest = HighestKeptReceiptNumber(f.path().parent_path());
    if (highest >= INT_MAX - 1) {
        throw ReceiptNumbersExhausted("Pořadové číslo účtenky v konfiguraci („" + *text +
                                      "“) je poškozené a po nejvyšším čísle v archivu účtenek (" +
                                      std::to_string(highest) +
                                      ") už žádné další číslo není.\rÚčtenku nelze vydat.");
    }
    reading.number = static_cast<int>(highest + 1);
    const std::string line = "Config: ePor " + *text + " is damaged; the next receipt number is " +
                             std::to_string(reading.number) +
                             (highest > 0 ? ", after the highest one archived" : ", no receipt is archived");
    if (trace != nullptr) {
        trace->write(line);
    } else {
        Trace(line);
    }
    reading.repair = "Pořadové číslo účtenky v konfiguraci („" + *text + "“) je poškozené. " +
                     (highest > 0 ? "Číslování pokračuje číslem " + std::to_string(reading.number) +
                                        ", následujícím po nejvyšším čísle v archivu účtenek."
                                  : "V archivu není žádná účtenka, číslování začíná číslem 1.");
    return reading;
}

// The load shows the number the next receipt will take; when there is none left it shows the
// largest integer (the sale itself refuses with the reason).
int ReadEPorForLoad(const ProfileFile& f, TraceLog& trace) {
    try {
        return ReadEPor(f, &trace).number;
    } catch (const ReceiptNumbersExhausted&) {
        trace.write("Config: ePor is damaged and no receipt number is left");
        return INT_MAX;
    }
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
        const int fd = ::open(f.path().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd >= 0) {
            ::fchmod(fd, kOwnerOnly);
            ::close(fd);
        }
    };
    ownerOnly();
    WriteFileAtomic(f.path(), f.serialize(), kOwnerOnly);
    ownerOnly();
}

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

std::filesystem::path ConfigFilePath(const std::filesystem::path& dataDir) {
    return dataDir / kConfigFileName;
}

namespace {

// Reads the keys of one load step without a rule of their own into s, in table order.
void LoadStepKeys(const ProfileFile& f, LoadStep step, Settings& s, const Settings& d) {
    for (const ConfigKey& key : ConfigKeys()) {
        if (key.step != step || key.ownLoadRule)
            continue;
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

    LoadStepKeys(f, LoadStep::Base, s, d);
    trace.write("Config: base options loaded");

    LoadStepKeys(f, LoadStep::ReceiptTexts, s, d);
    trace.write("Config: receipt headers loaded");

    LoadStepKeys(f, LoadStep::Rates, s, d);
    mail.proposedRecipient = s.EMail;
    obs.ratesLoaded(s);
    LoadStepKeys(f, LoadStep::Layout, s, d);
    obs.coefficientRule(s);
    LoadStepKeys(f, LoadStep::Coefficients, s, d);
    s.ePor = ReadEPorForLoad(f, trace);
    trace.write("Config: tax and math options loaded");

    LoadStepKeys(f, LoadStep::Premises, s, d);
    // Radio buttons of one group: checking Ostry unchecks Testovaci.
    const bool testovaci = f.readBool(kConfigSection, "Testovaci", d.Testovaci);
    const bool ostry = f.readBool(kConfigSection, "Ostry", d.Ostry);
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

void UlozitKonfiguraci(const Settings& s, MailSettings& mail, const std::filesystem::path& dataDir) {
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
    SelectPrinters(ProfileFile(ConfigFilePath(dataDir)), s, SelectIn(s.tiskarny, printers.defaultIndex));
}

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
    try {
        return ReadEPor(ProfileFile(ConfigFilePath(dataDir)), nullptr).number;
    } catch (const ReceiptNumbersExhausted&) {
        return INT_MAX;  // never issued: the number step refuses
    }
}

ReceiptNumberStep AdvanceReceiptNumber(const std::filesystem::path& dataDir) {
    ProfileFile f(ConfigFilePath(dataDir));
    const EPorReading reading = ReadEPor(f, nullptr);
    // A number read is below the largest integer, so it always has a successor.
    const int next = reading.number + 1;
    f.writeInteger(kConfigSection, "ePor", next);
    Commit(f);
    return {reading.number, next, reading.repair};
}

Outcome<int> ReceiptNumberToSave(const std::optional<std::string>& typed, int stored) {
    if (!typed) {
        return stored;
    }
    int number = 0;
    try {
        number = ParseIntegerField(*typed);
    } catch (const ConversionError&) {
        return Refusal{"Pořadové číslo účtenky „" + *typed + "“ není celé číslo.\rNastavení nebylo uloženo."};
    }
    if (number <= 0) {
        return Refusal{"Pořadové číslo účtenky musí být větší než nula.\rNastavení nebylo uloženo."};
    }
    if (number < stored) {
        return Refusal{"Účtenka číslo " + std::to_string(number) + " už byla vydána; další číslo je " +
                       std::to_string(stored) + " nebo vyšší.\rNastavení nebylo uloženo."};
    }
    return number;
}

std::string ReadSmtpServer(const std::filesystem::path& dataDir) {
    return ReadProfileString(ConfigFilePath(dataDir), kConfigSection, "SMTPServer", "localhost");
}

}  // namespace vendaro
