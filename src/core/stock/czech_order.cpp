/*
 * Orders names by Czech collation through ICU, comparing the UTF-8 bytes directly. It falls back
 * to byte order when no collator is available, when comparison fails, or when collation finds two
 * names equal. SortCzech and the choice list are built on CzechLess.
 */
#include "core/stock/czech_order.h"

#include <unicode/coll.h>
#include <unicode/locid.h>

#include <algorithm>
#include <memory>

#include "core/stock/category_file.h"
#include "core/stock/stock_card.h"

namespace vendaro {

namespace {

// A collator per thread: ICU collators may not be shared between threads for comparing.
const icu::Collator* CzechCollator() {
    // The collator is built once per thread on first use. If creation fails, a null pointer is
    // stored, which CzechLess treats as having no collator.
    thread_local const std::unique_ptr<icu::Collator> collator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Collator> c(icu::Collator::createInstance(icu::Locale("cs", "CZ"), status));
        if (U_FAILURE(status)) {
            return std::unique_ptr<icu::Collator>();
        }
        // Secondary: accents count, letter case does not.
        c->setStrength(icu::Collator::SECONDARY);
        return c;
    }();
    return collator.get();
}

}  // namespace

bool CzechLess(std::string_view a, std::string_view b) {
    if (const icu::Collator* c = CzechCollator()) {
        UErrorCode status = U_ZERO_ERROR;
        const UCollationResult r =
            c->compareUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
                           icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
        // Names tied at secondary strength, such as "abc" and "ABC", and failed comparisons fall
        // through to byte order, so no two distinct names compare equal.
        if (U_SUCCESS(status) && r != UCOL_EQUAL) {
            return r == UCOL_LESS;
        }
    }
    return a < b;
}

void SortCzech(std::vector<std::string>& names) {
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return CzechLess(a, b); });
}

std::vector<std::string> CzechCategoryChoiceList(const std::filesystem::path& dataDir) {
    return CategoryChoiceList(dataDir);
}

}  // namespace vendaro
