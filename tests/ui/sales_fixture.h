#pragma once
// The running register's windows on a temporary data folder, with a scripted operator and a fixed
// clock, for the tests of the sales screen and the direct sale dialog. The user's settings (the
// code field's history) go to a temporary folder too.
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/app/data_folder.h"
#include "core/base/clock.h"
#include "core/base/profile_file.h"
#include "core/base/trace_log.h"
#include "support/test_support.h"
#include "support/widget_lookup.h"

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "ui/app/shell.h"
#include "ui/base/touch_style.h"
#include "ui/register/goods_button.h"
#include "ui/register/sales_panel.h"
#include "ui/register/sales_screen.h"

namespace vendaro::testing {

// 2024-03-15 10:30:00 in Prague; its local seconds are 1710498600.
inline Clock::TimePoint SaleTime() {
    using namespace std::chrono;
    return sys_days{year{2024} / March / 15} + hours{9} + minutes{30};
}
inline constexpr const char* kSaleSeconds = "1710498600";

// Goods button k and category button j of the sales panel (both from 0), found by their object
// names Zbozi1.. and Kat1...
inline vendaro::ui::GoodsButton* GoodsButtonAt(const QObject* panel, std::size_t k) {
    return WidgetNamed<vendaro::ui::GoodsButton>(panel,
                                                 QStringLiteral("Zbozi%1").arg(k + 1).toLatin1().constData());
}
inline std::vector<vendaro::ui::GoodsButton*> GoodsButtons(const QObject* panel) {
    std::vector<vendaro::ui::GoodsButton*> all;
    for (std::size_t k = 0; k < 50; ++k) all.push_back(GoodsButtonAt(panel, k));
    return all;
}
inline vendaro::ui::GoodsButton* CategoryButtonAt(const QObject* panel, std::size_t j) {
    return WidgetNamed<vendaro::ui::GoodsButton>(panel,
                                                 QStringLiteral("Kat%1").arg(j + 1).toLatin1().constData());
}
inline std::vector<vendaro::ui::GoodsButton*> CategoryButtons(const QObject* panel) {
    std::vector<vendaro::ui::GoodsButton*> all;
    for (std::size_t j = 0; j < 10; ++j) all.push_back(CategoryButtonAt(panel, j));
    return all;
}

// Keeps the user's settings of the whole test program in a temporary folder.
inline void UseTemporaryUserSettings(QTemporaryDir& folder) {
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder.path());
}

struct SalesFixture {
    TempDir dir;
    FixedClock clock{SaleTime()};
    TraceLog trace{LogsFolder(dir.path()), clock};
    ScriptedOperator op;
    std::unique_ptr<vendaro::ui::Shell> shell;

    SalesFixture() {
        WriteAll(dir / "Kasomat.cfg", "[Global]\r\nSMTPServer=mail.example.cz\r\n");
        std::filesystem::create_directories(dir / "SkladoveKarty");
        std::filesystem::create_directories(dir / "Kategorie");
    }
    ~SalesFixture() { shell.reset(); }

    // Creates the windows and shows the sales screen as start-up does: account 1, first category.
    bool start(QSize size = {1280, 800}) {
        shell = std::make_unique<vendaro::ui::Shell>(dir.path(), op, trace, clock);
        if (!shell->CreateScreens())
            return false;
        form()->setWindowState(Qt::WindowNoState);
        form()->resize(size);
        form()->show();
        if (!QTest::qWaitForWindowExposed(form()))
            return false;
        form()->Ucet1ButClick();
        form()->clickFirstCategory();
        return true;
    }

    vendaro::ui::SalesScreen* form() const { return shell->screens().salesScreen.get(); }
    vendaro::ui::SalesPanel* panel() const { return form()->panel(); }
    // The live settings, set by a test as a load of Kasomat.cfg would set them.
    Settings& settings() const { return const_cast<Settings&>(shell->cashRegister().settings()); }

    // A stock card with the given keys in section Global.
    void card(const std::string& code, const std::map<std::string, std::string>& keys) const {
        std::string text = "[Global]\r\n";
        for (const auto& [k, v] : keys) text += k + "=" + v + "\r\n";
        WriteAll(dir / ("SkladoveKarty/" + code + ".dat"), text);
    }
    void category(const std::string& name, const std::vector<std::string>& codes) const {
        std::string text;
        for (const std::string& c : codes) text += c + "\r\n";
        WriteAll(dir / ("Kategorie/" + name + ".dat"), text);
    }
    std::filesystem::path account(int n) const { return dir / ("Ucet" + std::to_string(n) + ".dat"); }
    std::string stock(const std::string& code) const {
        return ProfileFile(dir / ("SkladoveKarty/" + code + ".dat"))
            .readString("Global", "Skladem", "(none)");
    }
    std::string lineKey(int n, int line, const std::string& key) const {
        return ProfileFile(account(n)).readString("Data" + std::to_string(line), key, "(none)");
    }
    // The bytes of a file, "(missing)" when there is none.
    std::string bytes(const std::filesystem::path& file) const {
        return std::filesystem::exists(file) ? ReadAll(file) : std::string("(missing)");
    }
};

}  // namespace vendaro::testing
