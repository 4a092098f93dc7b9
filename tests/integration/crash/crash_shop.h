#pragma once
// A small shop for tests that kill or copy a data folder while it sells, and the checks that the
// folder holds together afterwards:
//   - stock: each card's level + its quantities in open accounts + in archived accounts (a
//     storno archives its lines negated; one archived empty counts minus its receipt's goods)
//     equals the level it started with;
//   - every receipt number archived is unique and below the stored next number;
//   - every journal line names an archived account with its receipt text beside it, and every
//     archived account is journalled;
//   - no open account is a copy of an archived paid one (paid but still open);
//   - deliveries and stock counts: each card's balance above also takes off what the kept
//     deliveries (Prijemky) brought and the kept counts (Inventury) changed; every kept delivery and
//     count, and the count in progress, reads whole;
//   - no data file is empty or torn; no transaction record is left;
//   - refunds: each line's refunded quantity (Vraceno) in the refunded receipt is the sum of the
//     refund receipts archived for it, and never beyond what was sold;
//   - with EET: no queue entry is damaged, no sale is on two receipts (its BKP), every registered
//     receipt has its FIK or its message waits in the queue, and every queued message belongs to
//     a receipt.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "core/account/account_file.h"
#include "core/base/atomic_file.h"
#include "core/base/clock.h"
#include "core/base/decimal_text.h"
#include "core/base/money.h"
#include "core/base/operator_seam.h"
#include "core/base/profile_file.h"
#include "core/base/text_file.h"
#include "core/base/trace_log.h"
#include "core/base/waiting_window.h"
#include "core/config/config_file.h"
#include "core/config/settings.h"
#include "core/eet/eet_comp.h"
#include "core/eet/eet_queue.h"
#include "core/eet/eet_resender.h"
#include "core/eet/interrupted_sale.h"
#include "core/eet/register_eet_step.h"
#include "core/ledger/archive.h"
#include "core/ledger/goods_in.h"
#include "core/ledger/pending_archive.h"
#include "core/ledger/pending_receipts.h"
#include "core/ledger/transaction.h"
#include "core/mail/email_module.h"
#include "core/receipt/payment.h"
#include "core/register/finishing.h"
#include "core/register/refund.h"
#include "core/register/sales_session.h"
#include "core/stock/stock_card.h"
#include "support/eet_test_server.h"
#include "support/recording_printer.h"

namespace vendaro::crash_shop {

namespace fs = std::filesystem;

constexpr int kCards = 3;
constexpr std::int64_t kStartStock = 1000000;

class QuietOperator final : public Operator {
  public:
    void information(const std::string&) override {}
    void error(const std::string&) override {}
    bool confirm(const std::string&) override { return true; }
    std::string prompt(const std::string&, const std::string&, const std::string& value) override {
        return value;
    }
};

class NoWindows final : public till::ReceiptWindow, public WaitingWindow {
  public:
    void showReceipt(const std::vector<std::string>&) override {}
    void hideReceipt() override {}
    void show(const std::string&) override {}
    void close() override {}
};

inline std::string Code(int i) {
    return "C" + std::to_string(i);
}
inline std::string Name(int i) {
    return "Zbozi" + std::to_string(i);
}

// The shop registers its sales with the EET test service at url (HTTPS on 127.0.0.1).
inline void ApplyEet(Settings& settings, const std::string& url) {
    namespace eet = testing::eet;
    settings.PouzivatEET = true;
    settings.BezDPH = false;
    settings.EETCertUser = (eet::CertDir() / "taxpayer.p12").string();
    settings.EETCertUserPass = eet::CertPassword();
    settings.EETDic = "CZ00000019";
    settings.EETIDProvozovny = 11;
    settings.EETIDPokladny = "Kasa01";
    settings.Testovaci = true;
    settings.Ostry = false;
    settings.EETAdresaTestovaci = url;
    settings.EETAdresaOstry = url;
    settings.EETCertifikatServeru = eet::Server::caFile().string();
}

// The trust anchors the EET answers are checked against, in the shop's Cert folder.
inline void AddEetTrust(const fs::path& dir) {
    namespace eet = testing::eet;
    fs::create_directories(dir / "Cert");
    fs::copy_file(eet::CertDir() / "root-ca.der", dir / kEetRootCertFile,
                  fs::copy_options::overwrite_existing);
    fs::copy_file(eet::CertDir() / "intermediate-ca.der", dir / kEetTrustedCertFile,
                  fs::copy_options::overwrite_existing);
}

// What a child does besides sales, payments, stornos and Zrušit.
struct ChildExtras {
    bool refunds = false;  // refunds of lines of issued receipts
    std::string eetUrl;    // EET on against this service (and its sender of repeats); empty: off
    // With EET: the child ends itself right after the answer to its killAfterSending-th sending,
    // before the receipt is recorded (0: only the parent's kill).
    int killAfterSending = 0;
    // Deferred flushing on: a third of the operations are followed by the later flush, as the
    // register's timer would make it.
    bool deferred = false;
    // When not empty: before each operation this file says "1"; after it, the folder as the
    // operation left it is kept in confirmed + ".snap" and the file says "0" (nothing in flight).
    fs::path confirmed;
};

// The data files of the folder with their bytes (not the logs, the record or temporary files).
inline std::map<std::string, std::string> DataFiles(const fs::path& dir) {
    std::map<std::string, std::string> files;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string rel = it->path().lexically_relative(dir).generic_string();
        std::string bytes;
        if (it->is_regular_file() && rel.rfind("Logs", 0) != 0 && rel != kTransactionFile &&
            !IsAtomicTempName(it->path().filename().string()) && ReadFileBytes(it->path(), bytes)) {
            files[rel] = std::move(bytes);
        }
    }
    return files;
}

inline void PutWhole(const fs::path& file, const std::string& bytes) {
    const fs::path temp = fs::path(file).concat(".new");
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    std::error_code ec;
    fs::rename(temp, file, ec);
}

inline std::string SnapshotText(const std::map<std::string, std::string>& files) {
    std::string out;
    for (const auto& [name, bytes] : files) {
        out += name + '\n' + std::to_string(bytes.size()) + '\n' + bytes;
    }
    return out;
}

inline std::map<std::string, std::string> ReadSnapshot(const fs::path& file) {
    std::map<std::string, std::string> files;
    std::string text;
    if (!ReadFileBytes(file, text)) {
        return files;
    }
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t nameEnd = text.find('\n', at);
        const std::size_t sizeEnd = text.find('\n', nameEnd + 1);
        if (nameEnd == std::string::npos || sizeEnd == std::string::npos) {
            break;
        }
        const std::size_t size = std::stoul(text.substr(nameEnd + 1, sizeEnd - nameEnd - 1));
        files[text.substr(at, nameEnd - at)] = text.substr(sizeEnd + 1, size);
        at = sizeEnd + 1 + size;
    }
    return files;
}

// A refund of one line (at most one piece) of a receipt issued since the closing, when any is left.
inline void RefundSomething(const fs::path& dir, till::SaleFinishing& finishing, std::mt19937& rng) {
    const std::vector<till::ReceiptSummary> receipts = till::OpenDayReceipts(dir);
    if (receipts.empty())
        return;
    const till::ReceiptSummary& pick = receipts[rng() % receipts.size()];
    const Outcome<till::IssuedReceipt> receipt = till::ReadIssuedReceipt(pick.archiveName);
    if (!receipt || receipt->lines.empty())
        return;
    const till::RefundableLine& line = receipt->lines[rng() % receipt->lines.size()];
    const Money one = Money::fromUnits(1);
    const Money quantity = line.left() < one ? line.left() : one;
    if (quantity <= Money{})
        return;
    finishing.issue(till::RefundChoice{pick.archiveName, {{line.line, quantity}}});
}

// A sale whose message went out before a kill (the record still composing): issued at start with
// the message's codes, as the register does right after its start-up repair.
inline bool IssueInterruptedSale(const fs::path& dir, const InterruptedSale& interrupted,
                                 const std::string& url, int round) {
    Settings settings;
    ApplyEet(settings, url);
    settings.TiskUctenky = true;
    settings.ProdejMinus = true;
    settings.ePor = ReadReceiptNumber(dir);
    QuietOperator op;
    FixedClock clock(Clock::TimePoint(std::chrono::seconds(1700000000LL + round * 86400LL + 43200)));
    testing::RecordingPrinter printer;
    NoWindows windows;
    EmailModule mail(dir, clock);
    till::SalesSession session(dir, settings, op, clock);
    till::SaleFinishing finishing(session, settings, printer, mail, windows, windows, op, clock);
    RecordedEetStep recorded(interrupted.sale);
    finishing.setEetStep(&recorded);
    if (interrupted.refund) {
        return finishing.issue(till::RefundChoiceOf(dir, interrupted.account, interrupted.refundAccount))
            .composed;
    }
    session.selectAccount(AccountNumberOf(interrupted.account));
    return finishing.issue(interrupted.storno ? ReceiptKind::Storno : ReceiptKind::Paid).composed;
}

inline void MakeShop(const fs::path& dir) {
    fs::create_directories(dir / "SkladoveKarty");
    fs::create_directories(dir / "Kategorie");
    for (int i = 1; i <= kCards; ++i) {
        ProfileFile card(dir / "SkladoveKarty" / (Code(i) + ".dat"));
        card.writeString(kCardSection, "Jmeno", Name(i));
        card.writeString(kCardSection, "Cena", std::to_string(i * 10));
        card.writeInteger(kCardSection, "SazbaDPH", 1);
        card.writeString(kCardSection, "Skladem", std::to_string(kStartStock));
        card.save();
    }
    WriteProfileString(ConfigFilePath(dir), "Global", "ePor", "1");
}

// The child: operations for ever, until it is killed. Its clock starts a day after the previous
// round's and moves one second per operation, so no two lines share a time.
// pause: a rest after every burst operations, as between a cashier's sales (none: as fast as it
// goes).
// Goods received or counted: a delivery of one to three cards, a card counted (its level a little
// off, as shelves are), or the count in progress confirmed.
inline void GoodsInSomething(const fs::path& dir, const Clock& clock, std::mt19937& rng) {
    const std::vector<std::string> rates(5, "21");
    const int what = static_cast<int>(rng() % 3);
    if (what == 0) {
        Delivery delivery;
        delivery.supplier = "Dodavatel";
        delivery.pricesWithVat = rng() % 2 == 0;
        const int lines = 1 + static_cast<int>(rng() % 3);
        for (int i = 0; i < lines; ++i) {
            const int card = 1 + static_cast<int>(rng() % kCards);
            Outcome<DeliveryLine> line = MakeDeliveryLine(dir, Code(card), std::to_string(1 + rng() % 5),
                                                          "12,10", delivery.pricesWithVat, rates);
            if (line)
                delivery.lines.push_back(*line);
        }
        try {
            (void)SaveDelivery(dir, delivery, clock.localNow());
        } catch (const WriteError&) {
        }
    } else if (what == 1) {
        const int card = 1 + static_cast<int>(rng() % kCards);
        const Money level =
            ReadCardForSale(ProfileFile(dir / "SkladoveKarty" / (Code(card) + ".dat"))).Skladem;
        const Money counted = level + Money::fromUnits(static_cast<std::int64_t>(rng() % 7) - 3);
        try {
            (void)CountGoods(dir, Code(card), MoneyText(counted), true, clock.localNow());
        } catch (const WriteError&) {
        }
    } else {
        try {
            (void)ConfirmStockCount(dir, clock.localNow());
        } catch (const WriteError&) {
        }
    }
}

[[noreturn]] inline void RunChild(const fs::path& dir, unsigned seed, int round,
                                  std::chrono::microseconds pause = std::chrono::microseconds(0),
                                  int burst = 1, const ChildExtras& extras = {}) {
    std::mt19937 rng(seed);
    Settings settings;
    settings.PouzivatEET = false;
    settings.TiskUctenky = true;
    settings.ProdejMinus = true;
    settings.PoProdejiVracetMnozstvi = true;
    QuietOperator op;
    FixedClock clock(Clock::TimePoint(std::chrono::seconds(1700000000LL + round * 86400LL)));
    testing::RecordingPrinter printer;
    NoWindows windows;
    EmailModule mail(dir, clock);
    till::SalesSession session(dir, settings, op, clock);
    till::SaleFinishing finishing(session, settings, printer, mail, windows, windows, op, clock);
    settings.ePor = ReadReceiptNumber(dir);
    // EET: the sales go to the service, the sender repeats what waits in the queue meanwhile.
    SystemClock senderClock;
    TraceLog senderTrace(dir / "Logs", senderClock);
    std::unique_ptr<TEET_Comp> comp;
    std::unique_ptr<RegisterEetStep> step;
    std::unique_ptr<EetResender> resender;
    int sendings = 0;
    if (!extras.eetUrl.empty()) {
        ApplyEet(settings, extras.eetUrl);
        comp = std::make_unique<TEET_Comp>();
        step = std::make_unique<RegisterEetStep>(*comp, dir, op, windows, clock);
        resender = std::make_unique<EetResender>(dir, senderTrace, senderClock);
        resender->setDelays(std::chrono::milliseconds(20), std::chrono::milliseconds(200));
        resender->configure(ResendSettingsFrom(settings, dir));
        step->resender = resender.get();
        step->progress = [&] {
            if (step->resultText == "sending...2") {
                ++sendings;
            } else if (extras.killAfterSending > 0 && sendings >= extras.killAfterSending &&
                       (step->resultText == "OK" || step->resultText == "NOT ok")) {
                ::raise(SIGKILL);  // answered, the receipt not yet recorded
            }
        };
        finishing.setEetStep(step.get());
        resender->start();
    }
    session.selectAccount(1);
    if (extras.deferred) {
        SetDeferredFlushing(dir, true);
    }
    for (;;) {
        clock.advance(std::chrono::seconds(1));
        if (!extras.confirmed.empty()) {
            PutWhole(extras.confirmed, "1");
        }
        const int pick = static_cast<int>(rng() % 100);
        const int card = 1 + static_cast<int>(rng() % kCards);
        const std::string quantity = std::to_string(1 + rng() % 3);
        if (pick < 10) {
            session.selectAccount(1 + static_cast<int>(rng() % 3));
        } else if (pick < 30) {
            session.sellCode(Code(card), quantity);
        } else if (pick < 42) {
            session.sellGoods(Code(card));  // goods button: the card's default quantity
        } else if (pick < 48) {
            session.addDirectSale({"Prime", "25", quantity, 0});
        } else if (pick < 58) {
            const auto n = session.account().items.size();
            session.removeLine(n == 0 ? -1 : static_cast<int>(rng() % n));
        } else if (pick < 80) {
            // Half of the payments as before (cash, nothing entered), half entered at the till:
            // a kind, and for cash sometimes the amount received.
            if (rng() % 2 == 0) {
                finishing.payAccount();
            } else {
                Payment payment = PaymentFor(kPaymentKinds[rng() % 3], session.account().total);
                if (payment.kind == PaymentKind::Cash && rng() % 2 == 0)
                    payment.received = payment.due + Money::fromUnits(static_cast<std::int64_t>(rng() % 500));
                finishing.issue(ReceiptKind::Paid, payment);
            }
        } else if (pick < 90) {
            if (rng() % 2 == 0) {
                finishing.stornoAccount();
            } else {
                finishing.issue(ReceiptKind::Storno,
                                PaymentFor(kPaymentKinds[rng() % 3], -session.account().total));
            }
        } else if (extras.refunds && pick < 96) {
            RefundSomething(dir, finishing, rng);
        } else if (pick >= 94) {
            GoodsInSomething(dir, clock, rng);
        } else {
            finishing.emptyAccount();
        }
        printer.jobs.clear();
        if (extras.deferred && rng() % 3 == 0) {
            FlushDataFolder(dir);
        }
        if (!extras.confirmed.empty()) {
            PutWhole(fs::path(extras.confirmed).concat(".snap"), SnapshotText(DataFiles(dir)));
            PutWhole(extras.confirmed, "0");
        }
        if (pause.count() > 0 && rng() % static_cast<unsigned>(burst) == 0)
            ::usleep(static_cast<useconds_t>(pause.count()));
    }
}

struct Counts {
    int rounds = 0;
    int repaired = 0;           // rounds whose start found an interrupted operation
    int receipts = 0;           // archived receipts at the end
    int repeatedNumbers = 0;    // receipt numbers archived more than once
    int numbersBehind = 0;      // stored next number not beyond the largest issued
    int paidOpen = 0;           // open accounts equal to an archived paid account
    int stockMismatches = 0;    // cards whose balance does not hold
    int emptyArchiveFiles = 0;  // archive files with no content
    int tornFiles = 0;          // data files that do not read whole
    int journalFaults = 0;      // journal lines without their files, archived files not journalled
    int recordsLeft = 0;        // transaction records a start left behind
    int paymentFaults = 0;      // archived payments unreadable or unlike their receipt's lines
    int refunds = 0;            // refund receipts archived at the end
    int refundFaults = 0;       // refunded quantities unlike the refund receipts, or beyond the sale
    int eetDamaged = 0;         // queue entries that do not read
    int eetTwice = 0;           // sales (BKP) on more than one receipt
    int eetLost = 0;            // registered receipts with neither FIK nor a queued message
    int eetUntied = 0;          // queued messages of no receipt
};

// A parsed archive file never changes once written (each is written whole into place).
struct ArchivedReceipt {
    bool paidAccountRead = false;
    // code -> quantity (raw money) in the archived account; a storno archives its lines negated
    std::map<std::string, std::int64_t> paid;
    // code -> quantity on a storno receipt whose archived account holds no lines (the older form)
    std::map<std::string, std::int64_t> storno;
    bool isStorno = false;
    int number = 0;
    std::string accountBytes;
    std::string bkp;          // the EET codes printed ("" without EET)
    bool fikPrinted = false;  // the receipt carries its FIK
    std::string refundOf;     // a refund: the refunded receipt's archived account (relative)
    std::map<std::int64_t, std::int64_t> refunded;  // a refund: original line -> quantity (raw)
};

inline std::map<std::string, std::int64_t> LinesByCode(const ProfileFile& account) {
    std::map<std::string, std::int64_t> out;
    for (const till::RestockLine& l : till::ReadRestockLines(account)) {
        out[l.EAN] += l.Kusu.raw();
    }
    return out;
}

class Checker {
  public:
    explicit Checker(fs::path dir) : dir_(std::move(dir)) {
        for (int i = 1; i <= kCards; ++i) {
            codeOfName_[Name(i)] = Code(i);
        }
    }

    void check(Counts& c, bool verbose) {
        std::error_code ec;
        if (fs::exists(TransactionPath(dir_), ec)) {
            ++c.recordsLeft;
        }
        // Archive: every pair read once.
        std::set<std::string> datFiles;
        for (fs::recursive_directory_iterator it(dir_ / "Archiv", ec), end; !ec && it != end;
             it.increment(ec)) {
            const fs::path p = it->path();
            if (!it->is_regular_file() || p.filename().string().front() == '.') {
                continue;
            }
            if (p.extension() == ".dat") {
                datFiles.insert(p.string());
            }
            if (fs::file_size(p, ec) == 0) {
                ++c.emptyArchiveFiles;
                if (verbose)
                    std::printf("  empty archive file %s\n", p.c_str());
            }
        }
        std::map<int, int> numbers;
        std::map<std::string, std::int64_t> paid, storno;
        std::set<std::string> paidAccounts;
        for (const std::string& dat : datFiles) {
            ArchivedReceipt& r = cache_[dat];
            if (!r.paidAccountRead) {
                read(dat, r, c, verbose);
            }
            if (r.number > 0)
                ++numbers[r.number];
            for (const auto& [code, q] : r.paid) paid[code] += q;
            for (const auto& [code, q] : r.storno) storno[code] += q;
            if (!r.paid.empty() && !r.isStorno)
                paidAccounts.insert(r.accountBytes);
        }
        c.receipts = static_cast<int>(datFiles.size());
        int largest = 0;
        for (const auto& [n, times] : numbers) {
            largest = std::max(largest, n);
            if (times > 1) {
                ++c.repeatedNumbers;
                if (verbose)
                    std::printf("  receipt number %d archived %d times\n", n, times);
            }
        }
        if (!numbers.empty() && ReadReceiptNumber(dir_) <= largest) {
            ++c.numbersBehind;
            if (verbose)
                std::printf("  next number %d, issued up to %d\n", ReadReceiptNumber(dir_), largest);
        }
        // Journal.
        std::set<std::string> journalled;
        for (const std::string& line : ReadTextLines(JournalPath(dir_))) {
            fs::path txt = line;
            txt.replace_extension(".txt");
            if (!journalled.insert(line).second || !fs::is_regular_file(line, ec) ||
                !fs::is_regular_file(txt, ec)) {
                ++c.journalFaults;
                if (verbose)
                    std::printf("  journal line %s without its files or twice\n", line.c_str());
            }
        }
        for (const std::string& dat : datFiles) {
            if (journalled.count(fs::absolute(dat).lexically_normal().string()) == 0) {
                ++c.journalFaults;
                if (verbose)
                    std::printf("  archived %s is not journalled\n", dat.c_str());
            }
        }
        // Pending receipts (none unless writes fail) count as archived.
        for (fs::directory_iterator it(dir_ / kPendingArchiveFolder, ec), end; !ec && it != end;
             it.increment(ec)) {
            if (it->path().extension() == ".dat") {
                ArchivedReceipt r;
                read(it->path().string(), r, c, verbose);
                for (const auto& [code, q] : r.paid) paid[code] += q;
                for (const auto& [code, q] : r.storno) storno[code] += q;
            }
        }
        // Refunds and the EET queue.
        checkRefunds(datFiles, c, verbose);
        checkEet(datFiles, c, verbose);
        // Open accounts.
        std::map<std::string, std::int64_t> open;
        for (int n = 1; n <= 3; ++n) {
            const fs::path path = till::AccountPath(dir_, std::to_string(n));
            if (!fs::exists(path, ec))
                continue;
            std::string bytes;
            ReadFileBytes(path, bytes);
            const ProfileFile account(path);
            if (bytes.empty() || !account.hasSection("Data")) {
                ++c.tornFiles;
                if (verbose)
                    std::printf("  account %s torn\n", path.c_str());
            }
            if (till::AccountLineCount(account) > 0 && paidAccounts.count(bytes) != 0) {
                ++c.paidOpen;
                if (verbose)
                    std::printf("  account %s is paid and still open\n", path.c_str());
            }
            for (const auto& [code, q] : LinesByCode(account)) open[code] += q;
        }
        // Goods received and counted.
        std::map<std::string, std::int64_t> received;
        for (const fs::path& file : ListDeliveryFiles(dir_)) {
            const Outcome<Delivery> delivery = ReadDeliveryFile(file);
            if (!delivery) {
                ++c.tornFiles;
                if (verbose)
                    std::printf("  %s\n", delivery.message().c_str());
                continue;
            }
            for (const DeliveryLine& l : delivery->lines) received[l.code] += l.quantity.raw();
        }
        for (const fs::path& file : ListConfirmedCountFiles(dir_)) {
            const Outcome<ConfirmedCount> count = ReadConfirmedCountFile(file);
            if (!count) {
                ++c.tornFiles;
                if (verbose)
                    std::printf("  %s\n", count.message().c_str());
                continue;
            }
            for (const CountDifference& l : count->lines) received[l.code] += l.difference.raw();
        }
        if (const Outcome<std::optional<StockCount>> inProgress = LoadStockCount(dir_); !inProgress) {
            ++c.tornFiles;
            if (verbose)
                std::printf("  %s\n", inProgress.message().c_str());
        }
        // Stock balance.
        for (int i = 1; i <= kCards; ++i) {
            const fs::path path = dir_ / "SkladoveKarty" / (Code(i) + ".dat");
            const ProfileFile card(path);
            const auto level = card.value(kCardSection, "Skladem");
            const auto stock = level ? ParseCzechMoney(*level) : std::nullopt;
            if (!stock) {
                ++c.tornFiles;
                if (verbose)
                    std::printf("  card %s torn\n", path.c_str());
                continue;
            }
            const std::string code = Code(i);
            const std::int64_t balance =
                stock->raw() + open[code] + paid[code] - storno[code] - received[code];
            if (balance != kStartStock * Money::kScale) {
                ++c.stockMismatches;
                if (verbose)
                    std::printf("  card %s: stock %lld open %lld paid %lld storno %lld received %lld\n",
                                code.c_str(), static_cast<long long>(stock->raw()),
                                static_cast<long long>(open[code]), static_cast<long long>(paid[code]),
                                static_cast<long long>(storno[code]), static_cast<long long>(received[code]));
            }
        }
    }

  private:
    void checkRefunds(const std::set<std::string>& datFiles, Counts& c, bool verbose) {
        std::map<std::string, std::map<std::int64_t, std::int64_t>> refunded;  // original -> line -> q
        c.refunds = 0;
        for (const std::string& dat : datFiles) {
            const ArchivedReceipt& r = cache_[dat];
            if (r.refundOf.empty())
                continue;
            ++c.refunds;
            for (const auto& [line, q] : r.refunded) refunded[r.refundOf][line] += q;
        }
        for (const auto& [original, lines] : refunded) {
            const ProfileFile account(dir_ / (original + ".dat"));
            for (const auto& [line, q] : lines) {
                const std::string section = "Data" + std::to_string(line);
                const std::int64_t kept = ReadMoney(account, section, till::kRefundedKey, Money{}).raw();
                const std::int64_t sold = ReadMoney(account, section, "Kusu", Money{}).raw();
                if (kept != q || q > sold) {
                    ++c.refundFaults;
                    if (verbose)
                        std::printf("  %s line %lld: Vraceno %lld, refund receipts %lld, sold %lld\n",
                                    original.c_str(), static_cast<long long>(line),
                                    static_cast<long long>(kept), static_cast<long long>(q),
                                    static_cast<long long>(sold));
                }
            }
        }
    }

    void checkEet(const std::set<std::string>& datFiles, Counts& c, bool verbose) {
        std::error_code ec;
        if (!fs::exists(dir_ / kEetQueueFolder, ec))
            return;
        std::set<std::string> queued;
        for (const QueueEntry& e : ReadEetQueue(dir_)) {
            if (!e.sale) {
                ++c.eetDamaged;
                if (verbose)
                    std::printf("  queue entry %s: %s\n", e.file.c_str(), e.problem.c_str());
                continue;
            }
            queued.insert(e.sale->codes.bkp);
        }
        std::map<std::string, int> receiptsOf;
        for (const std::string& dat : datFiles) {
            const ArchivedReceipt& r = cache_[dat];
            if (r.bkp.empty())
                continue;
            ++receiptsOf[r.bkp];
            const bool fik = r.fikPrinted || !ProfileFile(dat).readString("EET", "FIK", "").empty();
            if (!fik && queued.count(r.bkp) == 0) {
                ++c.eetLost;
                if (verbose)
                    std::printf("  %s: registered, no FIK and nothing queued\n", dat.c_str());
            }
        }
        // Receipts waiting for the archive are receipts too.
        for (fs::directory_iterator it(dir_ / kPendingArchiveFolder, ec), end; !ec && it != end;
             it.increment(ec)) {
            if (it->path().extension() == ".txt") {
                std::string text;
                ReadFileBytes(it->path(), text);
                for (const std::string& line : SplitLines(DecodeText(text)))
                    if (line.rfind("BKP: ", 0) == 0)
                        ++receiptsOf[line.substr(5)];
            }
        }
        for (const auto& [bkp, n] : receiptsOf) {
            if (n > 1) {
                ++c.eetTwice;
                if (verbose)
                    std::printf("  sale %s on %d receipts\n", bkp.c_str(), n);
            }
        }
        for (const std::string& bkp : queued) {
            if (receiptsOf.count(bkp) == 0) {
                ++c.eetUntied;
                if (verbose)
                    std::printf("  queued sale %s belongs to no receipt\n", bkp.c_str());
            }
        }
    }

    void read(const std::string& dat, ArchivedReceipt& r, Counts& c, bool verbose) {
        fs::path txt = dat;
        txt.replace_extension(".txt");
        std::string bytes, text;
        const bool whole = ReadFileBytes(dat, bytes) && ReadFileBytes(txt, text) && !bytes.empty() &&
                           text.size() > 2 && text.compare(text.size() - 2, 2, "\r\n") == 0;
        const ProfileFile account = ProfileFile::FromBytes(dat, bytes);
        if (!whole || !account.hasSection("Data")) {
            ++c.tornFiles;
            if (verbose)
                std::printf("  archive %s torn\n", dat.c_str());
            r.paidAccountRead = true;
            return;
        }
        r.paid = LinesByCode(account);
        const std::vector<std::string> lines = SplitLines(DecodeText(text));
        // Written later into the archived account (its FIK, refunded quantities): no part of the
        // account as it was paid.
        ProfileFile paidAccount = account;
        paidAccount.eraseSection("EET");
        r.accountBytes = paidAccount.serialize();
        r.refundOf = account.readString("Data", till::kRefundSourceKey, "");
        if (!r.refundOf.empty()) {
            for (std::int64_t i = 1; i <= till::AccountLineCount(account); ++i) {
                const std::string section = "Data" + std::to_string(i);
                r.refunded[account.readInteger(section, till::kOriginalLineKey, 0)] -=
                    ReadMoney(account, section, "Kusu", Money{}).raw();
            }
        }
        for (const std::string& line : lines) {
            if (line.rfind("BKP: ", 0) == 0)
                r.bkp = line.substr(5);
            r.fikPrinted = r.fikPrinted || line.rfind("FIK: ", 0) == 0;
        }
        if (account.hasSection(kPaymentSection)) {
            checkPayment(dat, account, lines, c, verbose);
            // Compared with the open accounts as the account was, before its payment was added.
            ProfileFile unpaid = paidAccount;
            unpaid.eraseSection(kPaymentSection);
            r.accountBytes = unpaid.serialize();
        }
        static const std::regex number("^Číslo účtenky: ([0-9]+)$");
        static const std::regex goods("^([0-9]+(,[0-9]+)?)x(\\S+) .*");
        for (const std::string& line : lines) {
            r.isStorno = r.isStorno || line.find("STORNO") != std::string::npos;
        }
        // A storno archived with its lines counts through them; one archived empty counts the
        // goods its receipt lists.
        const bool countReceiptLines = r.isStorno && r.paid.empty();
        for (const std::string& line : lines) {
            std::smatch m;
            if (std::regex_match(line, m, number)) {
                r.number = std::atoi(m[1].str().c_str());
            } else if (countReceiptLines && std::regex_match(line, m, goods)) {
                const auto code = codeOfName_.find(m[3].str());
                const auto q = ParseCzechMoney(m[1].str());
                if (code != codeOfName_.end() && q)
                    r.storno[code->second] += q->raw();
            }
        }
        if (r.number == 0) {
            ++c.tornFiles;
            if (verbose)
                std::printf("  receipt %s has no number\n", txt.c_str());
        }
        r.paidAccountRead = true;
    }

    // The payment archived is one this program writes and the one its receipt states: the kind
    // in "Placeno: ..." (a storno: "Vráceno: ..."), and cash received is at least what was due.
    static void checkPayment(const std::string& dat, const ProfileFile& account,
                             const std::vector<std::string>& lines, Counts& c, bool verbose) {
        const std::optional<RecordedPayment> payment = ReadPayment(account);
        const auto due = ParseCzechMoney(account.readString(kPaymentSection, "Castka", ""));
        bool stated = false;
        if (payment) {
            const std::string kind = PaymentKindText(payment->kind);
            for (const std::string& line : lines) {
                stated = stated || line.rfind("Placeno: " + kind + " ", 0) == 0 ||
                         line.rfind("Vráceno: " + kind + " ", 0) == 0;
            }
        }
        const bool short_ = payment && payment->received && due && *payment->received < *due;
        if (!payment || !due || !stated || short_) {
            ++c.paymentFaults;
            if (verbose)
                std::printf("  archive %s: payment unreadable or unlike its receipt\n", dat.c_str());
        }
    }

    fs::path dir_;
    std::map<std::string, std::string> codeOfName_;
    std::map<std::string, ArchivedReceipt> cache_;
};

}  // namespace vendaro::crash_shop
