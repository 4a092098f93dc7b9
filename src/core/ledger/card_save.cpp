#include "core/ledger/card_save.h"

#include "core/ledger/shop_outbox.h"
#include "core/ledger/transaction.h"
#include "core/stock/category_file.h"

namespace vendaro {

Outcome<> SaveCardFromWarehouse(const std::filesystem::path& dataDir, std::string_view code,
                                const CardEditorFields& fields) {
    if (!ShopOutboxEnabled(dataDir)) {
        return SaveCard(dataDir, code, fields);
    }
    Outcome<ProfileFile> card = ComposeCard(dataDir, code, fields);
    if (!card) {
        return card.refusal();
    }
    TransactionRecord record;
    record.operation = "Karta";
    AddWrite(dataDir, card->path(), card->serialize(), record);
    {
        const TransactionScope transaction(dataDir, record);
        std::error_code ec;
        std::filesystem::create_directories(card->path().parent_path(), ec);
        card->save();
    }
    if (fields.KategorieVyber != kNoCategory) {
        FileCardInCategory(dataDir, fields.KategorieVyber, code);
    }
    return {};
}

}  // namespace vendaro
