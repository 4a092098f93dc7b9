#pragma once
// Restocking as a step of the transaction record: the stock cards as they will be once the lines
// of an account have gone back.
#include <filesystem>
#include <vector>

#include "core/account/account_file.h"
#include "core/ledger/transaction.h"

namespace vendaro::till {

// Adds to the record the card files as restocking these lines `times` over leaves them (lines
// without a readable card change nothing, as restocking tells and skips them).
void AddRestockWrites(const std::filesystem::path& dataDir, const std::vector<RestockLine>& lines, int times,
                      TransactionRecord& record);

}  // namespace vendaro::till
