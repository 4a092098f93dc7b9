#pragma once
// The warehouse's save of a card. With the shop database in use the card is saved under the
// transaction record, so that the card and its outbox entry (its new keys, its level as counted)
// land together; without it this is SaveCard as it always was.
#include <filesystem>
#include <string_view>

#include "core/base/outcome.h"
#include "core/stock/card_csv.h"
#include "core/stock/stock_card.h"

namespace vendaro {

// SaveCard's refusals; a write that fails throws WriteError with nothing changed.
Outcome<> SaveCardFromWarehouse(const std::filesystem::path& dataDir, std::string_view code,
                                const CardEditorFields& fields);

// The warehouse's other changes of cards, which the shop database's other tills learn of too
// (core/ledger/shop_share.h); without it they are the stock functions as they always were.
Outcome<CardLoad> LoadCardInWarehouse(const std::filesystem::path& dataDir, std::string_view code,
                                      Operator& op);
Outcome<> CreateCardInWarehouse(const std::filesystem::path& dataDir, std::string_view code);
Outcome<bool> DeleteCardInWarehouse(const std::filesystem::path& dataDir, std::string_view code,
                                    Operator& op);
CardImportResult ApplyCardImportInWarehouse(const std::filesystem::path& dataDir, const CardImportPlan& plan,
                                            const CardImportProgress& progress = {});

}  // namespace vendaro
