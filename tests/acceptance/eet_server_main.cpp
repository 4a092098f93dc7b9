// The EET test server as a program of its own, for tests that drive the register from outside:
//   vendaro_eet_server [--scenario NAME] [--delay-ms N] [--delay-first-only 1]
// (--delay-first-only: only the first answer is delayed, later ones leave at once)
// It serves HTTPS on 127.0.0.1 with the test certificates and prints one line
//   port=<port> ca=<CA file for the TLS check> certs=<folder with taxpayer.p12, root-ca.der, ...>
// then one line per request received:
//   request <n> signature=<ok|bad> porad_cis=<receipt number> prvni_zaslani=<true|false>
//     uuid_zpravy=<uuid> bkp=<BKP> pkp=<PKP> schema=<ok|bad> dat_trzby=... celk_trzba=...
//     zakl_dan1=... dan1=... zakl_dan2=... dan2=... zakl_dan3=... dan3=... rezim=<0|1>
// (schema: the request's Trzba element against the official schema)
// It ends when its standard input closes or on SIGTERM / SIGINT.
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <map>
#include <string>
#include <thread>

#include "support/eet_test_server.h"

namespace {

namespace eet = vendaro::testing::eet;

volatile sig_atomic_t gStop = 0;

void OnSignal(int) {
    gStop = 1;
}

const std::map<std::string, eet::Scenario>& Scenarios() {
    static const std::map<std::string, eet::Scenario> table = {
        {"confirm", eet::Scenario::Confirm},
        {"error-kod4", eet::Scenario::ErrorKod4},
        {"broken-signature", eet::Scenario::ConfirmBrokenSignature},
        {"not-xml", eet::Scenario::NotXml},
        {"soap-fault", eet::Scenario::SoapFault},
        {"silence", eet::Scenario::Silence},
    };
    return table;
}

int Usage(const char* why) {
    std::fprintf(stderr,
                 "vendaro_eet_server: %s\nusage: vendaro_eet_server [--scenario NAME] [--delay-ms N] "
                 "[--delay-first-only 0/1]\n",
                 why);
    return 2;
}

// True once standard input has reached its end (the test that started us is gone).
bool InputClosed() {
    pollfd p{STDIN_FILENO, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0)
        return false;
    if ((p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0)
        return true;
    char buffer[256];
    return ::read(STDIN_FILENO, buffer, sizeof buffer) <= 0;
}

}  // namespace

int main(int argc, char** argv) {
    eet::Scenario scenario = eet::Scenario::Confirm;
    long delayMs = 0;
    bool delayFirstOnly = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc)
            return Usage(("missing value of " + arg).c_str());
        const std::string value = argv[++i];
        if (arg == "--scenario") {
            const auto found = Scenarios().find(value);
            if (found == Scenarios().end())
                return Usage(("unknown scenario " + value).c_str());
            scenario = found->second;
        } else if (arg == "--delay-ms") {
            char* end = nullptr;
            delayMs = std::strtol(value.c_str(), &end, 10);
            if (end == value.c_str() || *end != '\0' || delayMs < 0)
                return Usage(("bad delay " + value).c_str());
        } else if (arg == "--delay-first-only") {
            delayFirstOnly = value == "1";
        } else {
            return Usage(("unknown option " + arg).c_str());
        }
    }

    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);

    try {
        eet::Server server(scenario);
        server.setAnswerDelay(std::chrono::milliseconds(delayMs));
        std::printf("port=%d ca=%s certs=%s\n", server.port(), eet::Server::caFile().c_str(),
                    eet::CertDir().c_str());
        std::fflush(stdout);
        std::size_t reported = 0;
        while (gStop == 0 && !InputClosed()) {
            const auto requests = server.requests();
            for (; reported < requests.size() && requests[reported].signatureChecked; ++reported) {
                const auto& r = requests[reported];
                std::printf(
                    "request %zu signature=%s porad_cis=%s prvni_zaslani=%s uuid_zpravy=%s bkp=%s pkp=%s",
                    reported + 1, r.signatureValid ? "ok" : "bad",
                    eet::AttributeOf(r.body, "Data", "porad_cis").c_str(),
                    eet::AttributeOf(r.body, "Hlavicka", "prvni_zaslani").c_str(),
                    eet::AttributeOf(r.body, "Hlavicka", "uuid_zpravy").c_str(),
                    eet::TextOf(r.body, "bkp").c_str(), eet::TextOf(r.body, "pkp").c_str());
                std::printf(" schema=%s", r.schemaValid ? "ok" : "bad");
                for (const char* a : {"dat_trzby", "celk_trzba", "zakl_dan1", "dan1", "zakl_dan2", "dan2",
                                      "zakl_dan3", "dan3", "rezim"})
                    std::printf(" %s=%s", a, eet::AttributeOf(r.body, "Data", a).c_str());
                std::printf("\n");
            }
            std::fflush(stdout);
            if (delayFirstOnly && reported > 0)
                server.setAnswerDelay(std::chrono::milliseconds(0));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vendaro_eet_server: %s\n", e.what());
        return 1;
    }
    return 0;
}
