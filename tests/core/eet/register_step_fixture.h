#pragma once
// The register's EET step on a temporary data folder (Kasomat.cfg, the trust anchors under Cert/)
// with the live settings pointing at the HTTPS test server, the test taxpayer certificate, a
// scripted operator, a recording waiting window and a clock fixed at 10:20:30 on 1 March 2024 (within the
// test certificate's validity).
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/base/clock.h"
#include "core/base/waiting_window.h"
#include "core/config/config_file.h"
#include "core/config/settings.h"
#include "core/eet/eet_comp.h"
#include "core/eet/register_eet_step.h"
#include "support/eet_test_server.h"
#include "support/test_support.h"

namespace vendaro::testing::eet {

// The instant of a local (TZ) calendar time.
inline Clock::TimePoint LocalInstant(int y, int mo, int d, int h, int mi, int s) {
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    tm.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&tm));
}

// A loopback port with nothing listening on it.
inline int ClosedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

class RecordingWaitingWindow : public WaitingWindow {
  public:
    std::vector<std::string> log;
    void show(const std::string& title) override { log.push_back("show: " + title); }
    void close() override { log.push_back("close"); }
};

inline const std::vector<std::string> kShownAndClosed = {std::string("show: ") + kEetWaitingTitle, "close"};

// One register: its data folder, live settings, operator, waiting window, clock, component and step.
struct StepWorld {
    explicit StepWorld(Server& server) : playground(server) {
        playground.setScenario(Scenario::Confirm);
        before = playground.requests().size();
        std::filesystem::create_directories(data / "Cert");
        std::filesystem::copy_file(CertDir() / "root-ca.der", data / kEetRootCertFile);
        std::filesystem::copy_file(CertDir() / "intermediate-ca.der", data / kEetTrustedCertFile);
        storeReceiptNumber(57);

        settings = DefaultSettings(data.path());
        settings.PouzivatEET = true;
        settings.BezDPH = false;
        settings.EETCertUser = (CertDir() / "taxpayer.p12").string();
        settings.EETCertUserPass = CertPassword();
        settings.EETDic = "CZ00000019";
        settings.EETIDProvozovny = 11;
        settings.EETIDPokladny = "Kasa01";
        settings.Testovaci = true;
        settings.Ostry = false;
        settings.EETAdresaTestovaci = playground.url();
        settings.EETAdresaOstry = "https://127.0.0.1:" + std::to_string(ClosedPort()) + Server::kPath;
        settings.EETCertifikatServeru = Server::caFile().string();
    }

    void storeReceiptNumber(int n) {
        WriteAll(ConfigFilePath(data.path()), "[Global]\r\nePor=" + std::to_string(n) + "\r\n");
    }
    int storedReceiptNumber() const { return ReadReceiptNumber(data.path()); }
    // Requests the playground server got from this register.
    std::vector<ReceivedRequest> sent() const {
        const std::vector<ReceivedRequest> all = playground.requests();
        return {all.begin() + static_cast<std::ptrdiff_t>(before), all.end()};
    }
    std::string lastData(const std::string& attribute) const {
        return AttributeOf(sent().back().body, "Data", attribute);
    }
    // How often the certificate expiry warning was shown.
    std::size_t warnings() const {
        std::size_t n = 0;
        for (const std::string& line : op.log)
            if (line.rfind(std::string("error: ") + kCertExpiryWarning, 0) == 0)
                ++n;
        return n;
    }

    Server& playground;
    std::size_t before = 0;
    TempDir data;
    Settings settings;
    ScriptedOperator op;
    RecordingWaitingWindow waiting;
    FixedClock clock{LocalInstant(2024, 3, 1, 10, 20, 30)};
    TEET_Comp comp;
    RegisterEetStep step{comp, data.path(), op, waiting, clock};
};

// The playground server, shared by the tests of a suite.
class RegisterStep : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { playground = std::make_unique<Server>(); }
    static void TearDownTestSuite() { playground.reset(); }
    static std::unique_ptr<Server> playground;
};

inline std::unique_ptr<Server> RegisterStep::playground;

}  // namespace vendaro::testing::eet
