/*
 * Saves and loads the text of the last issued receipt as one file in the data folder, writing it
 * with CR LF line ends.
 */
#include "core/ledger/last_receipt.h"

#include "core/base/text_file.h"

namespace vendaro {

void SaveLastReceipt(const std::filesystem::path& dataDir, const std::vector<std::string>& lines) {
    WriteTextLines(dataDir / kLastReceiptFile, lines, LineEnd::CrLf);
}

std::vector<std::string> LoadLastReceipt(const std::filesystem::path& dataDir) {
    return ReadTextLines(dataDir / kLastReceiptFile);
}

}  // namespace vendaro
