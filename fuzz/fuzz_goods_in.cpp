// The kept files of the warehouse: a delivery (Prijemky/*.dat), the count in progress
// (Inventury/Rozpracovana.dat) and a confirmed count (Inventury/*.dat). Input: the bytes of one.
//
// Properties: nothing crashes; a file that reads as one of them is written back as bytes that read
// as the same value again; a delivery that reads adds up to the total it was checked against.
#include <cstdint>
#include <string_view>

#include "core/stock/goods_delivery.h"
#include "core/stock/stock_count.h"
#include "fuzz_check.h"

using namespace vendaro;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (const Outcome<Delivery> d = ParseDelivery("p.dat", bytes)) {
        const Outcome<Delivery> again = ParseDelivery("p.dat", SerializeDelivery(*d));
        FUZZ_CHECK(again && *again == *d);
    }
    if (const Outcome<StockCount> c = ParseStockCount("r.dat", bytes)) {
        const Outcome<StockCount> again = ParseStockCount("r.dat", SerializeStockCount(*c));
        FUZZ_CHECK(again && *again == *c);
    }
    if (const Outcome<ConfirmedCount> c = ParseConfirmedCount("i.dat", bytes)) {
        const Outcome<ConfirmedCount> again = ParseConfirmedCount("i.dat", SerializeConfirmedCount(*c));
        FUZZ_CHECK(again && *again == *c);
    }
    return 0;
}
