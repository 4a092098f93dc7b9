#include "core/reports/report_generation.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>

#include "core/account/account_file.h"
#include "core/base/atomic_file.h"
#include "core/base/common_routines.h"
#include "core/base/decimal_text.h"
#include "core/base/errors.h"
#include "core/base/operator_seam.h"
#include "core/base/profile_file.h"
#include "core/base/text_file.h"
#include "core/config/settings.h"
#include "core/ledger/archive.h"
#include "core/receipt/receipt.h"
#include "core/receipt/receipt_money.h"
#include "core/reports/report_grid.h"
#include "core/stock/file_names.h"
#include "core/stock/stock_card.h"

namespace vendaro {

namespace fs = std::filesystem;

namespace {

__extension__ using i128 = __int128;

const std::string kCannotGenerate = " Reporty nelze vytvořit.";
const std::string kMovementHeader =
    "Č.:;EAN:;Jméno zboží:;Datum a čas prodeje:;Kusů:;Cena:;Celkem:;Sazba DPH:";
const std::string kGoodsHeader = "Č.:;EAN:;Jméno zboží:;Kusů:;Cena/ks:;Hodnota:;Sazba DPH:";
const std::string kSalesHeader = "Č.:;EAN:;Jméno zboží:;Kusů:;Cena ks:;Cena Celkem:;Sazba DPH:;DPH:";

// A line that generation cannot compute; the message is for the operator.
class GenerationError : public Error {
  public:
    using Error::Error;
};

std::string Number(Money value) {
    // Up to 15 significant digits the exact decimal of a money value is its number text, and
    // much cheaper to make; beyond that the number text rounds.
    constexpr std::int64_t kExact = 100'000'000'000'000;
    if (value.raw() > -kExact && value.raw() < kExact) {
        return formatMoney(value);
    }
    return formatNumber(value.toDouble());
}

void AppendDigits(std::string& out, std::int64_t value, int width) {
    char buf[24];
    int n = 0;
    const bool negative = value < 0;
    std::uint64_t v = negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    do {
        buf[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    while (n < width) {
        buf[n++] = '0';
    }
    if (negative) {
        out += '-';
    }
    while (n > 0) {
        out += buf[--n];
    }
}

bool HasRate(std::int64_t r) {
    return r >= 1 && r <= 5;
}

// dd.mm.yyyy hh:nn:ss of the Unix seconds the account line keeps (local time as written).
std::string SaleTime(std::int64_t seconds) {
    // Whole days and the second of the day, then the civil date of the day count.
    std::int64_t days = seconds / 86400;
    std::int64_t second = seconds % 86400;
    if (second < 0) {
        second += 86400;
        --days;
    }
    const std::int64_t z = days + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
    const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
    const std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    std::string out;
    out.reserve(20);
    AppendDigits(out, day, 2);
    out += '.';
    AppendDigits(out, month, 2);
    out += '.';
    AppendDigits(out, year, 4);
    out += ' ';
    AppendDigits(out, second / 3600, 2);
    out += ':';
    AppendDigits(out, second / 60 % 60, 2);
    out += ':';
    AppendDigits(out, second % 60, 2);
    return out;
}

std::string LowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

// A row of the goods report; a code without a card gives the row of a deleted item.
std::string GoodsRow(const fs::path& dataDir, const Settings& settings, const std::string& code) {
    std::error_code ec;
    const fs::path base = fs::absolute(dataDir, ec).lexically_normal();
    const fs::path cardPath = base / kStockCardFolder / (code + ".dat");
    if (!IsPortableFileName(code) || !fs::is_regular_file(cardPath, ec)) {
        return ";" + ReportField("Smazaná položka: " + cardPath.string());
    }
    const ReportCard card = ReadCardForReports(ProfileFile(cardPath));
    std::string row = ";" + ReportField(code) + ";" + ReportField(card.Jmeno) + ";" + Number(card.Skladem) +
                      ";" + Number(card.Cena) + ";" +
                      formatNumber(card.Skladem.toDouble() * card.Cena.toDouble()) + ";";
    if (HasRate(card.SazbaDPH)) {
        row += settings.vatRate(static_cast<int>(card.SazbaDPH)) + "%;";
    }
    return row;
}

// The per-code summary of the sales report, as Datka.dat keeps it.
struct CodeSummary {
    std::string code;
    std::int64_t rate = 1;
    Money quantity;
    Money price;
    std::string name;
    Money vat;
    Money amount;  // the sum of its lines' amounts
};

// One line of a receipt on its way to the reports.
struct SoldLine {
    Money quantity;
    Money price;
    std::int64_t rate = 1;
    Money amount;
    Money vat;
};

// The VAT a receipt recorded for one rate, shared out among its lines in proportion to their
// amounts, in whole hellers (largest remainders first), so that the lines add up to it exactly.
void ShareVat(std::vector<SoldLine>& lines, std::int64_t rate, Money vat, Money gross) {
    std::vector<std::size_t> of;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].rate == rate) {
            of.push_back(i);
        }
    }
    if (of.empty() || gross == Money{}) {
        return;
    }
    const i128 total = vat.raw() / Money::kHeller;
    i128 given = 0;
    std::vector<std::pair<i128, std::size_t>> remainders;
    for (const std::size_t i : of) {
        const i128 share = static_cast<i128>(lines[i].amount.raw()) * total;
        const i128 q = share / gross.raw();
        lines[i].vat = Money::fromRaw(static_cast<std::int64_t>(q * Money::kHeller));
        given += q;
        remainders.emplace_back(share % gross.raw(), i);
    }
    // What truncation left goes a heller each to the largest remainders (in the total's sign).
    i128 left = total - given;
    const bool up = left > 0;
    const auto magnitude = [](i128 v) { return v < 0 ? -v : v; };
    std::stable_sort(remainders.begin(), remainders.end(), [&magnitude](const auto& a, const auto& b) {
        return magnitude(a.first) > magnitude(b.first);
    });
    for (std::size_t k = 0; left != 0; k = (k + 1) % remainders.size()) {
        Money& v = lines[remainders[k].second].vat;
        v += Money::fromRaw(up ? Money::kHeller : -Money::kHeller);
        left += up ? -1 : 1;
    }
}

class Generator {
  public:
    Generator(const fs::path& dataDir, const Settings& settings) : dataDir_(dataDir), settings_(settings) {}

    void readJournal(const GenerationProgress& progress);
    void finish();
    GeneratedReports& out() { return out_; }
    const std::vector<CodeSummary>& codes() const { return codes_; }

  private:
    void readReceipt(const fs::path& file, const ProfileFile& account);
    ReceiptMoney moneyOfLines(const std::vector<SoldLine>& sold) const;

    const fs::path& dataDir_;
    const Settings& settings_;
    GeneratedReports out_;
    std::vector<CodeSummary> codes_;
    // Sections compare without regard to letter case, so Datka.dat keeps one section per code
    // in that sense; the summary groups the same way, and apart per rate.
    std::unordered_map<std::string, std::size_t> codeIndex_;
    std::array<std::string, 5> rateTexts_{};
};

// The money of a receipt archived before receipts kept theirs, made from its lines as a receipt
// is made today: its VAT in whole hellers, as on every other receipt of the reports.
ReceiptMoney Generator::moneyOfLines(const std::vector<SoldLine>& sold) const {
    std::vector<MoneyLine> lines;
    lines.reserve(sold.size());
    for (const SoldLine& line : sold) {
        lines.push_back(MoneyLine{line.quantity, line.price, line.rate});
    }
    try {
        // A storno's lines are archived negative already.
        return MakeReceiptMoney(lines, false, settings_);
    } catch (const ReceiptMoneyError& e) {
        std::string why = e.what();
        if (const std::size_t end = why.rfind(" Účtenku"); end != std::string::npos) {
            why.erase(end);
        }
        throw GenerationError(why + kCannotGenerate);
    }
}

void Generator::readReceipt(const fs::path& file, const ProfileFile& account) {
    const std::int64_t count = till::AccountLineCount(account);
    // A receipt is counted as it was printed and registered: its lines' amounts in whole hellers,
    // its total, and its VAT per rate shared out among its lines. An older archive without its
    // money gets it made from its lines.
    std::optional<ReceiptMoney> recorded = ReadReceiptMoney(account);
    std::vector<SoldLine> sold;
    sold.reserve(static_cast<std::size_t>(count));
    for (std::int64_t i = 1; i <= count; ++i) {
        const std::string section = "Data" + std::to_string(i);
        SoldLine line;
        line.price = ReadMoney(account, section, "Cena", Money{});
        line.quantity = ReadMoney(account, section, "Kusu", Money{});
        line.rate = account.readInteger(section, "DPH", 1);
        try {
            line.amount = AmountInHellers(line.quantity, line.price);
        } catch (const RangeError&) {
            throw GenerationError("Položka " + std::to_string(i) + " účtenky " + file.string() +
                                  " má částku mimo rozsah." + kCannotGenerate);
        }
        sold.push_back(line);
    }
    if (!recorded) {
        recorded = moneyOfLines(sold);
    }
    // Each line counts what it was sold for: less its discount and its part of the receipt's.
    const std::vector<Money> discounts = ArchivedLineDiscounts(account, *recorded);
    for (std::size_t k = 0; k < sold.size() && k < discounts.size(); ++k) {
        sold[k].amount -= discounts[k];
    }
    for (int n = 1; n <= 5; ++n) {
        ShareVat(sold, n, recorded->rate(n).vat, recorded->rate(n).gross);
        out_.vat[static_cast<std::size_t>(n - 1)] += recorded->rate(n).vat;
    }
    const Money receiptAmount = recorded->total;
    std::string section;
    for (std::int64_t i = 1; i <= count; ++i) {
        section = "Data" + std::to_string(i);
        const SoldLine& line = sold[static_cast<std::size_t>(i - 1)];
        const Money price = line.price;
        const Money quantity = line.quantity;
        const std::int64_t r = line.rate;
        const Money amount = line.amount;
        const Money vat = line.vat;
        std::string code = account.readString(section, "EAN", "NOEAN");
        std::string name = account.readString(section, "Jmeno", "?");
        const std::int64_t when = account.readInteger(section, "DateTime", 0);

        const std::string* rateText = nullptr;
        if (HasRate(r)) {
            rateText = &rateTexts_[static_cast<std::size_t>(r - 1)];
        }

        std::string row;
        row.reserve(64 + code.size() + name.size());
        row += ';';
        row += ReportField(code);
        row += ';';
        row += ReportField(name);
        row += ';';
        row += SaleTime(when);
        row += ';';
        row += Number(quantity);
        row += ';';
        row += Number(price);
        row += ';';
        row += Number(amount);
        row += ';';
        if (rateText != nullptr) {
            row += *rateText;
        }
        row += ';';
        out_.movementText.push_back(std::move(row));

        // One row per code, rate and price: lines of one code at two rates (direct sales) or at
        // two prices (a price changed during the day) are rows of their own, each the sum of its
        // lines' amounts with the VAT of its own rate. Lines without a rate share the code's row.
        std::string key = LowerAscii(code);
        key += '\n';
        key += static_cast<char>('0' + (HasRate(r) ? r : 0));
        key += '\n';
        key += std::to_string(price.raw());
        auto [it, added] = codeIndex_.try_emplace(std::move(key), codes_.size());
        if (added) {
            codes_.push_back(CodeSummary{std::move(code), r, quantity, price, std::move(name), vat, amount});
        } else {
            CodeSummary& summary = codes_[it->second];
            summary.quantity += quantity;
            summary.vat += vat;
            summary.amount += amount;
        }
        out_.totalQuantity += quantity;
        ++out_.lines;
    }
    out_.totalAmount += receiptAmount;
    const std::optional<RecordedPayment> payment = ReadPayment(account);
    const PaymentKind kind = payment ? payment->kind : PaymentKind::Cash;
    out_.takings.of(kind) += receiptAmount;
    if (payment) {
        out_.takings.cashRounding += payment->rounding;
    }
    if (const std::string cashier = account.readString("Data", kArchivedCashierKey, ""); !cashier.empty()) {
        out_.byCashier[cashier] += receiptAmount;
    }
}

void Generator::readJournal(const GenerationProgress& progress) {
    for (int n = 1; n <= 5; ++n) {
        rateTexts_[static_cast<std::size_t>(n - 1)] = settings_.vatRate(n) + "%";
    }
    const fs::path journal = JournalPath(dataDir_);
    std::error_code ec;
    fs::create_directories(journal.parent_path(), ec);
    std::vector<std::string> lines;
    if (fs::exists(journal, ec)) {
        lines = ReadJournalLines(journal);
    } else {
        WriteTextLines(journal, {}, LineEnd::CrLf);
    }
    out_.receipts = lines.size();
    out_.movementText.reserve(lines.size() * 5 + 2);
    out_.movementText.push_back(kMovementHeader);
    std::size_t done = 0;
    std::string bytes;
    for (const auto& line : lines) {
        const fs::path file(line);
        // One open per receipt; only a failed read asks whether the file is there at all. A file
        // that is there but cannot be read counts as a receipt without lines.
        if (ReadFileBytes(file, bytes)) {
            readReceipt(file, ProfileFile::FromBytes(file, bytes));
        } else if (!fs::is_regular_file(file, ec)) {
            ++out_.missing;
        }
        if (progress) {
            progress(++done, lines.size());
        }
    }
    out_.movementText.push_back(";;;Celkem:;" + Number(out_.totalQuantity) + ";;" + Number(out_.totalAmount) +
                                ";");
}

void Generator::finish() {
    ReportLabels& labels = out_.labels;
    labels.Uctenky = "Účtenek: " + std::to_string(out_.receipts);
    labels.Polozky = "Položek: " + std::to_string(out_.lines);
    // The money taken: the goods and the cash roundings.
    labels.CelkovaCena = Number(out_.totalAmount + out_.takings.cashRounding) + "Kč";
    labels.Zbozi = "Zboží: " + Number(out_.totalAmount) + "Kč";
    labels.Zaokrouhleni = "Zaokrouhlení hotovosti: " + Number(out_.takings.cashRounding) + "Kč";
    for (std::size_t n = 0; n < 5; ++n) {
        labels.DPHLabel[n] =
            "DPH " + settings_.vatRate(static_cast<int>(n + 1)) + "%: " + Number(out_.vat[n]) + "Kč";
    }

    // Goods report: every card, in the order the folder lists them.
    out_.goodsText.push_back(kGoodsHeader);
    for (const std::string& code : ListStockCards(dataDir_)) {
        out_.goodsText.push_back(GoodsRow(dataDir_, settings_, code));
    }

    // Sales report: one row per code of the summary.
    out_.salesText.reserve(codes_.size() + 1);
    out_.salesText.push_back(kSalesHeader);
    for (const CodeSummary& c : codes_) {
        const Money total = c.amount;
        if (total.atLimit()) {
            throw GenerationError("Zboží " + c.code + " má celkovou cenu mimo rozsah." + kCannotGenerate);
        }
        std::string row = ";" + ReportField(c.code) + ";" + ReportField(c.name) + ";" + Number(c.quantity) +
                          ";" + Number(c.price) + ";" + Number(total);
        if (HasRate(c.rate)) {
            row += ";" + settings_.vatRate(static_cast<int>(c.rate)) + "%;" + Number(c.vat);
        }
        out_.salesText.push_back(std::move(row));
    }
    // With payments entered, the takings per kind close the report (under "Cena Celkem:"), so that
    // the spreadsheet carries the small report's figures.
    if (settings_.ZadavatPrijatouCastku) {
        for (const PaymentKind kind : kPaymentKinds) {
            out_.salesText.push_back(";;Tržba " + std::string(PaymentKindText(kind)) + ":;;;" +
                                     Number(out_.takings.of(kind)));
        }
        out_.salesText.push_back(";;Zaokrouhlení hotovosti:;;;" + Number(out_.takings.cashRounding));
    }
    for (const auto& [cashier, amount] : out_.byCashier) {
        out_.salesText.push_back(";;Tržba pokladní " + cashier + ":;;;" + Number(amount));
    }
}

// Each row is the section named by its code. A code met again at another rate or price has a row
// of its own; its section is the code with "@" and the rate number (then "@" and the row's number
// when that is taken too), and the key Sekce<k> of Global names that section beside EAN<k>. Celkem
// is the row's amount: the sum of its lines' amounts.
void WriteSummary(const fs::path& dataDir, const std::vector<CodeSummary>& codes) {
    ProfileFile summary(SummaryPath(dataDir));
    summary.clear();
    summary.writeInteger("Global", "Polozek", static_cast<std::int64_t>(codes.size()));
    std::vector<std::string> sections;
    sections.reserve(codes.size());
    std::unordered_map<std::string, int> seen;
    for (std::size_t k = 0; k < codes.size(); ++k) {
        const CodeSummary& c = codes[k];
        const bool again = seen[LowerAscii(c.code)]++ > 0;
        std::string name = again ? c.code + "@" + std::to_string(c.rate) : c.code;
        // A code met again at the same rate (another price) gets the row's number as well.
        if (again && seen[LowerAscii(name)]++ > 0) {
            name += "@" + std::to_string(k + 1);
        }
        sections.push_back(std::move(name));
        summary.writeString("Global", "EAN" + std::to_string(k + 1), c.code);
        if (again) {
            summary.writeString("Global", "Sekce" + std::to_string(k + 1), sections.back());
        }
    }
    for (std::size_t k = 0; k < codes.size(); ++k) {
        const CodeSummary& c = codes[k];
        const std::string& section = sections[k];
        summary.writeInteger(section, "Sazba", c.rate);
        summary.writeString(section, "Ks", MoneyText(c.quantity));
        summary.writeString(section, "Cena", MoneyText(c.price));
        summary.writeString(section, "Celkem", MoneyText(c.amount));
        summary.writeString(section, "Jmeno", c.name);
        if (HasRate(c.rate)) {
            summary.writeString(section, "DPH" + std::to_string(c.rate), MoneyText(c.vat));
        }
    }
    summary.save();
}

}  // namespace

fs::path SummaryPath(const fs::path& dataDir) {
    return dataDir / kReportsFolder / kSummaryFile;
}

void ResetReports(const fs::path& dataDir) {
    std::error_code ec;
    fs::remove(SummaryPath(dataDir), ec);
}

GenerationResult GenerateReports(const fs::path& dataDir, const Settings& settings,
                                 const GenerationProgress& progress) {
    GenerationResult result;
    ResetReports(dataDir);
    Generator generator(dataDir, settings);
    try {
        generator.readJournal(progress);
        generator.finish();
    } catch (const GenerationError& e) {
        result.problem = e.what();
        return result;
    } catch (const WriteError& e) {
        result.problem = WriteFailureText(e, "Přehled tržeb");
        return result;
    }
    GeneratedReports& out = generator.out();
    try {
        WriteSummary(dataDir, generator.codes());
        WriteTextLines(dataDir / kMovementReportFile, out.movementText, LineEnd::CrLf);
        WriteTextLines(dataDir / kGoodsReportFile, out.goodsText, LineEnd::CrLf);
        WriteTextLines(dataDir / kSalesReportFile, out.salesText, LineEnd::CrLf);
    } catch (const WriteError& e) {
        result.problem = WriteFailureText(e, "Reporty");
        return result;
    }
    out.movement = GridFromReportLines(out.movementText, kMovementTitle);
    out.goods = GridFromReportLines(out.goodsText, kGoodsTitle);
    out.sales = GridFromReportLines(out.salesText, kSalesTitle);
    result.reports = std::move(out);
    return result;
}

std::optional<GeneratedReports> GenerateReportsOrTell(const fs::path& dataDir, const Settings& settings,
                                                      Operator& op, const GenerationProgress& progress) {
    GenerationResult result = GenerateReports(dataDir, settings, progress);
    if (!result.reports) {
        op.error(result.problem);
    }
    return std::move(result.reports);
}

CategoryReportResult GenerateCategoryReport(const fs::path& dataDir, const Settings& settings,
                                            const std::vector<std::string>& codes) {
    CategoryReportResult result;
    if (codes.empty()) {
        return result;
    }
    CategoryReport report;
    report.text.reserve(codes.size() + 1);
    report.text.push_back(kGoodsHeader);
    for (const std::string& code : codes) {
        report.text.push_back(GoodsRow(dataDir, settings, code));
    }
    try {
        WriteTextLines(dataDir / kCategoryReportFile, report.text, LineEnd::CrLf);
    } catch (const WriteError& e) {
        result.problem = WriteFailureText(e, "Report");
        return result;
    }
    report.grid = GridFromReportLines(report.text, kGoodsTitle);
    result.report = std::move(report);
    return result;
}

}  // namespace vendaro
