#include "ui/app/shell.h"

#include <string>

#include "core/app/exception_logger.h"
#include "ui/app/auxiliary_window.h"
#include "ui/app/screens_config_observer.h"
#include "ui/app/splash_screen.h"
#include "ui/app/system_components_window.h"
#include "ui/app/waiting_window.h"
#include "ui/config/settings_screen.h"
#include "ui/display/customer_display.h"
#include "ui/receipt/receipt_window.h"
#include "ui/register/calculator_window.h"
#include "ui/register/direct_sale_dialog.h"
#include "ui/register/quick_choices_window.h"
#include "ui/register/sales_screen.h"
#include "ui/reports/closing_screen.h"
#include "ui/reports/goods_report_screen.h"
#include "ui/stock/warehouse_screen.h"

namespace vendaro::ui {

Shell::Shell(std::filesystem::path dataDir, Operator& op, TraceLog& trace, const Clock& clock)
    : dataDir_(std::move(dataDir)),
      operator_(op),
      trace_(trace),
      clock_(clock),
      settings_(DefaultSettings(dataDir_)),
      email_(dataDir_, clock_),
      session_(dataDir_, settings_, operator_, clock_),
      configObserver_(std::make_unique<ScreensConfigObserver>(screens_)) {}

Shell::~Shell() {
    Screens& s = screens_;
    delete s.Form15;
    delete s.Form14;
    delete s.Form13;
    delete s.Form12;
    delete s.Form10;
    delete s.Form9;
    delete s.Form8;
    delete s.Form7;
    delete s.Form6;
    delete s.Form5;
    delete s.Form4;
    delete s.Form3;
    delete s.Form2;
    delete s.Form1;
    s = Screens{};
}

// A window counts as failed when the logger counted an exception while it was made (one that an
// event handler let escape during construction).
bool Shell::created(int number) {
    trace_.write("DPR: Form" + std::to_string(number) + " created");
    const TAppExceptionLogger* logger = AppExceptionLogger();
    return logger == nullptr || logger->ExceptionCount() == 0;
}

bool Shell::CreateScreens() {
    Screens& s = screens_;
    auto before = [this](int number) { trace_.write("DPR: before create Form" + std::to_string(number)); };
    try {
        before(1);
        s.Form1 = new TForm1(*this);
        if (!created(1))
            return false;
        before(2);
        s.Form2 = new TForm2(*this);
        if (!created(2))
            return false;
        before(3);
        s.Form3 = new TForm3;
        if (!created(3))
            return false;
        before(4);
        s.Form4 = new TForm4(*this);
        if (!created(4))
            return false;
        trace_.write("DPR: skip eager Form5 creation; warehouse form is lazy");
        before(6);
        s.Form6 = new TForm6(*this);
        if (!created(6))
            return false;
        before(7);
        s.Form7 = new TForm7;
        if (!created(7))
            return false;
        before(8);
        s.Form8 = new TForm8;
        if (!created(8))
            return false;
        before(9);
        s.Form9 = new TForm9;
        if (!created(9))
            return false;
        before(10);
        s.Form10 = new TForm10;
        if (!created(10))
            return false;
        trace_.write("DPR: skip eager Form12 creation; report form is lazy");
        trace_.write("DPR: skip eager Form13 creation; report form is lazy");
        before(14);
        s.Form14 = new TForm14;
        if (!created(14))
            return false;
        trace_.write("DPR: skip eager Form15 creation; customer display is lazy");
        return true;
    } catch (...) {
        if (TAppExceptionLogger* logger = AppExceptionLogger())
            HandleCurrentException(*logger, nullptr);
        return false;
    }
}

}  // namespace vendaro::ui
