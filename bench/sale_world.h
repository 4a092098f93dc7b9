#pragma once
// What the sale benchmarks share: a data folder of their own, the sales session and the finishing of
// a till without EET on it, with an operator that turns any error into a failure, no windows and a
// recording printer, and the clocks that measure them.
#include <stdlib.h>
#include <time.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/base/clock.h"
#include "core/base/operator_seam.h"
#include "core/base/waiting_window.h"
#include "core/config/settings.h"
#include "core/mail/email_module.h"
#include "core/register/finishing.h"
#include "core/register/sales_session.h"
#include "support/recording_printer.h"

namespace vendaro::bench {

class SilentOperator final : public Operator {
  public:
    void information(const std::string&) override {}
    void error(const std::string& text) override { throw std::runtime_error(text); }
    bool confirm(const std::string&) override { return true; }
    std::string prompt(const std::string&, const std::string&, const std::string& value) override {
        return value;
    }
};

class NoWindows final : public till::ReceiptWindow, public WaitingWindow {
  public:
    void showReceipt(const std::vector<std::string>&) override {}
    void hideReceipt() override {}
    void show(const std::string&) override {}
    void close() override {}
};

inline double CpuSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

inline double Seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// A temporary folder, removed with everything in it.
struct TempFolder {
    std::filesystem::path dir;
    explicit TempFolder(const std::string& name) {
        std::string pattern = (std::filesystem::temp_directory_path() / (name + "-XXXXXX")).string();
        dir = ::mkdtemp(pattern.data());
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
};

// A till's sale path on a prepared data folder, account 1 selected.
struct SaleWorld {
    SaleWorld(const std::filesystem::path& dir, Settings s)
        : settings(std::move(s)),
          mail(dir, clock),
          session(dir, settings, op, clock),
          finishing(session, settings, printer, mail, windows, windows, op, clock) {
        session.selectAccount(1);
    }

    Settings settings;
    SilentOperator op;
    FixedClock clock{std::chrono::system_clock::now()};
    testing::RecordingPrinter printer;
    NoWindows windows;
    EmailModule mail;
    till::SalesSession session;
    till::SaleFinishing finishing;
};

}  // namespace vendaro::bench
