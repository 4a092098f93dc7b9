/*
 * Wraps the stock functions that change cards so that a shop database hears of them. A ShopShare
 * is built before the change and sent only once the change has succeeded. A card save with the
 * outbox enabled goes through a transaction record instead of the plain SaveCard.
 */
#include "core/ledger/card_save.h"

#include "core/ledger/shop_outbox.h"
#include "core/ledger/shop_share.h"
#include "core/ledger/transaction.h"
#include "core/stock/category_file.h"

namespace vendaro {

Outcome<> SaveCardFromWarehouse(const std::filesystem::path& dataDir, std::string_view code,
                                const CardEditorFields& fields) {
    // Without the shop outbox, the plain save runs with its own refusals and writes.
    if (!ShopOutboxEnabled(dataDir)) {
        return SaveCard(dataDir, code, fields);
    }
    Outcome<ProfileFile> card = ComposeCard(dataDir, code, fields);
    if (!card) {
        return card.refusal();
    }
    TransactionRecord record;
    record.operation = "Karta";
    // The card's serialized bytes are entered in the record first. The save then runs inside the
    // TransactionScope, which ends with the block.
    AddWrite(dataDir, card->path(), card->serialize(), record);
    {
        const TransactionScope transaction(dataDir, record);
        std::error_code ec;
        // A missing card folder is created here. Its error is ignored, so a folder that really
        // cannot be used surfaces when save() fails to write.
        std::filesystem::create_directories(card->path().parent_path(), ec);
        card->save();
    }
    // Filing the card into a category happens after the card's transaction and is shared
    // separately, under Kategorie.
    if (fields.KategorieVyber != kNoCategory) {
        ShopShare share(dataDir, "Kategorie");
        FileCardInCategory(dataDir, fields.KategorieVyber, code);
        share.send();
    }
    return {};
}

Outcome<CardLoad> LoadCardInWarehouse(const std::filesystem::path& dataDir, std::string_view code,
                                      Operator& op) {
    ShopShare share(dataDir, "Karta", {std::string(code)});
    Outcome<CardLoad> loaded = LoadCard(dataDir, code, op);
    // Only a card that loading created is shared; a card that was merely read changed nothing.
    if (loaded && loaded->kind == CardLoad::Kind::Created) {
        share.send();
    }
    return loaded;
}

Outcome<> CreateCardInWarehouse(const std::filesystem::path& dataDir, std::string_view code) {
    ShopShare share(dataDir, "Karta", {std::string(code)});
    Outcome<> created = CreateCard(dataDir, code);
    if (created) {
        share.send();
    }
    return created;
}

Outcome<bool> DeleteCardInWarehouse(const std::filesystem::path& dataDir, std::string_view code,
                                    Operator& op) {
    ShopShare share(dataDir, "Karta", {std::string(code)});
    Outcome<bool> deleted = DeleteCard(dataDir, code, op);
    if (deleted && *deleted) {
        share.send();
    }
    return deleted;
}

CardImportResult ApplyCardImportInWarehouse(const std::filesystem::path& dataDir, const CardImportPlan& plan,
                                            const CardImportProgress& progress) {
    std::vector<std::string> codes;
    for (const CardImportLine& line : plan.lines) codes.push_back(line.code);
    ShopShare share(dataDir, "Import karet", codes);
    CardImportResult result = ApplyCardImport(dataDir, plan, progress);
    // Whatever was written, cancelled or failing half-way, is the shop's too.
    share.send();
    return result;
}

}  // namespace vendaro
