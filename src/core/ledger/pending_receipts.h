#pragma once
// Archiving the receipts that wait in Nearchivovano (pending_archive.h), each under the transaction
// record, so that an interruption anywhere finishes it under the same name.
#include <filesystem>
#include <string>

namespace vendaro {

struct PendingRun {
    int archived = 0;     // entries archived and removed by this run
    int left = 0;         // entries still waiting
    std::string problem;  // why the first of them could not be archived
};
// Archives the whole entries oldest first and removes each after its journal line is written;
// stops at the first that fails. Halves of an interrupted keep (a .txt without its .dat) are
// removed. Never talks to the operator.
PendingRun ArchivePendingReceipts(const std::filesystem::path& dataDir);

}  // namespace vendaro
