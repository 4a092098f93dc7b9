#pragma once
// Text files of the data folder. Reading accepts a UTF-8 or UTF-16 (LE/BE) byte-order mark and
// plain UTF-8, and falls back to Windows-1250 for bytes that are not valid UTF-8, so a folder from
// a Czech Windows register opens correctly. In memory all text is UTF-8. Writing is UTF-8 without
// a byte-order mark, atomic and durable.
#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vendaro {

// Decodes file bytes to UTF-8 by the rules above; every leading byte-order mark is dropped.
std::string DecodeText(std::string_view bytes);
// Converts Windows-1250 bytes to UTF-8.
std::string Cp1250ToUtf8(std::string_view bytes);
// Windows-1250 bytes 0x80..0xFF as UTF-16; the five unassigned bytes are the C1 controls of the
// same value, as Windows converts them.
const std::array<char16_t, 128>& Cp1250UpperHalf();

// Whole file as UTF-8; a missing or unreadable file gives an empty text.
std::string ReadTextFile(const std::filesystem::path& file);
// Lines split at CR LF, LF or CR; a final line break does not make an empty last line.
std::vector<std::string> ReadTextLines(const std::filesystem::path& file);
std::vector<std::string> SplitLines(std::string_view text);

enum class LineEnd { CrLf, Lf };
// Each line followed by the line end. Atomic and durable; WriteError on failure.
void WriteTextLines(const std::filesystem::path& file, const std::vector<std::string>& lines,
                    LineEnd lineEnd = LineEnd::CrLf);

}  // namespace vendaro
