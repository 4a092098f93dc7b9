#include "core/register/sales_session.h"

#include <algorithm>
#include <utility>

#include "core/base/atomic_file.h"
#include "core/base/clock.h"
#include "core/base/common_routines.h"
#include "core/base/decimal_text.h"
#include "core/base/errors.h"
#include "core/base/operator_seam.h"
#include "core/base/profile_file.h"
#include "core/base/text_file.h"
#include "core/config/settings.h"
#include "core/ledger/restock_writes.h"
#include "core/ledger/transaction.h"
#include "core/stock/category_file.h"
#include "core/stock/file_names.h"
#include "core/stock/stock_card.h"

namespace vendaro::till {

namespace {

// The quantity and price fields take at most twelve digits before the comma; the answer to the
// quantity question, typed into a plain text box, gets the same limit.
constexpr std::int64_t kEnteredLimitRaw = 1000000000000LL * Money::kScale;

std::optional<Money> ReadEntered(std::string_view text, MoneyField field, Operator& op) {
    const Outcome<Money> parsed = ParseMoneyInput(text, field);
    if (!parsed) {
        op.error(parsed.message());
        return std::nullopt;
    }
    const std::optional<Money> value = *parsed;
    if (value && (value->raw() >= kEnteredLimitRaw || value->raw() <= -kEnteredLimitRaw)) {
        const bool price = field == MoneyField::Price;
        op.error(std::string(price ? "Zadaná cena „" : "Zadané množství „") + std::string(text) +
                 "“ je příliš " + (price ? "velká" : "velké") +
                 ". Zadejte nejvýše 12 číslic před desetinnou čárkou.");
        return std::nullopt;
    }
    return value;
}

}  // namespace

SalesSession::SalesSession(std::filesystem::path dataDir, const Settings& settings, Operator& op,
                           const Clock& clock)
    : dataDir_(std::move(dataDir)), settings_(settings), codeField_(op), op_(codeField_), clock_(clock) {}

std::vector<std::string> SalesSession::lastReceiptLines() const {
    return SplitLines(lastReceipt_);
}

void SalesSession::setLastReceiptLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    lastReceipt_ = std::move(text);
}

std::filesystem::path SalesSession::accountPath() const {
    return AccountPath(dataDir_, selectedAccount_);
}

std::array<bool, 3> SalesSession::accountsHoldingGoods() const {
    std::array<bool, 3> held{};
    for (std::size_t i = 0; i < held.size(); ++i) {
        const ProfileFile account(AccountPath(dataDir_, std::to_string(i + 1)));
        held[i] = AccountLineCount(account) > 0;
    }
    return held;
}

// ---- Accounts ----

void SalesSession::selectAccount(int n) {
    selectedAccount_ = std::to_string(n);
    showSelectedAccount();
}

void SalesSession::showSelectedAccount() {
    showAccountFile(accountPath());
}

void SalesSession::showAccountFile(const std::filesystem::path& soubor) {
    const bool exists = FileExists(soubor);
    showAccount(ProfileFile(soubor), exists);
}

void SalesSession::showAccount(const ProfileFile& account, bool exists) {
    account_ = till::ReadAccountView(account, exists, settings_);
    if (accountShown) {
        accountShown(account_);
    }
}

void SalesSession::addGoods(const std::string& ean, const std::string& jmeno, Money cena, Money kusu,
                            std::int64_t sazbaDPH) {
    if (!writable()) {
        return;
    }
    ProfileFile account(accountPath());
    if (CheckReadable(account, folderOp()) && amountFits(account, kusu, cena)) {
        addLine(account, ean, jmeno, cena, kusu, sazbaDPH);
    }
}

bool SalesSession::amountFits(const ProfileFile& account, Money kusu, Money cena) {
    if (LineAmountFits(account, kusu, cena)) {
        return true;
    }
    op_.error(kLineAmountTooLarge);
    return false;
}

bool SalesSession::addLine(ProfileFile& account, const std::string& ean, const std::string& jmeno, Money cena,
                           Money kusu, std::int64_t sazbaDPH) {
    const ProfileFile before = account;
    AppendAccountLine(account, {ean, jmeno, cena, kusu, sazbaDPH, DateTimeToUnix(clock_.nowDateTime())});
    if (!saveOrTell(account, "Položku účtu")) {
        account = before;
        return false;
    }
    lastItem_ = LastItemMarkup(kusu, jmeno);
    // The view is built from the lines just written; the file is not read again.
    showAccount(account, true);
    return true;
}

bool SalesSession::writable() {
    if (!SettleDataFolder(dataDir_)) {
        folderOp().error(UnsettledReason(dataDir_));
        return false;
    }
    if (accountLocked(accountPath()) && settleLocked) {
        settleLocked();
    }
    if (accountLocked(accountPath())) {
        folderOp().error(kAccountLockedForSale);
        return false;
    }
    return true;
}

void SalesSession::lockAccount(const std::filesystem::path& account) {
    if (!accountLocked(account)) {
        locked_.push_back(account);
    }
}

void SalesSession::unlockAccount(const std::filesystem::path& account) {
    std::erase(locked_, account);
}

bool SalesSession::accountLocked(const std::filesystem::path& account) const {
    return std::find(locked_.begin(), locked_.end(), account) != locked_.end();
}

bool SalesSession::saveOrTell(ProfileFile& file, std::string_view what) {
    try {
        file.save();
        return true;
    } catch (const WriteError& e) {
        folderOp().error(WriteFailureText(e, what));
        return false;
    }
}

// ---- Adding and removing items ----

void SalesSession::notFound(const std::string& ean) {
    op_.information(GoodsNotFoundMessage(ean));
}

std::string GoodsNotFoundMessage(const std::string& ean) {
    return "Dané zboží s EAN/PLU " + ean + " nenalezeno!";
}

// The card of a code that can name one, read once: its bytes are kept for the sale's record. The
// operator is told when the code cannot name a card or there is none (a card that is there but
// cannot be read is returned: the sale tells about it in its turn).
std::optional<ProfileFile> SalesSession::cardOf(const std::string& ean) {
    if (const Outcome<> usable = CheckGoodsCode(ean); !usable) {
        op_.error(usable.message());
        return std::nullopt;
    }
    ProfileFile card = ProfileFile::ReadKeepingBytes(StockCardPath(dataDir_, ean));
    if (!card.diskBytes() && !card.unreadable()) {
        notFound(ean);
        return std::nullopt;
    }
    return card;
}

// The card of a code, read and readable; the operator is told when there is none or it cannot be
// read.
std::optional<ProfileFile> SalesSession::readableCardOf(const std::string& ean) {
    auto card = cardOf(ean);
    if (card && !CheckReadable(*card, folderOp())) {
        return std::nullopt;
    }
    return card;
}

bool SalesSession::stockAllows(const ProfileFile& card, Money kusu) {
    if (settings_.ProdejMinus) {
        return true;
    }
    const SaleCard c = ReadCardForSale(card);
    if (c.Skladem <= Money{}) {
        op_.error(kNotEnoughStock);
        return false;
    }
    if (kusu > c.Skladem) {
        op_.error(
            StockBelowQuantityMessage(c.Jmeno, c.Skladem, card.readString("Global", "Jednotka", "ks"), kusu));
        return false;
    }
    return true;
}

std::string QuantityAboveLimitMessage(std::string_view typed, int limit) {
    return "Množství „" + std::string(typed) + "“ je větší než nejvyšší povolené množství " +
           std::to_string(limit) +
           ".\rNic nebylo prodáno. Kód zboží patří do pole „EAN / PLU kód:“; nejvyšší množství lze "
           "změnit v Nastavení.";
}

std::string StockBelowQuantityMessage(const std::string& jmeno, Money skladem, const std::string& unit,
                                      Money kusu) {
    return "Nedostatek zboží na skladě: „" + jmeno + "“ je na skladě jen " + formatMoney(skladem) + " " +
           unit + ", prodáváte " + formatMoney(kusu) + " " + unit +
           ".\rNení povolen prodej do mínusu v Nastavení. Nic nebylo prodáno.";
}

std::optional<Money> SalesSession::readQuantity(std::string_view text) {
    const auto value = ReadEntered(text, MoneyField::Quantity, op_);
    if (value && (*value > Money::fromUnits(settings_.NejvyssiMnozstvi) ||
                  *value < -Money::fromUnits(settings_.NejvyssiMnozstvi))) {
        op_.error(QuantityAboveLimitMessage(text, settings_.NejvyssiMnozstvi));
        return std::nullopt;
    }
    return value;
}

SalesSession::FieldQuantity SalesSession::typedQuantity() {
    const Outcome<Money> parsed = ParseMoneyInput(quantityField_, MoneyField::Quantity);
    if (!parsed || *parsed == Money::fromUnits(1)) {
        return {};
    }
    const auto value = readQuantity(quantityField_);
    return {value, !value};
}

std::optional<Money> SalesSession::askQuantity(Money proposal) {
    const std::string answer = op_.promptNumber(
        "Zadejte množství", "Zadejte množství (včetně desetinné čásky):", MoneyText(proposal));
    return readQuantity(answer);
}

// One reading of the card and one of the account for the whole sale. Both files are checked
// before either changes: stock taken without its line is lost.
SalesSession::CardSale SalesSession::sellFromCard(const std::string& ean, ProfileFile& card, Money kusu) {
    ProfileFile account = ProfileFile::ReadKeepingBytes(accountPath());
    // The amount is judged before any message about the files: a line the account cannot hold
    // is refused with the fields kept as typed.
    if (!card.unreadable() && !account.unreadable() &&
        !amountFits(account, kusu, ReadCardForSale(card).Cena)) {
        return CardSale::AmountRefused;
    }
    if (!CheckReadable(card, folderOp()) || !CheckReadable(account, folderOp())) {
        return CardSale::NotSold;
    }
    const SaleCard c = ReadCardForSale(card);
    return commitSale(card, account, ean, c.Jmeno, c.Cena, kusu, c.SazbaDPH) ? CardSale::Sold
                                                                             : CardSale::NotSold;
}

// The card and the account change together: both new contents are recorded before either file
// is written, so that a crash between the two is finished at the next start. Both were read with
// their bytes: the record is built from those readings and neither file is read again.
bool SalesSession::commitSale(ProfileFile& card, ProfileFile& account, const std::string& ean,
                              const std::string& jmeno, Money cena, Money kusu, std::int64_t sazbaDPH) {
    const ProfileFile cardBefore = card;
    const std::string unit = ReadCardForSale(card).Jednotka;
    MoveStock(card, -kusu, op_);
    const NewAccountLine line{ean, jmeno, cena, kusu, sazbaDPH, DateTimeToUnix(clock_.nowDateTime()), unit};
    ProfileFile after = account;
    AppendAccountLine(after, line);
    TransactionRecord record;
    record.operation = "Prodej";
    record.account = RelativeToDataDir(dataDir_, accountPath());
    record.moment = clock_.localNow();
    AddWrite(dataDir_, card.path(), card.serialize(), record);
    AddWrite(dataDir_, after.path(), after.serialize(), record);
    try {
        // A write that fails puts both files back as they were (see TransactionScope).
        const TransactionScope transaction(dataDir_, record, true, {&card, &account});
        card.save();
        after.save();
    } catch (const WriteError& e) {
        card = cardBefore;
        folderOp().error(WriteFailureText(e, "Prodej"));
        return false;
    }
    lastItem_ = LastItemMarkup(kusu, jmeno);
    showAccount(after, true);
    return true;
}

void SalesSession::sellGoodsButton(int k) {
    if (k < 1 || k > kGoodsButtons) {
        return;
    }
    const GoodsButton& button = goodsPage_.buttons[static_cast<std::size_t>(k - 1)];
    if (button.visible) {
        sellGoods(button.hint);
    }
}

void SalesSession::sellGoods(const std::string& ean) {
    if (!writable()) {
        return;
    }
    const FieldQuantity typed = typedQuantity();
    if (typed.refused) {
        return;
    }
    auto read = readableCardOf(ean);
    if (!read) {
        loadCategory();
        return;
    }
    ProfileFile& card = *read;
    const SaleCard c = ReadCardForSale(card);
    Money quantity = typed.value.value_or(c.DefaultKusu);
    bool asked = false;
    if (c.PozadovatMnozstvi && !typed.value) {
        const auto answer = askQuantity(c.DefaultKusu);
        if (!answer) {
            return;
        }
        quantity = *answer;
        asked = true;
    }
    if (!stockAllows(card, quantity)) {
        return;
    }
    if (asked) {
        card = ProfileFile::ReadKeepingBytes(card.path());  // the level is read anew after the question
    }
    ProfileFile account = ProfileFile::ReadKeepingBytes(accountPath());
    if (!CheckReadable(card, folderOp()) || !CheckReadable(account, folderOp())) {
        loadCategory();
        return;
    }
    if (!amountFits(account, quantity, c.Cena)) {
        return;
    }
    // The typed quantity served its goods.
    if (commitSale(card, account, ean, c.Jmeno, c.Cena, quantity, c.SazbaDPH) && typed.value &&
        settings_.PoProdejiVracetMnozstvi) {
        quantityField_ = "1,00";
    }
    loadCategory();
}

CodeSale SalesSession::sellCode(const std::string& code, const std::string& quantityText) {
    const CodeFieldOperator::Selling selling(codeField_);
    if (auto scale = sellScaleCode(code, quantityText)) {
        return *scale;
    }
    CodeSale out{false, code, quantityText};
    if (!writable()) {
        return out;
    }
    auto read = readableCardOf(code);
    if (!read) {
        return out;
    }
    ProfileFile& card = *read;
    const SaleCard c = ReadCardForSale(card);
    bool asked = false;
    if (c.PozadovatMnozstvi) {
        const auto answer = askQuantity(c.DefaultKusu);
        if (!answer) {
            return out;
        }
        out.quantity = MoneyText(*answer);
        asked = true;
    }
    const auto quantity = readQuantity(out.quantity);
    if (!quantity || !stockAllows(card, *quantity)) {
        return out;
    }
    // Without a question the card read above is the one sold from; after one it is read anew
    // (its level may have changed while the question was up).
    const CardSale sale = asked ? sellByCode(code, *quantity) : sellFromCard(code, card, *quantity);
    if (sale == CardSale::AmountRefused) {
        return out;
    }
    out.sold = sale == CardSale::Sold;
    out.code.clear();
    if (settings_.PoProdejiVracetMnozstvi) {
        out.quantity = "1,00";
    }
    return out;
}

CodeSale SalesSession::addCode(const std::string& code, const std::string& quantityText) {
    CodeSale out{false, code, quantityText};
    if (!writable()) {
        return out;
    }
    const auto quantity = readQuantity(quantityText);
    if (!quantity) {
        return out;
    }
    const CardSale sale = sellByCode(code, *quantity);
    if (sale == CardSale::AmountRefused) {
        return out;
    }
    out.sold = sale == CardSale::Sold;
    if (settings_.PoProdejiVracetMnozstvi) {
        out.quantity = "1,00";
    }
    return out;
}

SalesSession::CardSale SalesSession::sellByCode(const std::string& ean, Money kusu) {
    auto card = cardOf(ean);
    if (!card) {
        return CardSale::NotSold;
    }
    return sellFromCard(ean, *card, kusu);
}

bool SalesSession::restock(const std::string& ean, Money kusu) {
    // A code that cannot name a file has no card, like a direct sale line.
    const auto path = IsPortableFileName(ean) ? StockCardPath(dataDir_, ean) : std::filesystem::path();
    if (path.empty() || !FileExists(path)) {
        notFound(ean);
        return false;
    }
    ProfileFile card(path);
    if (!CheckReadable(card, folderOp())) {
        return false;
    }
    MoveStock(card, kusu, op_);
    card.save();
    return true;
}

void SalesSession::removeLine(int selectedIndex) {
    if (selectedIndex < 0) {
        op_.error(kNothingSelectedToRemove);
        return;
    }
    if (!writable()) {
        return;
    }
    ProfileFile account = ProfileFile::ReadKeepingBytes(accountPath());
    if (!CheckReadable(account, folderOp())) {
        return;
    }
    const auto removed = RemoveAccountLine(account, static_cast<std::int64_t>(selectedIndex) + 1);
    // The card's new level and the account without the line are recorded before either is
    // written: goods never go back twice nor stay out with their line gone.
    TransactionRecord record;
    record.operation = "Odebrání";
    record.account = RelativeToDataDir(dataDir_, accountPath());
    record.moment = clock_.localNow();
    if (removed) {
        AddRestockWrites(dataDir_, {*removed}, 1, record);
    }
    AddWrite(dataDir_, account.path(), account.serialize(), record);
    try {
        const TransactionScope transaction(dataDir_, record, record.writes.size() > 1, {&account});
        if (removed) {
            restock(removed->EAN, removed->Kusu);
        }
        account.save();
    } catch (const WriteError& e) {
        folderOp().error(WriteFailureText(e, "Odebrání položky"));
        showSelectedAccount();
        return;
    }
    showAccount(account, true);
    loadCategory();
}

bool SalesSession::addDirectSale(const DirectSaleFields& dialog) {
    if (!writable()) {
        return false;
    }
    // Without a name the receipt line would read only "1x (1x25Kč)".
    if (dialog.JmenoPolozky.find_first_not_of(" \t") == std::string::npos) {
        op_.error("Zadejte název položky.\rBez názvu by na účtence stálo jen množství a cena.");
        return false;
    }
    const auto price = ReadEntered(dialog.CenaPolozky, MoneyField::Price, op_);
    if (!price) {
        return false;
    }
    const auto quantity = readQuantity(dialog.ProdejKusu);
    if (!quantity) {
        return false;
    }
    const std::int64_t rate = dialog.DPHSazbaPolozky < 0 ? 0 : dialog.DPHSazbaPolozky + 1;
    ProfileFile account(accountPath());
    if (!CheckReadable(account, folderOp()) || !amountFits(account, *quantity, *price)) {
        return false;
    }
    return addLine(account, std::string(kDirectCode), dialog.JmenoPolozky, *price, *quantity, rate);
}

std::optional<bool> SalesSession::codeValidity(const std::string& code) const {
    if (!settings_.EANCheck) {
        return std::nullopt;
    }
    return ContainsOnly(code, kEanAllowedChars);
}

// ---- Goods and category pages ----

void SalesSession::rescanCategories() {
    kategorie_ = ListCategories(dataDir_);
    if (selectedKat_ != 0) {
        selectCategoryButton(selectedKat_);
    } else {
        categoryPage_ = BuildCategoryPage(kategorie_, categoryStart_, 0);
        loadCategory();
    }
}

void SalesSession::selectCategoryButton(int j) {
    const long long entry = static_cast<long long>(categoryStart_) + j - 1;
    if (j >= 1 && j <= kCategoryButtons && entry >= 0 && entry < static_cast<long long>(kategorie_.size())) {
        selectedCategory_ = kategorie_[static_cast<std::size_t>(entry)];
        selectedKat_ = j;
    } else {
        // No category at that position: nothing selected and an empty goods page.
        selectedCategory_.clear();
        selectedKat_ = 0;
    }
    loadCategory();
    categoryPage_ = BuildCategoryPage(kategorie_, categoryStart_, selectedKat_);
}

void SalesSession::loadCategory() {
    kategorieSoubory_.clear();
    // A category whose file has gone shows an empty page rather than the goods of another one.
    if (!selectedCategory_.empty() && IsPortableFileName(selectedCategory_)) {
        const auto file = CategoryPath(dataDir_, selectedCategory_);
        if (FileExists(file)) {
            kategorieSoubory_ = ReadCategory(file);
        }
    }
    goodsPage_ = BuildGoodsPage(dataDir_, kategorieSoubory_, goodsStart_, settings_);
}

void SalesSession::previousCategories() {
    if (categoryStart_ <= 0) {
        return;
    }
    categoryStart_ = categoryStart_ - kCategoryButtons <= 0 ? 0 : categoryStart_ - kCategoryButtons;
    rescanCategories();
}

void SalesSession::nextCategories() {
    if (!categoryPage_.KatRIGHT) {
        return;
    }
    categoryStart_ += kCategoryButtons;
    rescanCategories();
}

void SalesSession::previousGoods() {
    if (goodsStart_ <= 0) {
        return;
    }
    goodsStart_ = goodsStart_ - kGoodsButtons <= 0 ? 0 : goodsStart_ - kGoodsButtons;
    rescanCategories();
}

void SalesSession::nextGoods() {
    if (!goodsPage_.ZboziRIGHT) {
        return;
    }
    goodsStart_ += kGoodsButtons;
    rescanCategories();
}

}  // namespace vendaro::till
