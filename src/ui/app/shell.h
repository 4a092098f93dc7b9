#pragma once
// What the running register shares between its windows: the data folder, the live settings, the
// e-mail module, the sales session, the operator, the clock, the trace and the windows themselves.
#include <filesystem>
#include <memory>

#include "core/app/trace_log.h"
#include "core/base/clock.h"
#include "core/base/operator_seam.h"
#include "core/config/config_file.h"
#include "core/config/mail_settings.h"
#include "core/config/settings.h"
#include "core/mail/email_module.h"
#include "core/register/sales_session.h"

namespace vendaro::ui {

class TForm1;
class TForm2;
class TForm3;
class TForm4;
class TForm5;
class TForm6;
class TForm7;
class TForm8;
class TForm9;
class TForm10;
class TForm12;
class TForm13;
class TForm14;
class TForm15;

// The windows, created at start in a fixed order and kept for the whole run. The warehouse, the
// closing, the goods report and the customer display are made on first use: null until then.
struct Screens {
    TForm1* Form1 = nullptr;    // splash screen, start state machine, about window
    TForm2* Form2 = nullptr;    // sales screen
    TForm3* Form3 = nullptr;    // quick choices
    TForm4* Form4 = nullptr;    // direct sale
    TForm5* Form5 = nullptr;    // warehouse (lazy)
    TForm6* Form6 = nullptr;    // settings
    TForm7* Form7 = nullptr;    // calculator
    TForm8* Form8 = nullptr;    // network components, never shown
    TForm9* Form9 = nullptr;    // receipt window
    TForm10* Form10 = nullptr;  // waiting window
    TForm12* Form12 = nullptr;  // closing (lazy)
    TForm13* Form13 = nullptr;  // goods report (lazy)
    TForm14* Form14 = nullptr;  // empty, never shown
    TForm15* Form15 = nullptr;  // customer display (lazy)
};

// Hands every message and question to the operator until the program is ending; from then on
// each is taken as cancelled without being shown (No, or the pre-filled text), so that no box
// holds the end up.
class EndingAwareOperator : public Operator {
  public:
    explicit EndingAwareOperator(Operator& op) : op_(op) {}
    bool ending = false;

    void information(const std::string& text) override {
        if (!ending)
            op_.information(text);
    }
    void error(const std::string& text) override {
        if (!ending)
            op_.error(text);
    }
    bool confirm(const std::string& text) override { return !ending && op_.confirm(text); }
    std::string prompt(const std::string& caption, const std::string& label,
                       const std::string& value) override {
        return ending ? value : op_.prompt(caption, label, value);
    }

  private:
    Operator& op_;
};

class Shell {
  public:
    // dataDir is the prepared data folder. op, trace and clock must outlive the shell.
    Shell(std::filesystem::path dataDir, Operator& op, TraceLog& trace, const Clock& clock);
    // Deletes the windows, the last created first.
    ~Shell();
    Shell(const Shell&) = delete;
    Shell& operator=(const Shell&) = delete;

    // The screen creation step: every eager window in order, with its trace lines. False when a
    // window failed (an exception, or one that the exception logger counted meanwhile); the
    // exception is handed to the logger.
    bool CreateScreens();

    const std::filesystem::path& dataDir() const { return dataDir_; }
    Settings& settings() { return settings_; }
    // The mail routine with its settings, filled by every configuration load.
    EmailModule& email() { return email_; }
    MailSettings& mail() { return email_.settings; }
    // The sales screen's fields: accounts, categories, last receipt, receipt sums, EET codes.
    till::SalesSession& session() { return session_; }
    Operator& op() { return operator_; }
    // SIGTERM or SIGINT: from now on no message box is shown.
    void beginOrderlyEnd() { operator_.ending = true; }
    TraceLog& trace() { return trace_; }
    const Clock& clock() const { return clock_; }
    Screens& screens() { return screens_; }
    // The windows that follow every configuration load.
    ConfigLoadObserver& configObserver() { return *configObserver_; }

  private:
    bool created(int number);

    std::filesystem::path dataDir_;
    EndingAwareOperator operator_;
    TraceLog& trace_;
    const Clock& clock_;
    Settings settings_;
    EmailModule email_;
    till::SalesSession session_;
    Screens screens_;
    std::unique_ptr<ConfigLoadObserver> configObserver_;
};

}  // namespace vendaro::ui
