#pragma once
// LastReceipt.txt: the text of the receipt issued last, kept in the data folder for
// "Tisk posl. účtenky" across restarts and for the receipt e-mail.
#include <filesystem>
#include <string>
#include <vector>

namespace vendaro {

inline constexpr const char* kLastReceiptFile = "LastReceipt.txt";

// The lines with CR LF, replaced whole. Throws WriteError.
void SaveLastReceipt(const std::filesystem::path& dataDir, const std::vector<std::string>& lines);
// No lines for a missing file.
std::vector<std::string> LoadLastReceipt(const std::filesystem::path& dataDir);

}  // namespace vendaro
