#pragma once
// A sales session ready to finish: a stock card "111" (Rohlík, 3,5 Kč, rate 1, 10 in stock) in
// the category "Pečivo", account 1 selected, ePor 57 stored, no EET, printing on a recording
// printer, mail to a port on 127.0.0.1 where nothing listens (every send fails at once).
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/base/profile_file.h"
#include "core/config/config_file.h"
#include "core/mail/email_module.h"
#include "core/mail/mail_job.h"
#include "core/register/finishing.h"
#include "register_fixture.h"
#include "support/recording_printer.h"

namespace vendaro::testing {

// A port on 127.0.0.1 that nothing listens on right now.
inline int ClosedLocalPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

// Records the receipt window and the waiting window in one log, in order.
class ScreenLog final : public till::ReceiptWindow, public WaitingWindow {
  public:
    std::vector<std::string> log;
    std::vector<std::string> shownReceipt;
    bool receiptVisible = false;

    void showReceipt(const std::vector<std::string>& lines) override {
        shownReceipt = lines;
        receiptVisible = true;
        log.push_back("receipt shown");
    }
    void hideReceipt() override {
        receiptVisible = false;
        log.push_back("receipt hidden");
    }
    void show(const std::string& title) override { log.push_back("waiting: " + title); }
    void close() override { log.push_back("waiting closed"); }
};

class FinishingTest : public RegisterTest {
  protected:
    RecordingPrinter printer;
    ScreenLog screens;
    EmailModule mail{dir.path(), clock};
    till::SaleFinishing finishing{session, settings, printer, mail, screens, screens, op, clock};
    std::vector<bool> mailOutcomes;

    FinishingTest() {
        settings.PouzivatEET = false;
        settings.TiskUctenky = true;
        settings.KopieUctenky = false;
        settings.UcetHlavickaRadek4.clear();
        settings.ePor = 57;
        WriteProfileString(ConfigFilePath(dir.path()), "Global", "ePor", "57");
        mail.settings.host = "127.0.0.1";
        mail.settings.port = ClosedLocalPort();
        mail.settings.userName = "pokladna@example.cz";
        mail.transport.connectTimeoutSeconds = 5;
        finishing.receiptMailSent = [this](bool sent) { mailOutcomes.push_back(sent); };
        WriteCard(dir.path(), "111",
                  {{"Jmeno", "Rohlík"}, {"Cena", "3,5"}, {"SazbaDPH", "1"}, {"Skladem", "10"}});
        WriteCategoryFile(dir.path(), "Pečivo", {"111"});
        session.selectAccount(1);
        session.rescanCategories();
        session.selectCategoryButton(1);
    }

    // Sells a quantity of "111" through the code field.
    void sell(const std::string& quantity) {
        codeField = "111";
        quantityField = quantity;
        ASSERT_TRUE(enterCode());
    }

    std::filesystem::path archiveDay() const { return dir / "Archiv/2024/03/15"; }
    std::filesystem::path journal() const { return dir / "Reports/NextReport.dat"; }
    std::vector<std::string> journalLines() const;
    int storedReceiptNumber() const { return ReadReceiptNumber(dir.path()); }
    static std::string receiptNumberLine(const std::vector<std::string>& lines);

    // Every file below the data folder but the logs, with its bytes.
    std::map<std::string, std::string> files() const {
        std::map<std::string, std::string> out;
        for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path())) {
            const std::string rel = e.path().lexically_relative(dir.path()).string();
            if (e.is_regular_file() && rel.rfind("Logs", 0) != 0) {
                out[rel] = ReadAll(e.path());
            }
        }
        return out;
    }
    // The operator was told something that holds text.
    bool toldThat(const std::string& text) const {
        return std::any_of(op.log.begin(), op.log.end(),
                           [&](const std::string& l) { return l.find(text) != std::string::npos; });
    }
};

inline std::vector<std::string> FinishingTest::journalLines() const {
    std::vector<std::string> lines;
    std::string text = ReadAll(journal());
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        lines.push_back(text.substr(start, end - start));
        if (end == std::string::npos)
            break;
        start = end + 2;
    }
    return lines;
}

inline std::string FinishingTest::receiptNumberLine(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        if (line.rfind("Číslo účtenky: ", 0) == 0)
            return line;
    }
    return "(none)";
}

}  // namespace vendaro::testing
