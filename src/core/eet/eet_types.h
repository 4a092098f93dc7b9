#pragma once
// Value objects of the EET client: the taxpayer, the sale and the outcome of the last call.
#include <chrono>
#include <cstdint>
#include <string>

namespace vendaro {

// Instants are kept as UTC time points; the message writes them in local time with the offset
// that was in effect at that instant, so a sale in the repeated autumn hour stays unambiguous.
using EetTime = std::chrono::system_clock::time_point;

class TEET_Poplatnik {
  public:
    TEET_Poplatnik() { ResetValues(); }
    // Empties the texts and sets Id_Provoz to 0.
    void ResetValues();

    std::string UserCertFile;      // taxpayer's PKCS#12 file
    std::string UserCertPassword;  // its password (never logged or written anywhere)
    std::string DIC_Popl;
    std::string DIC_Poverujiciho;  // may be empty: then not sent
    std::int32_t Id_Provoz = 0;
    std::string Id_Pokladny;
};

class TEET_TrzbaData {
  public:
    TEET_TrzbaData() { ResetValues(); }
    // First sending, no receipt number, the sale time now, every amount 0.
    void ResetValues();

    bool Prvni_zaslani = true;
    std::string Porad_cislo;
    EetTime Datum_trzby{};
    // Amounts in crowns.
    double Celk_trzba = 0;
    double Zakl_nepodl_dph = 0;
    double Zakl_dan1 = 0, Dan1 = 0;
    double Zakl_dan2 = 0, Dan2 = 0;
    double Zakl_dan3 = 0, Dan3 = 0;
    double Cest_sluz = 0;
    double Pouzit_zboz1 = 0, Pouzit_zboz2 = 0, Pouzit_zboz3 = 0;
    double Urceno_cerp_zuct = 0;
    double Cerp_zuct = 0;
    int Rezim = 0;  // 0 regular, 1 simplified mode
};

class TEET_ResultData {
  public:
    TEET_ResultData() { ResetValues(); }
    void ResetValues();

    std::int32_t ErrorCode = 0;  // 0 = no error
    std::string ChybaPopis;      // error or information message
    std::string Varovani;        // the service's warnings, one per line
    std::string FIK;
    bool Test = false;  // the service answered in test mode
    std::string BKP;
    std::string PKP;
};

}  // namespace vendaro
