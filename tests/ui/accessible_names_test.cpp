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
#include "ui/qt_operator.h"
#include "ui/register/sales_panel.h"
#include "ui/register/sales_screen.h"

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

QStringList UnnamedInputs(QWidget* window) {
    QStringList unnamed;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (IsInput(w) && Reachable(w) && NameOf(w).isEmpty())
            unnamed << QStringLiteral("\"%1\": %2 (%3)")
                           .arg(window->windowTitle(), w->objectName(),
                                QString::fromLatin1(w->metaObject()->className()));
    }
    return unnamed;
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
        TForm2* sales = f_->form();
        sales->SkladButClick();
        sales->UzaverkaButClick();
        sales->ReportButClick();
        sales->panel()->HledatButClick();
        QStringList unnamed;
        for (QWidget* window : QApplication::topLevelWidgets()) unnamed << UnnamedInputs(window);
        QVERIFY2(unnamed.isEmpty(), qPrintable(QStringLiteral("inputs without an accessible name:\n  ") +
                                               unnamed.join(QStringLiteral("\n  "))));
    }

    // The set-up of a new shop, every page of it.
    void setUpInputsAreNamed() {
        QVERIFY(f_->start());
        FirstRunWindow setUp(f_->shell->cashRegister());
        const QStringList unnamed = UnnamedInputs(&setUp);
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QStringLiteral("\n  "))));
    }

    // The operator's prompts (the quantity question, the e-mail address) name their field by
    // their prompt.
    void promptFieldIsNamed() {
        QtOperator op;
        QStringList unnamed;
        bool seen = false;
        QTimer::singleShot(0, this, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr)
                return;
            seen = true;
            unnamed = UnnamedInputs(dialog);
            dialog->reject();
        });
        op.prompt("Zadejte množství", "Zadejte množství (včetně desetinné čásky):", "1");
        QVERIFY(seen);
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QStringLiteral("\n  "))));
    }
};

QTEST_MAIN(AccessibleNamesTest)
#include "accessible_names_test.moc"
