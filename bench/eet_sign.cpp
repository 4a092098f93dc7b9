// Building and signing one EET request (PKP, BKP, the Trzba element, the signed envelope) against
// the floor of the two RSA-2048 signatures it needs, made with OpenSSL directly in the same run.
// Each case reports "x_floor": its CPU time per request divided by the floor's, measured side by
// side in every iteration.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <time.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "core/base/atomic_file.h"
#include "core/eet/eet_codes.h"
#include "core/eet/eet_envelope.h"
#include "core/eet/eet_message.h"
#include "core/eet/eet_signer.h"

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& file) {
    std::string bytes;
    if (!vendaro::ReadFileBytes(file, bytes)) {
        throw std::runtime_error("cannot read " + file.string());
    }
    return bytes;
}

// The test certificates, made by the tests' script into the temp folder (reused for a day).
const fs::path& CertDir() {
    static const fs::path dir = [] {
        const fs::path script =
            fs::path(__FILE__).parent_path().parent_path() / "tests/fixtures/eet/make_certs.sh";
        const fs::path out = fs::temp_directory_path() / "vendaro-bench-eet-certs" / "certs";
        const std::string cmd = "/bin/sh '" + script.string() + "' '" + out.string() + "'";
        if (std::system(cmd.c_str()) != 0)
            throw std::runtime_error("make_certs.sh failed");
        return out;
    }();
    return dir;
}

vendaro::TEETSigner& Signer() {
    static std::unique_ptr<vendaro::TEETSigner> signer = [] {
        auto s = std::make_unique<vendaro::TEETSigner>();
        s->LoadPFXCertFromStream(ReadFile(CertDir() / "taxpayer.p12"), ReadFile(CertDir() / "password.txt"));
        s->AddTrustedCertFromStream(ReadFile(CertDir() / "intermediate-ca.der"));
        s->AddTrustedCertFromStream(ReadFile(CertDir() / "root-ca.der"));
        s->SetActive(true);
        return s;
    }();
    return *signer;
}

vendaro::Trzba Sale(int receipt) {
    vendaro::Trzba m;
    const auto now = std::chrono::system_clock::now();
    m.Hlavicka.uuid_zpravy = vendaro::NewUuidV4();
    m.Hlavicka.dat_odesl = now;
    m.Data.dic_popl = "CZ00000019";
    m.Data.id_provoz = 11;
    m.Data.id_pokl = "Kasa01";
    m.Data.porad_cis = std::to_string(receipt);
    m.Data.dat_trzby = now;
    m.Data.celk_trzba = vendaro::FormatEetAmount(154.0);
    m.Data.zakl_dan1 = vendaro::FormatEetAmount(127.27);
    m.Data.dan1 = vendaro::FormatEetAmount(26.73);
    m.NormaliseDates();
    return m;
}

// The two raw signatures: the PKP's control string and a SignedInfo-sized text.
struct RawSigner {
    EVP_PKEY* key = nullptr;
    std::string control = "CZ00000019|11|Kasa01|57|2017-03-01T10:20:30+01:00|154.00";
    std::string signedInfo = std::string(900, 's');
    RawSigner() {
        FILE* f = std::fopen((CertDir() / "taxpayer.key").c_str(), "r");
        if (!f)
            throw std::runtime_error("taxpayer.key");
        key = PEM_read_PrivateKey(f, nullptr, nullptr, nullptr);
        std::fclose(f);
    }
    ~RawSigner() { EVP_PKEY_free(key); }
    RawSigner(const RawSigner&) = delete;
    RawSigner& operator=(const RawSigner&) = delete;
    void SignOnce(const std::string& text) const {
        unsigned char sig[512];
        std::size_t len = sizeof sig;
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        EVP_DigestSignInit(ctx, nullptr, EVP_sha256(), nullptr, key);
        EVP_DigestSign(ctx, sig, &len, reinterpret_cast<const unsigned char*>(text.data()), text.size());
        EVP_MD_CTX_free(ctx);
        benchmark::DoNotOptimize(sig[0]);
    }
    void SignTwo() const {
        SignOnce(control);
        SignOnce(signedInfo);
    }
};

const RawSigner& Raw() {
    static RawSigner raw;
    return raw;
}

double ThreadCpuNs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

// Runs work once per iteration with the floor right after it, both timed on this thread's CPU
// clock, so that a busy machine slows both alike. The reported time is the work's (wall clock);
// "x_floor" is the work's CPU time over the floor's, "floor_us" the floor's CPU time.
template <typename Work>
void AgainstFloor(benchmark::State& state, Work&& work) {
    for (int i = 0; i < 5; ++i) {  // warm up both
        work();
        Raw().SignTwo();
    }
    double workNs = 0, floorNs = 0;
    for (auto _ : state) {
        const auto wallStart = std::chrono::steady_clock::now();
        const double t0 = ThreadCpuNs();
        work();
        const double t1 = ThreadCpuNs();
        const auto wallEnd = std::chrono::steady_clock::now();
        Raw().SignTwo();
        const double t2 = ThreadCpuNs();
        workNs += t1 - t0;
        floorNs += t2 - t1;
        state.SetIterationTime(std::chrono::duration<double>(wallEnd - wallStart).count());
    }
    state.counters["x_floor"] = workNs / floorNs;
    state.counters["floor_us"] = floorNs / 1e3 / static_cast<double>(state.iterations());
}

// The floor against itself: shows the measurement's own spread.
void BM_TwoRawSignatures(benchmark::State& state) {
    AgainstFloor(state, [] { Raw().SignTwo(); });
}
BENCHMARK(BM_TwoRawSignatures)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The PKP signature alone through the signer's key store (one of the floor's two signatures).
void BM_SignString(benchmark::State& state) {
    vendaro::TEETSigner& signer = Signer();
    const std::string control = "CZ00000019|11|Kasa01|57|2017-03-01T10:20:30+01:00|154.00";
    AgainstFloor(state, [&] { benchmark::DoNotOptimize(signer.SignString(control)); });
}
BENCHMARK(BM_SignString)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The envelope around a finished Trzba element, signed (the other signature).
void BM_SignedEnvelope(benchmark::State& state) {
    vendaro::TEETSigner& signer = Signer();
    const std::string trzba = vendaro::TrzbaToXml(Sale(57));
    AgainstFloor(state, [&] { benchmark::DoNotOptimize(vendaro::BuildSignedEnvelope(trzba, signer)); });
}
BENCHMARK(BM_SignedEnvelope)->UseManualTime()->Unit(benchmark::kMicrosecond);

// One whole request as the component makes it: message, PKP and BKP, Trzba element, envelope.
void BM_CompleteRequest(benchmark::State& state) {
    vendaro::TEETSigner& signer = Signer();
    int receipt = 1;
    AgainstFloor(state, [&] {
        vendaro::Trzba m = Sale(receipt++);
        const vendaro::SecurityCodes codes =
            vendaro::CodesFromSignature(signer.SignString(vendaro::ControlString(m)));
        m.KontrolniKody.pkp = codes.pkp;
        m.KontrolniKody.bkp = codes.bkp;
        benchmark::DoNotOptimize(vendaro::BuildSignedEnvelope(vendaro::TrzbaToXml(m), signer));
    });
}
BENCHMARK(BM_CompleteRequest)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
