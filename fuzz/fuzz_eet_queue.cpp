// An entry of the EET queue (EETFronta/*.dat) as the sender and the list read it. Input: the bytes
// of an entry file.
//
// Properties: nothing crashes; an entry that is read is either a sale or carries the reason why
// not; a sale written back and read again is the same sale, and its time reads as a time.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/eet/eet_queue.h"
#include "fuzz_check.h"

using namespace vendaro;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const QueueEntry entry = ParseQueueEntry("EETFronta/x.dat", bytes);
    FUZZ_CHECK(entry.sale.has_value() == entry.problem.empty());
    if (entry.sale) {
        const std::string written = SerializeQueuedSale(*entry.sale);
        const QueueEntry again = ParseQueueEntry("EETFronta/x.dat", written);
        FUZZ_CHECK(again.sale.has_value());
        FUZZ_CHECK(SerializeQueuedSale(*again.sale) == written);
        FUZZ_CHECK(ParseEetDateTime(entry.sale->datTrzby).has_value());
    }
    (void)ParseEetDateTime(bytes);
    return 0;
}
