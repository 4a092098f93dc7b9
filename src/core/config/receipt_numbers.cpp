#include "core/config/receipt_numbers.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <utility>

#include "core/base/profile_file.h"
#include "core/base/text_file.h"
#include "core/base/trace_log.h"
#include "core/config/config_file.h"
#include "core/config/settings.h"

namespace vendaro {

namespace {

constexpr const char* kKey = "ePor";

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
    const std::optional<std::string> text = f.value(kConfigSection, kKey);
    if (!text) {
        return reading;
    }
    constexpr std::int64_t kNone = INT64_MIN;
    const std::int64_t stored = f.readInteger(kConfigSection, kKey, kNone);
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

int ReadEPorForLoad(const ProfileFile& f, TraceLog& trace) {
    try {
        return ReadEPor(f, &trace).number;
    } catch (const ReceiptNumbersExhausted&) {
        trace.write("Config: ePor is damaged and no receipt number is left");
        return INT_MAX;
    }
}

}  // namespace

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
    f.writeInteger(kConfigSection, kKey, next);
    SaveConfigFile(f);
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

ReceiptNumbers::ReceiptNumbers(std::filesystem::path dataDir, Settings& settings)
    : dataDir_(std::move(dataDir)), settings_(settings) {}

int ReceiptNumbers::next() const {
    return ReadReceiptNumber(dataDir_);
}

ReceiptNumberStep ReceiptNumbers::take() {
    ReceiptNumberStep step = AdvanceReceiptNumber(dataDir_);
    settings_.ePor = step.issued;
    return step;
}

void ReceiptNumbers::giveBack(const ReceiptNumberStep& step) {
    try {
        ProfileFile config(ConfigFilePath(dataDir_));
        if (config.readInteger(kConfigSection, kKey, 1) == step.next) {
            config.writeInteger(kConfigSection, kKey, step.issued);
            SaveConfigFile(config);
        }
    } catch (const WriteError&) {
    }
}

void ReceiptNumbers::showAfterIssue(const std::optional<ReceiptNumberStep>& step) {
    if (settings_.PouzivatEET) {
        return;
    }
    if (step) {
        settings_.ePor = step->next;
    } else if (settings_.ePor >= 1 && settings_.ePor < INT_MAX) {
        // The number could not be stored: this run goes on from the one it issued, never back to 1.
        ++settings_.ePor;
    }
}

void ReceiptNumbers::show() {
    if (!settings_.PouzivatEET) {
        showStored();
    }
}

void ReceiptNumbers::showStored() {
    settings_.ePor = next();
}

Outcome<int> ReceiptNumbers::chooseForSave(const std::optional<std::string>& typed) {
    Outcome<int> choice = ReceiptNumberToSave(typed, next());
    if (choice) {
        settings_.ePor = *choice;
    }
    return choice;
}

void ReceiptNumbers::Load(const ProfileFile& config, TraceLog& trace, Settings& settings) {
    settings.ePor = ReadEPorForLoad(config, trace);
}

}  // namespace vendaro
