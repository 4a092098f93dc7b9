#pragma once
// The worked example receipt: 2 × Rohlík at 3,5 and 1 × Mléko at 21,9, both of rate 1 "15", 45
// characters, "Kč", the VAT breakdown on, no EET, issued 05.03.2024 9:07:03 in Prague. Its text
// is tests/fixtures/receipt/worked_example.txt.
#include "core/receipt/receipt_text.h"

namespace vendaro::testing {

Receipt WorkedExampleReceipt();

}  // namespace vendaro::testing
