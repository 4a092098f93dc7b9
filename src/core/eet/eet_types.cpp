/*
 * Puts the EET value objects back to their starting state; each constructor calls ResetValues, so
 * a new object and a reset one hold the same values.
 */
#include "core/eet/eet_types.h"

namespace vendaro {

void TEET_Poplatnik::ResetValues() {
    UserCertFile.clear();
    UserCertPassword.clear();
    DIC_Popl.clear();
    DIC_Poverujiciho.clear();
    Id_Provoz = 0;
    Id_Pokladny.clear();
}

void TEET_TrzbaData::ResetValues() {
    Prvni_zaslani = true;
    Porad_cislo.clear();
    // The sale time becomes the moment of the reset, not a zero time point.
    Datum_trzby = std::chrono::system_clock::now();
    Celk_trzba = Zakl_nepodl_dph = 0;
    Zakl_dan1 = Dan1 = Zakl_dan2 = Dan2 = Zakl_dan3 = Dan3 = 0;
    Cest_sluz = 0;
    Pouzit_zboz1 = Pouzit_zboz2 = Pouzit_zboz3 = 0;
    Urceno_cerp_zuct = Cerp_zuct = 0;
    Rezim = 0;
}

void TEET_ResultData::ResetValues() {
    ErrorCode = 0;
    ChybaPopis.clear();
    Varovani.clear();
    FIK.clear();
    Test = false;
    BKP.clear();
    PKP.clear();
}

}  // namespace vendaro
