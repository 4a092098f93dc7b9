// The repair of an operation a kill interrupted (the transaction record, Transakce.dat), on a disk
// that fills up at a chosen write. Input: one byte, the write from which on every write fails (0:
// none), then the bytes of the record.
//
// Properties: the repair never throws or crashes, whatever the record holds; nothing outside the
// data folder changes; when it cannot finish, the record stays as it was and every other write into
// the folder is refused; when it finishes (or sets a damaged record aside) no record is left.
#include <unistd.h>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/base/atomic_file.h"
#include "core/base/errors.h"
#include "core/ledger/transaction.h"
#include "fuzz_check.h"

using namespace vendaro;
namespace fs = std::filesystem;

namespace {

int gWrites = 0;
int gFailFrom = 0;

bool DiskFull(const fs::path&) {
    return gFailFrom > 0 && ++gWrites >= gFailFrom;
}

const fs::path& Root() {
    static const fs::path dir = [] {
        std::string folder = (fs::temp_directory_path() / "vendaro-fuzz-repair-XXXXXX").string();
        FUZZ_CHECK(::mkdtemp(folder.data()) != nullptr);
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(Root(), ec);
        });
        return fs::path(folder);
    }();
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const fs::path dir = Root() / "data";
    const fs::path outside = Root() / "outside.dat";
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directories(dir / "SkladoveKarty");
    WriteFileAtomic(dir / "SkladoveKarty/111.dat", "[Global]\r\nSkladem=10\r\n");
    WriteFileAtomic(dir / "Ucet1.dat", "[Data]\r\nPolozek=0\r\n");
    WriteFileAtomic(outside, "keep");
    const std::string record(reinterpret_cast<const char*>(data) + 1, size - 1);
    WriteFileAtomic(TransactionPath(dir), record);
    AllowWritesBelow(dir);

    gWrites = 0;
    gFailFrom = data[0] % 16;
    SetWriteFailureInjector(&DiskFull);
    RepairDataFolder(dir, nullptr);
    SetWriteFailureInjector(nullptr);

    std::string bytes;
    FUZZ_CHECK(ReadFileBytes(outside, bytes) && bytes == "keep");
    const std::string reason = UnsettledReason(dir);
    if (reason.empty()) {
        FUZZ_CHECK(!fs::exists(fs::symlink_status(TransactionPath(dir), ec)));
    } else {
        FUZZ_CHECK(ReadFileBytes(TransactionPath(dir), bytes) && bytes == record);
        bool refused = false;
        try {
            WriteFileAtomic(dir / "Ucet1.dat", "[Data]\r\nPolozek=1\r\n");
        } catch (const WritesRefused& e) {
            refused = e.what() == reason;
        }
        FUZZ_CHECK(refused);
        FUZZ_CHECK(ReadFileBytes(dir / "Ucet1.dat", bytes) && bytes == "[Data]\r\nPolozek=0\r\n");
    }
    AllowWritesBelow(dir);
    return 0;
}
