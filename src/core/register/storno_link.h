#pragma once
// A storno that names the receipt it returns goods of, and what a refund of that receipt must
// know of the stornos of the open day: the goods a linked storno returned are never refunded
// again, and goods an unlinked storno returned are refunded only after a question.
//
// The link is two keys added to the storno's account, section [Data], archived with it:
// StornoKUctence (the receipt's number) and StornoZArchivu (its archive entry, relative to the
// data folder). An account without them is a storno as before.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/money.h"
#include "core/base/outcome.h"
#include "core/register/refund.h"

namespace vendaro::till {

inline constexpr const char* kStornoOfKey = "StornoKUctence";
inline constexpr const char* kStornoSourceKey = "StornoZArchivu";

// Names the paid receipt of the number typed in the account (saved): the storno of the account
// will return goods of it. Refused with the reason (FindIssuedReceipt's), nothing written. Returns
// the receipt's number.
Outcome<int> LinkStorno(const std::filesystem::path& dataDir, const std::filesystem::path& accountFile,
                        std::string_view typed);
// The receipt number the account's storno names; nothing when none.
std::optional<int> LinkedReceipt(const std::filesystem::path& accountFile);

// The goods (code -> quantity, positive) returned by the stornos journalled since the last
// closing that name the receipt archived under archiveName (without extension), or with nothing,
// by those that name no receipt.
std::map<std::string, Money> StornoReturns(const std::filesystem::path& dataDir,
                                           const std::optional<std::filesystem::path>& archiveName);

// The question to ask before a refund of goods that a storno naming no receipt returned since the
// last closing; empty when there are none.
std::string UnlinkedStornoQuestion(const std::filesystem::path& dataDir, const RefundPlan& plan);

}  // namespace vendaro::till
