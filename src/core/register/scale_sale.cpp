// The sale of a code printed by a shop scale: one step in front of the sale by code, which turns
// the scanned code into the PLU's card and the quantity the code carries.
#include "core/base/operator_seam.h"
#include "core/base/profile_file.h"
#include "core/config/settings.h"
#include "core/register/sales_session.h"
#include "core/register/scale_code.h"
#include "core/stock/file_names.h"
#include "core/stock/stock_card.h"

namespace vendaro::till {

std::optional<CodeSale> SalesSession::sellScaleCode(const std::string& code,
                                                    const std::string& quantityText) {
    const auto layout = ScaleLayoutOf(settings_);
    if (!layout) {
        return std::nullopt;
    }
    // A card of the whole code wins: goods a shop filed under such an EAN sell as before.
    if (IsPortableFileName(code) && FileExists(StockCardPath(dataDir_, code))) {
        return std::nullopt;
    }
    const ScaleRead read = ReadScaleCode(code, *layout);
    if (read.outcome == ScaleRead::Outcome::NotScale) {
        return std::nullopt;
    }
    CodeSale out{false, code, quantityText};
    if (read.outcome == ScaleRead::Outcome::BadCheckDigit) {
        op_.error(BadCheckDigitMessage(code));
        return out;
    }
    if (!writable()) {
        return out;
    }
    const std::string& plu = read.code.plu;
    auto opened = readableCardOf(plu);
    if (!opened) {
        return out;
    }
    ProfileFile& card = *opened;
    const SaleCard c = ReadCardForSale(card);
    // A weight code sells its weight at the card's unit price; a price code sells the weight the
    // label's price stands for at the same unit price, so that the stock goes down by what left
    // the shop.
    const bool weight = read.code.kind == ScaleKind::Weight;
    Money quantity = Money::fromRaw(read.code.value * (Money::kScale / 1000));
    const Money price = c.Cena;
    if (!weight) {
        const std::optional<Money> worked =
            QuantityForAmount(Money::fromRaw(read.code.value * Money::kHeller), price);
        if (!worked) {
            op_.error("Váhový kód " + code + " nese cenu, ale karta " + plu +
                      " nemá jednotkovou cenu, ze které by šlo určit množství. Nic nebylo prodáno.");
            return out;
        }
        quantity = *worked;
    }
    if (read.code.value == 0) {
        op_.error("Váhový kód " + code + " nenese žádnou " + (weight ? "hmotnost" : "cenu") +
                  ". Nic nebylo prodáno.");
        return out;
    }
    if (!stockAllows(card, quantity)) {
        return out;
    }
    ProfileFile account = ProfileFile::ReadKeepingBytes(accountPath());
    if (!CheckReadable(account, folderOp()) || !amountFits(account, quantity, price)) {
        return out;
    }
    out.sold = commitSale(card, account, plu, c.Jmeno, price, quantity, c.SazbaDPH);
    out.code.clear();
    return out;
}

}  // namespace vendaro::till
