#pragma once
// A component set up as the register sets it up, against the test certificates, and a sale of
// 154 crowns made at 10:20:30 on 1 March 2017 in Prague.
#include <cctype>
#include <chrono>
#include <ctime>
#include <string>

#include "core/eet/eet_comp.h"
#include "support/eet_test_server.h"
#include "support/test_support.h"

namespace vendaro::testing::eet {

// The instant of a UTC calendar time.
inline EetTime Utc(int y, int mo, int d, int h, int mi, int s) {
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    return std::chrono::system_clock::from_time_t(timegm(&tm));
}

inline void ConfigureComp(TEET_Comp& comp, const std::string& url, const std::string& p12 = "taxpayer.p12") {
    const auto& dir = CertDir();
    comp.URL = url;
    comp.RootCertFile = (dir / "root-ca.der").string();
    comp.TrustedCertFile = (dir / "intermediate-ca.der").string();
    comp.ServerCAFile = Server::caFile().string();
    comp.Poplatnik.ResetValues();
    comp.Poplatnik.UserCertFile = (dir / p12).string();
    comp.Poplatnik.UserCertPassword = CertPassword();
    comp.Poplatnik.DIC_Popl = "CZ00000019";
    comp.Poplatnik.Id_Provoz = 11;
    comp.Poplatnik.Id_Pokladny = "Kasa01";
    comp.TrzbaData.ResetValues();
    comp.TrzbaData.Porad_cislo = "57";
    comp.TrzbaData.Datum_trzby = Utc(2017, 3, 1, 9, 20, 30);  // 10:20:30 in Prague
    comp.TrzbaData.Celk_trzba = 154;
    comp.TrzbaData.Zakl_dan1 = 100;
    comp.TrzbaData.Dan1 = 21;
    comp.TrzbaData.Zakl_dan2 = 28.7;
    comp.TrzbaData.Dan2 = 4.305;
}

// True when the openssl command accepts the Base64 PKP as the taxpayer's RSA-SHA256 signature
// of the control string.
inline bool OpensslVerifiesPkp(const std::string& controlString, const std::string& pkpBase64,
                               std::string* report) {
    TempDir tmp;
    WriteAll(tmp / "pkp.b64", pkpBase64);
    WriteAll(tmp / "control.txt", controlString);
    ToolResult r = RunTool({"openssl", "base64", "-d", "-A", "-in", (tmp / "pkp.b64").string(), "-out",
                            (tmp / "pkp.bin").string()});
    if (r.exitCode != 0) {
        *report = r.output;
        return false;
    }
    r = RunTool({"openssl", "dgst", "-sha256", "-verify", (CertDir() / "taxpayer-pub.pem").string(),
                 "-signature", (tmp / "pkp.bin").string(), (tmp / "control.txt").string()});
    *report = r.output;
    return r.exitCode == 0;
}

// The BKP of a PKP computed by the openssl command: SHA-1 of the decoded signature, upper-case
// hexadecimal in five groups of eight.
inline std::string OpensslBkp(const std::string& pkpBase64) {
    TempDir tmp;
    WriteAll(tmp / "pkp.b64", pkpBase64);
    RunTool({"openssl", "base64", "-d", "-A", "-in", (tmp / "pkp.b64").string(), "-out",
             (tmp / "pkp.bin").string()});
    const ToolResult r = RunTool({"openssl", "dgst", "-sha1", "-r", (tmp / "pkp.bin").string()});
    std::string hex = r.output.substr(0, r.output.find(' '));
    std::string out;
    for (std::size_t i = 0; i < hex.size(); ++i) {
        out += static_cast<char>(std::toupper(static_cast<unsigned char>(hex[i])));
        if (i % 8 == 7 && i + 1 < hex.size())
            out += '-';
    }
    return out;
}

}  // namespace vendaro::testing::eet
