#include "core/eet/register_eet_step.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <utility>

#include "core/base/clock.h"
#include "core/base/errors.h"
#include "core/base/money.h"
#include "core/base/operator_seam.h"
#include "core/base/waiting_window.h"
#include "core/config/config_file.h"
#include "core/config/receipt_numbers.h"
#include "core/config/settings.h"
#include "core/config/vat_kinds.h"
#include "core/eet/eet_comp.h"
#include "core/eet/eet_queue.h"
#include "core/eet/eet_resender.h"

namespace vendaro {

namespace {

// The waiting window is up from the start of a sending to its end, also when a step throws.
class WaitingShown {
  public:
    explicit WaitingShown(WaitingWindow& window) : window_(window) { window_.show(kEetWaitingTitle); }
    ~WaitingShown() { window_.close(); }
    WaitingShown(const WaitingShown&) = delete;
    WaitingShown& operator=(const WaitingShown&) = delete;

  private:
    WaitingWindow& window_;
};

struct RateSums {
    double gross = 0;
    double vat = 0;
};

RateSums RateSumsOf(const ReceiptSums& s, int n) {
    switch (n) {
        case 1:
            return {s.Zakl_dan1, s.Dan1};
        case 2:
            return {s.Zakl_dan2, s.Dan2};
        case 3:
            return {s.Zakl_dan3, s.Dan3};
        case 4:
            return {s.Zakl_dan4, s.Dan4};
        case 5:
            return {s.Zakl_dan5, s.Dan5};
        default:
            return {};
    }
}

}  // namespace

std::string ShortDate(DateTime date) {
    const LocalTime t = Clock::FromDateTime(date);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", t.day, t.month, t.year);
    return buf;
}

RegisterEetStep::RegisterEetStep(TEET_Comp& eet, std::filesystem::path dataDir, Operator& op,
                                 WaitingWindow& waiting, const Clock& clock)
    : eet_(eet), dataDir_(std::move(dataDir)), op_(op), waiting_(waiting), clock_(clock) {}

std::string CertificateEndingText(int daysLeft, DateTime validTo) {
    std::string left;
    if (daysLeft < 1)
        left = "zbývá méně než den";
    else if (daysLeft == 1)
        left = "zbývá 1 den";
    else if (daysLeft <= 4)
        left = "zbývají " + std::to_string(daysLeft) + " dny";
    else
        left = "zbývá " + std::to_string(daysLeft) + " dní";
    return std::string(kCertExpiryWarning) + " (" + left + "). Platnost do: " + ShortDate(validTo);
}

bool RegisterEetStep::initialiseTaxpayer(const Settings& settings, bool tellAlways) {
    TEET_Poplatnik& p = eet_.Poplatnik;
    p.ResetValues();
    // With neither endpoint chosen the component keeps the address it had.
    if (const std::string url = settings.eetEndpoint(); !url.empty()) {
        eet_.URL = url;
    }
    eet_.RootCertFile = (dataDir_ / kEetRootCertFile).string();
    eet_.TrustedCertFile = (dataDir_ / kEetTrustedCertFile).string();
    eet_.ServerCAFile = settings.EETCertifikatServeru;
    p.UserCertFile = settings.EETCertUser;
    p.UserCertPassword = settings.EETCertUserPass;
    p.DIC_Popl = settings.EETDic;
    p.DIC_Poverujiciho = settings.EETDICPoverujiciho;
    p.Id_Provoz = settings.EETIDProvozovny;
    p.Id_Pokladny = settings.EETIDPokladny;

    certificateProblem.clear();
    if (!eet_.InitPoplatnik()) {
        diagnostics = {eet_.ResultData().ChybaPopis};
        if (progress)
            progress();
        return false;
    }
    const std::string validTo = ShortDate(eet_.UserCertValidTo());
    diagnostics = {"Init OK", "UserCertValidFrom: " + ShortDate(eet_.UserCertValidFrom()),
                   "UserCertValidTo: " + validTo};
    if (const std::string missing = eet_.MissingTrustFile(); !missing.empty()) {
        diagnostics.push_back(TrustFileMissingMessage(missing));
    }
    checkValidity(tellAlways);
    if (progress)
        progress();
    return true;
}

void RegisterEetStep::checkValidity(bool tellAlways) {
    // The certificate's times are UTC.
    const LocalTime local = clock_.localNow();
    const DateTime now = Clock::ToDateTime(local) - static_cast<double>(local.utcOffsetSeconds) / 86400.0;
    const DateTime validFrom = eet_.UserCertValidFrom();
    const DateTime validTo = eet_.UserCertValidTo();
    std::string notice;
    if (now > validTo) {
        certificateProblem = kCertExpired + ShortDate(validTo);
        notice = certificateProblem + "\r" + kCertReplaceAdvice;
    } else if (now < validFrom) {
        certificateProblem = kCertNotYetValid + ShortDate(validFrom);
        notice = certificateProblem + "\r" + kCertReplaceAdvice;
    } else if (clock_.nowDateTime() + 30 >= validTo) {
        // A month's notice takes the local time as is: a few hours do not matter to it.
        notice = CertificateEndingText(static_cast<int>(validTo - now), validTo);
    }
    if (notice.empty())
        return;
    if (!tellAlways && std::find(toldNotices_.begin(), toldNotices_.end(), notice) != toldNotices_.end())
        return;
    toldNotices_.push_back(notice);
    op_.error(notice);
}

void RegisterEetStep::sendReceipt(Settings& settings, ReceiptSums& sums, bool storno,
                                  std::optional<EetTime> moment) {
    std::string numberRepaired;
    std::string trustMissing;
    {
        const WaitingShown waiting(waiting_);
        numberRepaired = send(settings, sums, storno, moment ? *moment : clock_.now());
        trustMissing = eet_.MissingTrustFile();
    }
    // Told once the waiting window is gone: a receipt number taken after a damaged one, a receipt
    // that goes out with its codes but unconfirmed.
    if (!numberRepaired.empty()) {
        op_.error(numberRepaired);
    }
    if (!trustMissing.empty()) {
        op_.error(TrustFileMissingMessage(trustMissing));
    }
}

std::string RegisterEetStep::send(Settings& settings, ReceiptSums& sums, bool storno, EetTime moment) {
    if (!initialiseTaxpayer(settings)) {
        // Nothing can be signed: no receipt is issued without its codes.
        throw Error(diagnostics.empty() ? "Inicializace EET selhala." : diagnostics.front());
    }
    setResult("sending...");

    // The number is taken before anything is sent: it is used up whatever the outcome.
    const ReceiptNumberStep number = ReceiptNumbers(dataDir_, settings).take();

    if (settings.BezDPH) {
        sums.Zakl_dan1 = sums.Dan1 = 0;
        sums.Zakl_dan2 = sums.Dan2 = 0;
        sums.Zakl_dan3 = sums.Dan3 = 0;
    }
    eet_.Poplatnik.DIC_Popl = settings.EETDic;
    setResult("sending...1");

    TEET_TrzbaData& t = eet_.TrzbaData;
    t.ResetValues();
    t.Porad_cislo = std::to_string(number.issued);
    // The one moment of the sale: the receipt prints it and the archive is named after it.
    t.Datum_trzby = moment;
    t.Rezim = settings.EETBeznyRezim ? 0 : 1;
    t.Celk_trzba = storno ? -sums.Celk_trzba : sums.Celk_trzba;
    // A cash payment rounded to whole crowns: the sale is what changed hands, and the rounding
    // is its part outside VAT, so that the total still adds up from its parts.
    if (sums.Zaokrouhleni != 0) {
        t.Celk_trzba = (Money::fromDouble(t.Celk_trzba) + Money::fromDouble(sums.Zaokrouhleni)).toDouble();
        t.Zakl_nepodl_dph = sums.Zaokrouhleni;
    }
    // Each rate goes to the fields of its kind (basic 1, first reduced 2, second reduced 3),
    // whatever its slot; a rate without a kind counts only in the total. The sums hold gross
    // amounts: the service wants the base.
    if (!settings.BezDPH) {
        const std::array<double*, 4> base = {nullptr, &t.Zakl_dan1, &t.Zakl_dan2, &t.Zakl_dan3};
        const std::array<double*, 4> vat = {nullptr, &t.Dan1, &t.Dan2, &t.Dan3};
        for (int n = 1; n <= 5; ++n) {
            const int kind = settings.vatKind(n);
            if (kind < kVatKindBasic || kind > kVatKindSecondReduced)
                continue;
            const RateSums rate = RateSumsOf(sums, n);
            *base[static_cast<std::size_t>(kind)] += rate.gross - rate.vat;
            *vat[static_cast<std::size_t>(kind)] += rate.vat;
        }
    }
    setResult("sending...2");

    const bool sent = resender != nullptr ? sendKept(Overeni, OFFLine) : eet_.SendTrzba(Overeni, OFFLine);
    setResult(sent ? "OK" : "NOT ok");

    const TEET_ResultData& r = eet_.ResultData();
    diagnostics.push_back("BKP:");
    diagnostics.push_back(r.BKP);
    BKP = r.BKP;
    diagnostics.push_back("PKP:");
    diagnostics.push_back(r.PKP);
    PKP = r.PKP;
    FIK = r.FIK;
    if (progress)
        progress();
    return number.repair;
}

EetCodes RegisterEetStep::registerSale(Settings& settings, ReceiptSums& sums, bool storno) {
    if (!initialiseTaxpayer(settings)) {
        throw Error(diagnostics.empty() ? "Inicializace EET selhala." : diagnostics.front());
    }
    // Taken once, before the sending: the service may answer seconds later.
    const EetTime moment = clock_.now();
    sendReceipt(settings, sums, storno, moment);
    EetCodes out = codes();
    out.registeredAt = moment;
    return out;
}

std::string TrustFileMissingMessage(const std::string& file) {
    return "Chybí soubor důvěryhodných certifikátů EET „" + file +
           "“.\rOdpověď EET nelze ověřit: účtenka nese kódy BKP a PKP, ale tržba není potvrzena (bez FIK). "
           "Doplňte soubor do složky Cert.";
}

namespace {

// The sender leaves an entry alone while its first sending is under way.
class HeldEntry {
  public:
    HeldEntry(EetResender& resender, std::filesystem::path entry)
        : resender_(resender), entry_(std::move(entry)) {
        resender_.hold(entry_);
    }
    ~HeldEntry() { resender_.release(entry_); }
    HeldEntry(const HeldEntry&) = delete;
    HeldEntry& operator=(const HeldEntry&) = delete;

  private:
    EetResender& resender_;
    std::filesystem::path entry_;
};

std::string NowText(const Clock& clock) {
    const LocalTime t = clock.localNow();
    char buf[40];
    std::snprintf(buf, sizeof buf, "%02d.%02d.%04d %02d:%02d:%02d", t.day, t.month, t.year, t.hour, t.minute,
                  t.second);
    return buf;
}

}  // namespace

bool RegisterEetStep::sendKept(bool overeni, bool offline) {
    Trzba message;
    if (!eet_.PrepareTrzba(message, overeni))
        return false;
    // A verification message registers nothing, and offline nothing goes out: neither is kept.
    if (offline || overeni || message.KontrolniKody.pkp.empty())
        return offline ? !message.KontrolniKody.pkp.empty() : eet_.SendPrepared(message);

    QueuedSale entry = QueuedFromMessage(message);
    entry.firstPending = true;
    const std::filesystem::path file = QueueEntryPath(dataDir_, entry);
    const HeldEntry held(*resender, file);
    try {
        WriteQueueEntry(dataDir_, entry);
    } catch (const WriteError&) {
        // Without its record a sale that reached the service could be lost by a kill: not sent.
        throw Error("Tržbu nelze zaznamenat před odesláním do EET: soubor " + file.string() +
                    " nelze uložit (plný disk, nebo složka jen pro čtení).");
    }
    const bool sent = eet_.SendPrepared(message);
    const TEET_ResultData& r = eet_.ResultData();
    if (sent && !r.FIK.empty()) {
        // Confirmed: the entry waits only for its receipt, whose issuing puts the FIK into the
        // archive and removes it (a kill before that leaves the sale to be issued at start-up).
        entry.fik = r.FIK;
        entry.firstPending = false;
        try {
            WriteQueueEntry(dataDir_, entry);
        } catch (const WriteError&) {
        }
        return sent;
    }
    entry.firstPending = false;
    entry.attempts = 1;
    entry.lastAttempt = NowText(clock_);
    entry.lastMessage = !r.ChybaPopis.empty() ? r.ChybaPopis : "Tržba nebyla potvrzena (bez FIK).";
    try {
        WriteQueueEntry(dataDir_, entry);
    } catch (const WriteError&) {
        // The entry written before the sending stays: it is sent again all the same.
    }
    resender->queued();
    return sent;
}

void RegisterEetStep::setResult(const char* text) {
    resultText = text;
    if (progress)
        progress();
}

}  // namespace vendaro
