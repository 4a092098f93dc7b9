// The stock card import (CSV) as a shop's other programs feed it. Input: the bytes of a CSV file.
//
// Properties: checking writes nothing; every line it accepts has a code that can name a card file
// (no hidden name among them); the refusal report is one readable text (no control byte but its
// line ends); writing an accepted plan touches only the cards and categories it names, keeps the
// stock levels of existing cards, and the same file checked again has nothing left to write.
#include <unistd.h>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "core/base/atomic_file.h"
#include "core/base/profile_file.h"
#include "core/stock/card_csv.h"
#include "core/stock/file_names.h"
#include "core/stock/stock_card.h"
#include "fuzz_check.h"

using namespace vendaro;
namespace fs = std::filesystem;

namespace {

const fs::path& DataDir() {
    static const fs::path dir = [] {
        std::string folder = (fs::temp_directory_path() / "vendaro-fuzz-csv-XXXXXX").string();
        FUZZ_CHECK(::mkdtemp(folder.data()) != nullptr);
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(DataDir(), ec);
        });
        return fs::path(folder);
    }();
    return dir;
}

// Two cards a shop already has, one in a category.
void FreshShop(const fs::path& dir) {
    std::error_code ec;
    fs::remove_all(dir / kStockCardFolder, ec);
    fs::remove_all(dir / kCategoryFolder, ec);
    fs::create_directories(dir / kStockCardFolder);
    fs::create_directories(dir / kCategoryFolder);
    WriteFileAtomic(StockCardPath(dir, "8594001"),
                    "[Global]\r\nJmeno=Rohlík\r\nCena=3,5\r\nSkladem=40\r\nKategorieVyber=Pečivo\r\n");
    WriteFileAtomic(StockCardPath(dir, "1111"), "[Global]\r\nJmeno=Mléko\r\nCena=24,9\r\nSkladem=12\r\n");
    WriteFileAtomic(CategoryPath(dir, "Pečivo"), "8594001\r\n");
}

std::map<std::string, std::string> Snapshot(const fs::path& dir) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        std::string bytes;
        if (e.is_regular_file() && ReadFileBytes(e.path(), bytes)) {
            files[e.path().lexically_relative(dir).string()] = bytes;
        }
    }
    return files;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const fs::path& dir = DataDir();
    FreshShop(dir);
    const auto before = Snapshot(dir);

    const CardImportPlan plan = CheckCardImport(dir, bytes);
    FUZZ_CHECK(Snapshot(dir) == before);
    for (const CardImportLine& line : plan.lines) {
        FUZZ_CHECK(CheckGoodsCode(line.code).ok());
        FUZZ_CHECK(line.kind != CardImportLine::Kind::Change || !line.changes.empty());
    }
    const std::string report = plan.refusalReport();
    FUZZ_CHECK(std::none_of(report.begin(), report.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return (u < 0x20 && c != '\n' && c != '\r') || u == 0x7F;
    }));
    FUZZ_CHECK(plan.refused.empty() || !plan.canApply());
    if (!plan.canApply()) {
        return 0;
    }

    const CardImportResult result = ApplyCardImport(dir, plan);
    FUZZ_CHECK(result.error.empty());
    for (const auto& [file, content] : Snapshot(dir)) {
        const fs::path p(file);
        const std::string folder = p.parent_path().string();
        FUZZ_CHECK(folder == kStockCardFolder || folder == kCategoryFolder);
        FUZZ_CHECK(p.filename().string().front() != '.');
    }
    // The cards the shop had keep their stock levels.
    FUZZ_CHECK(ProfileFile(StockCardPath(dir, "8594001")).readString(kCardSection, "Skladem", "") == "40");
    FUZZ_CHECK(ProfileFile(StockCardPath(dir, "1111")).readString(kCardSection, "Skladem", "") == "12");
    const CardImportPlan again = CheckCardImport(dir, bytes);
    FUZZ_CHECK(again.count(CardImportLine::Kind::Create) == 0);
    FUZZ_CHECK(again.count(CardImportLine::Kind::Change) == 0);
    return 0;
}
