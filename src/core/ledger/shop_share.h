#pragma once
// Warehouse changes that are no transaction of their own reach the shop outbox as one entry each: a
// card created empty or deleted, a CSV import, the category files. What the named cards and every
// category file hold is taken before the change and compared after it; the entry carries what
// changed (a card's new keys, a card deleted, a level set as a count, a category written or
// deleted). It is written after the change: a kill in between leaves the change in this folder
// alone, and the next save of that card or category takes it to the shop.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vendaro {

class ShopShare {
  public:
    // Takes nothing while the folder's outbox is off (a till without a shop database).
    ShopShare(std::filesystem::path dataDir, std::string operation,
              const std::vector<std::string>& codes = {});
    // The entry of what changed since construction; nothing when nothing did. An entry that cannot
    // be written is traced: the change stands in this folder.
    void send();

  private:
    std::filesystem::path dataDir_;
    std::string operation_;
    bool on_ = false;
    std::map<std::string, std::optional<std::string>> cards_;  // code -> bytes (nothing: no card)
    std::map<std::string, std::string> categories_;            // name -> bytes
};

}  // namespace vendaro
