#pragma once
// The sales screen without its widgets: what the screen shows (the selected account and category,
// where the category and goods pages start, the customer display's last item, the text printed
// last) and the operations of the touch menu, the accounts and the adding and removing of items.
//
// The screen hands the texts of its code and quantity fields to an operation (sellCode, addCode)
// and takes back what the fields show afterwards, then redraws from account(), accountButtons(),
// categoryPage() and goodsPage(). Every message goes through the Operator; every time stamp comes
// from the Clock.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/account/account_file.h"
#include "core/account/discount.h"
#include "core/base/money.h"
#include "core/base/outcome.h"
#include "core/receipt/receipt_sums.h"
#include "core/register/code_field_operator.h"
#include "core/register/goods_pages.h"

namespace vendaro {
class Operator;
class Clock;
class ProfileFile;
struct Settings;
}  // namespace vendaro

namespace vendaro::till {

// The fields of the direct sale dialog (DirectSaleDialog); they keep their texts between sales.
struct DirectSaleFields {
    std::string JmenoPolozky;
    std::string CenaPolozky = "0,00";
    std::string ProdejKusu = "1,00";
    int DPHSazbaPolozky = 0;  // index of the rate list; -1 when nothing is selected
};

// The operator's messages of a sale and a removal.
inline constexpr const char* kNotEnoughStock =
    "Nedostatek zboží na skladě. Není povolen prodej do mínusu v Nastavení.";
inline constexpr const char* kNothingSelectedToRemove = "Není vybráno žádné zboží ke zrušení.";
inline constexpr const char* kAccountLockedForSale =
    "Účtenka tohoto účtu už byla vydána, ale zatím se ji nepodařilo zaznamenat.\r"
    "Do účtu nelze přidávat ani z něj odebírat zboží, dokud se to nepodaří. Opravte zápis do složky dat "
    "(uvolněte místo na disku) a zkuste to znovu, nebo prodávejte na jiný účet.";
std::string GoodsNotFoundMessage(const std::string& ean);
// A quantity above the setting NejvyssiMnozstvi (often a code that landed in the quantity field).
std::string QuantityAboveLimitMessage(std::string_view typed, int limit);
// With selling into minus off: the quantity is more than the card holds.
std::string StockBelowQuantityMessage(const std::string& jmeno, Money skladem, const std::string& unit,
                                      Money kusu);

// What a sale by the code field leaves: whether a line was added, and the texts the code and
// quantity fields show afterwards.
struct CodeSale {
    bool sold = false;
    std::string code;
    std::string quantity;
};

class SalesSession {
  public:
    // settings: the live settings, read at each operation. All references must outlive the session.
    SalesSession(std::filesystem::path dataDir, const Settings& settings, Operator& op, const Clock& clock);

    const std::filesystem::path& dataDir() const { return dataDir_; }

    // ---- What the screen draws ----
    // "1".."3"; empty until an account is selected (selectAccount).
    const std::string& selectedAccount() const { return selectedAccount_; }
    // The selected category; empty when none (selectCategoryButton).
    const std::string& selectedCategory() const { return selectedCategory_; }
    // Index of the category on the first category button, a multiple of 10 (the category paging).
    int categoryPageStart() const { return categoryStart_; }
    // Index of the goods on the first goods button, a multiple of 50 (the goods paging).
    int goodsPageStart() const { return goodsStart_; }
    // Both pages start at their first entries again; the pages are built at the next showing.
    void rewindPages() {
        categoryStart_ = 0;
        goodsStart_ = 0;
    }
    // The customer display's last-item text: the line added last in this run, empty before any.
    const std::string& lastItemText() const { return lastItem_; }
    const AccountView& account() const { return account_; }
    std::array<ButtonColours, 3> accountButtons() const { return AccountButtonColours(selectedAccount_); }
    // For accounts 1..3: the account file holds at least one line.
    std::array<bool, 3> accountsHoldingGoods() const;
    const CategoryPage& categoryPage() const { return categoryPage_; }
    const GoodsPage& goodsPage() const { return goodsPage_; }
    // The hidden lists: all category names, and the codes of the selected category.
    const std::vector<std::string>& categories() const { return kategorie_; }
    const std::vector<std::string>& categoryFiles() const { return kategorieSoubory_; }
    // The category button shown yellow (1..10), 0 when none.
    int selectedCategoryButton() const { return selectedKat_; }
    std::filesystem::path accountPath() const;

    // The text printed last (a receipt, or the printer's test page), for "Tisk posl. účtenky";
    // LastReceipt.txt fills it at start.
    std::vector<std::string> lastReceiptLines() const;
    void setLastReceiptLines(const std::vector<std::string>& lines);

    // Called at the end of every showing of an account (the customer display mirrors the list
    // and the total, and refreshes its QR picture when that is on).
    std::function<void(const AccountView&)> accountShown;

    // ---- Accounts ----
    // An account whose receipt is issued but not yet recorded (the finishing keeps it until it
    // is): nothing is sold into it or removed from it. Before such a write is refused,
    // settleLocked (when set) is asked to record what it can; an account it closes takes goods
    // again.
    void lockAccount(const std::filesystem::path& account);
    void unlockAccount(const std::filesystem::path& account);
    bool accountLocked(const std::filesystem::path& account) const;
    std::function<void()> settleLocked;

    // Account n (1..3) is selected and shown.
    void selectAccount(int n);
    // Shows the selected account.
    void showSelectedAccount();
    // Fills the receipt list and the total from a file; Celk_trzba follows the total.
    void showAccountFile(const std::filesystem::path& soubor);
    // Appends a line to the selected account, sets the last-item text and shows the account. A line
    // whose amount the account cannot hold is refused with a message.
    void addGoods(const std::string& ean, const std::string& jmeno, Money cena, Money kusu,
                  std::int64_t sazbaDPH);

    // ---- Adding and removing items ----
    // The text of the quantity field ("Množství:"), which the screen keeps here as the cashier
    // types, so that every road to the goods (a goods button, the search) reads it.
    const std::string& quantityField() const { return quantityField_; }
    void setQuantityField(std::string text) { quantityField_ = std::move(text); }
    // Goods button k (1..50) of the page sells its goods.
    void sellGoodsButton(int k);
    // Sale from a goods button or the search: a quantity other than 1 typed into the quantity
    // field is sold (without the quantity question), which then returns to "1,00" when
    // PoProdejiVracetMnozstvi is on; otherwise the card's quantity (or the answer to the quantity
    // question). The stock check, and the goods page rebuilt afterwards.
    void sellGoods(const std::string& ean);
    // Sale of code by the quantity text, with the quantity question and the stock check (Enter in
    // the code field). A sale empties the code field. A refusal of the code or its quantity (no
    // card, no stock, a code or quantity that cannot be used) is a notice (Operator::notice): it
    // never takes the keyboard from the field a scanner types into, so the next scan is sold.
    CodeSale sellCode(const std::string& code, const std::string& quantity);
    // Sale of code by the quantity text without question or stock check ("Přidat do účtu").
    CodeSale addCode(const std::string& code, const std::string& quantity);
    // Raises the stock of the card. True when the card was found.
    bool restock(const std::string& ean, Money kusu);
    // Removes the line at index of the receipt list (-1: none selected) and restocks its goods.
    void removeLine(int selectedIndex);
    // The direct sale dialog's line. True when the line was added (the dialog then closes); a
    // price or quantity that cannot be converted is refused with a message.
    bool addDirectSale(const DirectSaleFields& dialog);
    // ---- Discounts ----
    // Gives (or, with no discount, takes back) the discount of line index of the receipt list
    // (from 0), or of the whole receipt when no line is named, and shows the account. Refused, with
    // the Czech reason and nothing written: no such line, an empty account, an amount larger than
    // the line or the receipt, an account that cannot be written (an empty refusal: the folder's
    // own message was shown already). Every discount passes here.
    struct DiscountRequest {
        std::optional<int> line;  // nothing: the receipt
        std::optional<Discount> discount;
    };
    // What the discount would take off and off what amount, with giveDiscount's refusals: the
    // screen asks for an approval above the cashier's limit before it is given.
    struct DiscountPlan {
        Money amount;  // the line's amount, or the account's total before the receipt's discount
        Money off;     // nothing for a discount taken away
    };
    Outcome<DiscountPlan> planDiscount(const DiscountRequest& request) const;
    Outcome<> giveDiscount(const DiscountRequest& request);
    // The discount stored for line index (from 0), or the receipt's with no line; nothing when none.
    std::optional<Discount> discountOf(std::optional<int> line) const;

    // The validity colour of a code field holding code: true white, false red, nothing when
    // EANCheck is off.
    std::optional<bool> codeValidity(const std::string& code) const;

    // ---- Goods and category pages ----
    // The category part of the sales screen's showing: scans the categories, builds the category
    // page and selects again the category at the yellow position (none when that position is empty).
    void rescanCategories();
    // Category button j (1..10) of the page is selected.
    void selectCategoryButton(int j);
    // Builds the goods page of the selected category from its page start.
    void loadCategory();
    // Paging; each rescans the categories afterwards. A step that its button's state would not
    // allow does nothing.
    void previousCategories();
    void nextCategories();
    void previousGoods();
    void nextGoods();

  private:
    // A code of a shop scale sold by its PLU's card and the quantity it carries (scale_sale.cpp);
    // nothing when the code is not one, and then the ordinary sale by code goes on.
    std::optional<CodeSale> sellScaleCode(const std::string& code, const std::string& quantityText);
    enum class CardSale { Sold, AmountRefused, NotSold };
    // Lowers the stock of the card just read and adds the line; the account is read once.
    // AmountRefused: the line would not fit the account (told; the fields keep their texts).
    CardSale sellFromCard(const std::string& ean, ProfileFile& card, Money kusu);
    // The same for the card of ean, read here (a code without a card is told).
    CardSale sellByCode(const std::string& ean, Money kusu);
    // addGoods on an account already read and found readable; false, after a message, when it
    // cannot be written.
    bool addLine(ProfileFile& account, const std::string& ean, const std::string& jmeno, Money cena,
                 Money kusu, std::int64_t sazbaDPH);
    // Lowers the card's stock and appends the line, both recorded first; then shows the account.
    // False, after a message, when a write failed: neither file changed.
    bool commitSale(ProfileFile& card, ProfileFile& account, const std::string& ean, const std::string& jmeno,
                    Money cena, Money kusu, std::int64_t sazbaDPH);
    // An operation left unfinished in the data folder is finished before an operation that writes
    // reads anything; false, after telling why, while it cannot be, or while the selected account
    // is locked.
    bool writable();
    // Saves one file of an operation (`what`, for the message); false after a message when it
    // cannot be written.
    bool saveOrTell(ProfileFile& file, std::string_view what);
    // The stock check: with selling into minus off, a level at or below zero refuses every
    // sale, and a level below the quantity refuses it too (a return, below zero, passes).
    bool stockAllows(const ProfileFile& card, Money kusu);
    // A typed quantity, converted and held to the setting NejvyssiMnozstvi; nothing after a
    // message.
    std::optional<Money> readQuantity(std::string_view text);
    // The quantity field's quantity for the next goods: nothing when it holds 1 or no number.
    // refused: it is above the limit (told).
    struct FieldQuantity {
        std::optional<Money> value;
        bool refused = false;
    };
    FieldQuantity typedQuantity();
    // The line amount check (LineAmountFits) with its message.
    bool amountFits(const ProfileFile& account, Money kusu, Money cena);
    void showAccount(const ProfileFile& account, bool exists);
    std::optional<Money> askQuantity(Money proposal);
    void notFound(const std::string& ean);
    std::optional<ProfileFile> cardOf(const std::string& ean);
    std::optional<ProfileFile> readableCardOf(const std::string& ean);

    std::filesystem::path dataDir_;
    std::string quantityField_ = "1,00";
    std::string lastReceipt_;  // the text printed last, lines ending with CR LF
    const Settings& settings_;
    CodeFieldOperator codeField_;  // every message of the session goes through it
    Operator& op_;
    // For what the data folder refuses (a file that cannot be read or written, an unfinished
    // operation, a locked account): a message box even at the code field, since the next scan
    // would be refused the same way.
    Operator& folderOp() { return codeField_.direct(); }
    const Clock& clock_;

    std::string selectedAccount_;
    std::string selectedCategory_;
    int categoryStart_ = 0;
    int goodsStart_ = 0;
    std::string lastItem_;
    std::vector<std::filesystem::path> locked_;
    AccountView account_;
    std::vector<std::string> kategorie_;
    std::vector<std::string> kategorieSoubory_;
    int selectedKat_ = 0;
    CategoryPage categoryPage_;
    GoodsPage goodsPage_;
};

}  // namespace vendaro::till
