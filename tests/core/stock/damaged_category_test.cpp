// Category files that are not files: whatever reads them sees an empty category, and nothing
// that writes a category replaces them (a regular file there could hold codes we failed to read).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "core/base/errors.h"
#include "core/stock/category_file.h"
#include "core/stock/file_names.h"
#include "core/stock/stock_test_files.h"
#include "support/test_support.h"

namespace vendaro {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

struct Blocker {
    const char* name;
    fs::file_type type;
};

class UnreadableCategory : public ::testing::TestWithParam<Blocker> {
  protected:
    TempDir dir;
    fs::path file() const { return CategoryPath(dir.path(), "Pečivo"); }
};

TEST_P(UnreadableCategory, ReadsEmptyAndIsNeverReplaced) {
    fs::create_directories(file().parent_path());
    if (GetParam().type == fs::file_type::fifo) {
        ASSERT_EQ(::mkfifo(file().c_str(), 0600), 0);
    } else {
        fs::create_directories(file() / "obsah");
    }

    EXPECT_TRUE(ReadCategory(file()).empty());
    EXPECT_TRUE(CategoryCodes(dir.path(), "Pečivo").empty());
    EXPECT_THROW(WriteCategory(file(), {"111"}), WriteError);
    EXPECT_THROW(FileCardInCategory(dir.path(), "Pečivo", "111"), WriteError);
    EXPECT_EQ(fs::symlink_status(file()).type(), GetParam().type);
}

INSTANTIATE_TEST_SUITE_P(Kinds, UnreadableCategory,
                         ::testing::Values(Blocker{"pipe", fs::file_type::fifo},
                                           Blocker{"folder", fs::file_type::directory}),
                         [](const ::testing::TestParamInfo<Blocker>& row) {
                             return std::string(row.param.name);
                         });

}  // namespace
}  // namespace vendaro
