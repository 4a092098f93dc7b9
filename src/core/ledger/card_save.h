#pragma once
// The warehouse's save of a card. With the shop database in use the card is saved under the
// transaction record, so that the card and its outbox entry (its new keys, its level as counted)
// land together; without it this is SaveCard as it always was.
#include <filesystem>
#include <string_view>

#include "core/base/outcome.h"
#include "core/stock/stock_card.h"

namespace vendaro {

// SaveCard's refusals; a write that fails throws WriteError with nothing changed.
Outcome<> SaveCardFromWarehouse(const std::filesystem::path& dataDir, std::string_view code,
                                const CardEditorFields& fields);

}  // namespace vendaro
