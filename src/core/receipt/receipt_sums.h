#pragma once
// The sums a receipt's composition leaves for the EET step and the receipt's EET block.

namespace vendaro {

// The receipt sums in currency units: Celk_trzba is the total of the account last shown; the VAT
// per rate (Dan1..Dan5) and the gross amount per rate (Zakl_dan1..Zakl_dan5) are set by the
// receipt composition.
struct ReceiptSums {
    double Celk_trzba = 0;
    double Dan1 = 0, Dan2 = 0, Dan3 = 0, Dan4 = 0, Dan5 = 0;
    double Zakl_dan1 = 0, Zakl_dan2 = 0, Zakl_dan3 = 0, Zakl_dan4 = 0, Zakl_dan5 = 0;
    // The rounding of a cash payment to whole crowns, with the receipt's sign (negative on a
    // storno's receipt when more is given back). Paid by the customer, so part of the sale's
    // total, but no price of goods: it carries no VAT.
    double Zaokrouhleni = 0;
};

}  // namespace vendaro
