#include "core/config/first_run.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <system_error>

#include "core/base/trim.h"
#include "core/config/receipt_numbers.h"
#include "core/config/vat_kinds.h"

namespace vendaro {

namespace {

constexpr std::string_view kIcoLabel = "IČO: ";
constexpr std::string_view kDicLabel = "DIČ: ";
constexpr std::string_view kSeparator = ", ";

bool AllDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// IČO: eight digits, the last a check digit (weights 8 … 2 over the first seven, modulo 11).
bool ValidIco(std::string_view ico) {
    // Worked example: "1234567" gives 8+14+18+20+20+18+14 = 112, and 112 % 11 = 2, so the check
    // digit is (11 − 2) % 10 = 9 and "12345679" passes. A remainder of 0 gives a check digit of 1,
    // and a remainder of 1 gives 0.
    if (ico.size() != 8 || !AllDigits(ico))
        return false;
    int sum = 0;
    for (int i = 0; i < 7; ++i) sum += (ico[static_cast<std::size_t>(i)] - '0') * (8 - i);
    const int check = (11 - sum % 11) % 10;
    return ico[7] - '0' == check;
}

// DIČ of a Czech subject: "CZ" and its IČO or birth number, 8 to 10 digits.
bool ValidDic(std::string_view dic) {
    // A total length of 10 to 12 leaves 8 to 10 characters after "CZ", and all of them must be
    // digits.
    return dic.size() >= 10 && dic.size() <= 12 && dic.substr(0, 2) == "CZ" && AllDigits(dic.substr(2));
}

// A rate as typed: a whole number of per cent below 100; nothing for another text.
std::optional<int> RateValue(std::string_view text) {
    // Allowing at most two digits keeps the value between 0 and 99 and lets std::stoi run only on
    // digits, so it cannot throw.
    if (text.empty() || text.size() > 2 || !AllDigits(text))
        return std::nullopt;
    return std::stoi(std::string(text));
}

// Gives "IČO: 12345679, DIČ: CZ12345679". The separator appears only when both parts are given,
// and the result is empty when neither is.
std::string IdentityLine(const std::string& ico, const std::string& dic) {
    std::string line;
    if (!ico.empty())
        line += std::string(kIcoLabel) + ico;
    if (!dic.empty())
        line += (line.empty() ? "" : std::string(kSeparator)) + std::string(kDicLabel) + dic;
    return line;
}

// "IČ" is the older name of the IČO, still seen on receipts.
constexpr std::string_view kOldIcoLabel = "IČ: ";

// A header line that holds the IČO or DIČ (written by IdentityLine or by hand in its form).
bool IsIdentityLine(std::string_view line) {
    return line.starts_with(kIcoLabel) || line.starts_with(kOldIcoLabel) || line.starts_with(kDicLabel);
}

// The IČO and DIČ back from an identity line; other text gives none.
void ReadIdentityLine(const std::string& line, FirstRunAnswers& answers) {
    std::string_view rest = line;
    // When the line starts with neither IČO label, kOldIcoLabel fails the test below and only a
    // DIČ label is looked for.
    const std::string_view label = rest.starts_with(kIcoLabel) ? kIcoLabel : kOldIcoLabel;
    if (rest.starts_with(label)) {
        rest.remove_prefix(label.size());
        const std::size_t end = rest.find(kSeparator);
        answers.ico = std::string(rest.substr(0, end));
        // With no separator the rest of the line is the IČO, and no DIČ is read.
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + kSeparator.size());
    }
    if (rest.starts_with(kDicLabel))
        answers.dic = std::string(rest.substr(kDicLabel.size()));
}

std::string Trimmed(const std::string& text) {
    return std::string(Trim(text));
}

std::string* RateField(Settings& s, int n) {
    return n == 1 ? &s.DPHSazba1 : n == 2 ? &s.DPHSazba2 : &s.DPHSazba3;
}
std::string* CoefficientField(Settings& s, int n) {
    return n == 1 ? &s.Koef1 : n == 2 ? &s.Koef2 : &s.Koef3;
}
bool* UseField(Settings& s, int n) {
    return n == 1 ? &s.UseD1 : n == 2 ? &s.UseD2 : &s.UseD3;
}

// An index outside the list, such as a stored index that a shorter printer list no longer has,
// becomes -1, which means no printer.
int SelectIn(const std::vector<std::string>& list, int index) {
    return index >= 0 && static_cast<std::size_t>(index) < list.size() ? index : -1;
}

}  // namespace

bool FirstRunNeeded(const std::filesystem::path& dataDir) {
    std::error_code ec;
    // symlink_status does not follow the link, so a link of that name counts as present even when
    // its target is missing.
    return !std::filesystem::exists(std::filesystem::symlink_status(ConfigFilePath(dataDir), ec));
}

FirstRunAnswers ProposedAnswers(const Settings& loaded, const std::filesystem::path& dataDir,
                                const PrinterChoice& printers) {
    FirstRunAnswers a;
    const Settings defaults = DefaultSettings(dataDir);
    // Header lines equal to the defaults of an empty folder are not this shop's own, so they are
    // not proposed as its name and address.
    const bool ownHeader = loaded.UcetHlavickaRadek1 != defaults.UcetHlavickaRadek1 ||
                           loaded.UcetHlavickaRadek2 != defaults.UcetHlavickaRadek2 ||
                           loaded.UcetHlavickaRadek3 != defaults.UcetHlavickaRadek3;
    if (ownHeader) {
        a.shopName = loaded.UcetHlavickaRadek1;
        a.street = loaded.UcetHlavickaRadek2;
        a.town = loaded.UcetHlavickaRadek3;
        ReadIdentityLine(loaded.UcetHlavickaRadek4, a);
    }
    // A DIČ found in the header wins; otherwise the one the EET settings hold is proposed.
    if (a.dic.empty())
        a.dic = loaded.EETDic;
    a.vatPayer = loaded.PouzitDPH && !loaded.BezDPH;
    const bool ownRates = loaded.DPHSazba1 != defaults.DPHSazba1 || loaded.DPHSazba2 != defaults.DPHSazba2 ||
                          loaded.DPHSazba3 != defaults.DPHSazba3 || a.vatPayer;
    if (ownRates)
        for (int n = 1; n <= 3; ++n) {
            a.rates[static_cast<std::size_t>(n - 1)] = loaded.vatRate(n);
            a.rateUsed[static_cast<std::size_t>(n - 1)] = loaded.vatRateInUse(n);
        }
    // A folder set up before keeps its choice; a new shop is proposed no EET.
    a.useEet = !FirstRunNeeded(dataDir) && loaded.PouzivatEET;
    const int chosen = SelectIn(printers.names, loaded.Tiskarna);
    // The stored index is kept only while the name at that index is still the chosen receipt
    // printer. Otherwise the system's default is proposed, or -1 when even that index is out of
    // range.
    a.printer = chosen >= 0 && loaded.receiptPrinterName() == printers.names[static_cast<std::size_t>(chosen)]
                    ? chosen
                    : SelectIn(printers.names, printers.defaultIndex);
    // A folder without Kasomat.cfg is proposed receipt printing and cancel confirmation even when
    // the defaults have them off.
    a.printReceipts = loaded.TiskUctenky || FirstRunNeeded(dataDir);
    a.confirmCancel = loaded.PotvrzovatZruseni || FirstRunNeeded(dataDir);
    if (!SmtpServerMissing(loaded.SMTPServer)) {
        a.smtpServer = loaded.SMTPServer;
        a.smtpPort = std::to_string(loaded.SMTPPort);
        a.smtpUser = loaded.SMTPUserName;
        a.smtpPassword = loaded.SMTPPassWord;
    }
    return a;
}

// The checks run in order and the first one that fails gives the reason, so a missing shop name is
// reported before a bad IČO.
Outcome<> CheckFirstRunAnswers(const FirstRunAnswers& a) {
    if (Trimmed(a.shopName).empty())
        return Refusal{"Zadejte název prodejny; bude v hlavičce účtenky."};
    const std::string ico = Trimmed(a.ico);
    if (!ico.empty() && !ValidIco(ico))
        return Refusal{"IČO „" + a.ico + "“ není platné: má osm číslic a poslední z nich je kontrolní."};
    const std::string dic = Trimmed(a.dic);
    if (!dic.empty() && !ValidDic(dic))
        return Refusal{"DIČ „" + a.dic + "“ není platné: začíná CZ a pokračuje 8 až 10 číslicemi."};
    if (dic.empty() && a.vatPayer)
        return Refusal{"Plátce DPH uvádí na účtence své DIČ; zadejte ho."};
    if (dic.empty() && a.useEet)
        return Refusal{"Evidence tržeb potřebuje DIČ poplatníka; zadejte ho."};
    bool anyRate = false;
    for (std::size_t i = 0; i < a.rates.size(); ++i) {
        // A rate that is not in use is not checked, so its text may be anything.
        if (!a.rateUsed[i])
            continue;
        if (!RateValue(Trimmed(a.rates[i])))
            return Refusal{"Sazba DPH „" + a.rates[i] + "“ musí být celé číslo procent od 0 do 99."};
        anyRate = true;
    }
    if (a.vatPayer && !anyRate)
        return Refusal{"Plátce DPH potřebuje alespoň jednu sazbu DPH."};
    if (!Trimmed(a.smtpServer).empty()) {
        const std::string port = Trimmed(a.smtpPort);
        // The digit and length tests come first and short-circuit, so std::stoi only ever sees one
        // to five digits.
        if (!AllDigits(port) || port.size() > 5 || std::stoi(port) < 1 || std::stoi(port) > 65535)
            return Refusal{"Port SMTP serveru „" + a.smtpPort + "“ musí být číslo od 1 do 65535."};
    }
    return {};
}

std::string VatCoefficient(int rate) {
    if (rate <= 0)
        return "0";
    // Ten-thousandths, rounded half up as a tax table does.
    const long long tenThousandths = (rate * 20000LL + (100 + rate)) / (2LL * (100 + rate));
    char text[16];
    std::snprintf(text, sizeof text, "0,%04lld", tenThousandths);
    return text;
}

Settings ApplyFirstRunAnswers(Settings s, const FirstRunAnswers& a,
                              const std::vector<std::string>& printers) {
    const std::string ico = Trimmed(a.ico);
    const std::string dic = Trimmed(a.dic);
    s.UcetHlavickaRadek1 = Trimmed(a.shopName);
    s.UcetHlavickaRadek2 = Trimmed(a.street);
    s.UcetHlavickaRadek3 = Trimmed(a.town);
    // Line 4 is the shop's IČO and DIČ; a line of another kind (a web address) stays unless they
    // are given.
    if (const std::string identity = IdentityLine(ico, dic);
        !identity.empty() || IsIdentityLine(s.UcetHlavickaRadek4))
        s.UcetHlavickaRadek4 = identity;

    // VAT is always switched on in the settings, and a non-payer is expressed through BezDPH
    // instead.
    s.PouzitDPH = true;
    s.BezDPH = !a.vatPayer;
    for (int n = 1; n <= 3; ++n) {
        const std::size_t i = static_cast<std::size_t>(n - 1);
        // A rate text that is not a number leaves that rate unused and keeps its old rate and
        // coefficient fields.
        const std::optional<int> rate = RateValue(Trimmed(a.rates[i]));
        *UseField(s, n) = a.rateUsed[i] && rate.has_value();
        if (rate) {
            *RateField(s, n) = std::to_string(*rate);
            *CoefficientField(s, n) = VatCoefficient(*rate);
        }
    }
    // This must run after the rate fields and the use switches above are set, because the VAT
    // kinds are derived from them.
    SetVatKindsFromRates(s);

    s.PouzivatEET = a.useEet;
    // An empty DIČ keeps the EET DIČ that was already stored.
    if (!dic.empty())
        s.EETDic = dic;

    s.tiskarny = printers;
    s.Tiskarna = SelectIn(printers, a.printer);
    s.TiskUctenky = a.printReceipts;
    s.PotvrzovatZruseni = a.confirmCancel;

    // No server is an answer too: the mail stays off, and start-up no longer asks for one.
    s.SMTPServer = Trimmed(a.smtpServer);
    if (!s.SMTPServer.empty()) {
        // Safe only because CheckFirstRunAnswers has already accepted the port whenever a server
        // is given.
        s.SMTPPort = std::stoi(Trimmed(a.smtpPort));
        s.SMTPUserName = Trimmed(a.smtpUser);
        s.SMTPPassWord = a.smtpPassword;
    }
    return s;
}

std::vector<std::string> FirstRunTestPrint(const FirstRunAnswers& a) {
    std::vector<std::string> lines;
    for (const std::string& line : {Trimmed(a.shopName), Trimmed(a.street), Trimmed(a.town),
                                    IdentityLine(Trimmed(a.ico), Trimmed(a.dic))})
        if (!line.empty())
            lines.push_back(line);
    lines.emplace_back("Zkušební tisk pokladny Vendaro");
    return lines;
}

void FinishFirstRun(Settings& settings, MailSettings& mail, const std::filesystem::path& dataDir,
                    const FirstRunAnswers& answers, const std::vector<std::string>& printers) {
    Settings answered = ApplyFirstRunAnswers(settings, answers, printers);
    // The live number may be one a sale has just used; the stored one is the next to issue.
    ReceiptNumbers(dataDir, answered).showStored();
    SaveConfig(answered, mail, dataDir);
    // Reached only when SaveConfig has not thrown, so a failed write leaves the live settings as
    // they were.
    settings = std::move(answered);
}

void SkipFirstRun(Settings& settings, MailSettings& mail, const std::filesystem::path& dataDir,
                  const PrinterChoice& printers) {
    if (!FirstRunNeeded(dataDir))
        return;
    // What a load of the missing file gives outside start-up: the defaults and the printer lists.
    Settings defaults = DefaultSettings(dataDir);
    defaults.tiskarny = printers.names;
    defaults.Tiskarna = SelectIn(printers.names, printers.defaultIndex);
    // The default printer index is the same as the chosen one.
    defaults.VychoziTiskarna = defaults.Tiskarna;
    SaveConfig(defaults, mail, dataDir);
    settings = std::move(defaults);
}

}  // namespace vendaro
