#pragma once
// Every key of Kasomat.cfg once: its name, the Settings field that holds it (whose initial value is
// the default), its type and range, and the step of the load that reads it. The table's order is
// the save order. The load walks its steps in order and reads each step's keys in table order;
// between steps it writes its trace lines and tells the screens (ConfigLoadObserver).
#include <optional>
#include <span>
#include <string>
#include <variant>

#include "core/config/settings.h"

namespace vendaro {

enum class LoadStep {
    Base,             // EET identity and the sales options
    ReceiptTexts,     // header and footer lines
    Rates,            // the five VAT rates, the VAT switches, the shop's address
    Layout,           // currency, receipt width, the coefficient switches
    Coefficients,     // the five coefficients and the receipt number
    Premises,         // premises, EET mode, printers, the SMTP account
    Behaviour,        // code check, receipt mail, stock levels
    Qr,               // QR payment
    CustomerDisplay,  // the customer display's window and pictures
    Endpoints,        // the service addresses (EET, updates, QR) and the CA files
};

using SettingsField = std::variant<bool Settings::*, std::string Settings::*, int Settings::*>;

struct ConfigKey {
    const char* name;
    SettingsField field;
    LoadStep step;
    // Integer keys with a range are brought into it when read and when written.
    std::optional<IntRange> range = std::nullopt;
    // The load reads this key by a rule of its own (the receipt number, the EET mode's radio
    // buttons, the printer indexes); the save writes it like any other.
    bool ownLoadRule = false;
};

// The keys in the save order.
std::span<const ConfigKey> ConfigKeys();

// Every key whose value differs between before and after takes after's value in into: a copy
// being edited follows what changed beside it and keeps its own edits of the other keys.
void TakeChangedKeys(const Settings& before, const Settings& after, Settings& into);

// The key of that name (as written, compared without case, as the file does); null when none.
const ConfigKey* FindConfigKey(std::string_view name);

}  // namespace vendaro
