// Every input of every window carries an accessible name (its caption as the label's buddy, or a
// name of its own): a screen reader reads it out, and the acceptance tests find it by it.
#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <memory>

#include "sales_fixture.h"

#include "ui/app/shell.h"
#include "ui/config/first_run_window.h"
#include "ui/config/settings_screen.h"
#include "ui/qt_operator.h"
#include "ui/register/goods_search_window.h"
#include "ui/register/refund_window.h"
#include "ui/register/sales_panel.h"
#include "ui/register/sales_screen.h"
#include "ui/stock/warehouse_screen.h"

using namespace vendaro::ui;
using vendaro::testing::SalesFixture;

namespace {

// The editor inside a combo box or a spin box is named through its owner.
bool InnerEditor(const QWidget* w) {
    const QWidget* parent = w->parentWidget();
    return parent != nullptr && (qobject_cast<const QComboBox*>(parent) != nullptr ||
                                 qobject_cast<const QAbstractSpinBox*>(parent) != nullptr);
}

bool IsInput(const QWidget* w) {
    if (qobject_cast<const QLineEdit*>(w) != nullptr)
        return !InnerEditor(w);
    if (const auto* text = qobject_cast<const QPlainTextEdit*>(w))
        return !text->isReadOnly();
    if (const auto* text = qobject_cast<const QTextEdit*>(w))
        return !text->isReadOnly();
    if (const auto* button = qobject_cast<const QAbstractButton*>(w))
        return button->isCheckable();  // check boxes, radio buttons, switches
    return qobject_cast<const QComboBox*>(w) != nullptr ||
           qobject_cast<const QAbstractSpinBox*>(w) != nullptr ||
           qobject_cast<const QAbstractSlider*>(w) != nullptr;
}

// Shown whenever its window is, or on a page of a tab or stack the operator can turn to;
// the hidden working fields of a screen are no inputs anyone meets.
bool Reachable(const QWidget* w) {
    for (const QWidget* a = w; a != nullptr && !a->isWindow(); a = a->parentWidget()) {
        if (a->isHidden() && qobject_cast<const QStackedWidget*>(a->parentWidget()) == nullptr)
            return false;
    }
    return true;
}

QString NameOf(QWidget* w) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
    return iface != nullptr ? iface->text(QAccessible::Name).trimmed() : QString();
}

// The inputs a window holds and those of them without a name. A check that met no input at all
// proved nothing (the window was not made, or IsInput no longer knows its widgets).
struct Inputs {
    int count = 0;
    QStringList unnamed;
    Inputs& operator+=(const Inputs& other) {
        count += other.count;
        unnamed << other.unnamed;
        return *this;
    }
};

Inputs InputsOf(QWidget* window) {
    Inputs inputs;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!IsInput(w) || !Reachable(w))
            continue;
        ++inputs.count;
        if (NameOf(w).isEmpty())
            inputs.unnamed << QStringLiteral("\"%1\": %2 (%3)")
                                  .arg(window->windowTitle(), w->objectName(),
                                       QString::fromLatin1(w->metaObject()->className()));
    }
    return inputs;
}

QByteArray Report(const Inputs& inputs) {
    return (QStringLiteral("inputs without an accessible name:\n  ") +
            inputs.unnamed.join(QStringLiteral("\n  ")))
        .toUtf8();
}

}  // namespace

class AccessibleNamesTest : public QObject {
    Q_OBJECT

    QTemporaryDir userSettings_;
    std::unique_ptr<SalesFixture> f_;

  private slots:
    void initTestCase() { vendaro::testing::UseTemporaryUserSettings(userSettings_); }
    void init() { f_ = std::make_unique<SalesFixture>(); }
    void cleanup() { f_.reset(); }

    // The windows made at start-up and those made on first use.
    void everyWindowsInputsAreNamed() {
        QVERIFY(f_->start());
        SalesScreen* sales = f_->form();
        sales->SkladButClick();
        sales->UzaverkaButClick();
        sales->ReportButClick();
        sales->panel()->HledatButClick();
        sales->panel()->VraceniButClick();
        const Screens& screens = f_->shell->screens();
        // Each window this test opens holds inputs of its own: one found empty was not checked.
        const std::pair<const char*, QWidget*> opened[] = {
            {"sales", sales},
            {"settings", screens.settingsScreen.get()},
            {"warehouse", screens.warehouseScreen.get()},
            {"search", screens.Hledat.get()},
            {"refund", screens.Vraceni.get()},
        };
        for (const auto& [what, window] : opened) {
            QVERIFY2(window != nullptr, what);
            QVERIFY2(InputsOf(window).count > 0, what);
        }
        Inputs all;
        for (QWidget* window : QApplication::topLevelWidgets()) all += InputsOf(window);
        QVERIFY2(all.unnamed.isEmpty(), Report(all).constData());
    }

    // The set-up of a new shop, every page of it.
    void setUpInputsAreNamed() {
        QVERIFY(f_->start());
        FirstRunWindow setUp(f_->shell->cashRegister());
        const Inputs inputs = InputsOf(&setUp);
        QVERIFY(inputs.count > 0);
        QVERIFY2(inputs.unnamed.isEmpty(), Report(inputs).constData());
    }

    // The operator's prompts (the quantity question, the e-mail address) name their field by
    // their prompt.
    void promptFieldIsNamed() {
        QtOperator op;
        Inputs inputs;
        bool seen = false;
        QTimer::singleShot(0, this, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr)
                return;
            seen = true;
            inputs = InputsOf(dialog);
            dialog->reject();
        });
        op.prompt("Zadejte množství", "Zadejte množství (včetně desetinné čásky):", "1");
        QVERIFY(seen);
        QVERIFY(inputs.count > 0);
        QVERIFY2(inputs.unnamed.isEmpty(), Report(inputs).constData());
    }
};

QTEST_MAIN(AccessibleNamesTest)
#include "accessible_names_test.moc"
