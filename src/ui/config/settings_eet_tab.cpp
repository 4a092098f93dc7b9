// The settings screen's page "Elektronická Evidence Tržeb": the EET settings bound to the live
// settings, and the working fields and entry points of the EET step (hidden).
#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "core/app/cash_register.h"
#include "core/base/errors.h"
#include "core/base/operator_seam.h"
#include "core/config/settings.h"
#include "core/eet/register_eet_step.h"
#include "ui/base/touch_style.h"
#include "ui/config/settings_screen.h"
#include "ui/config/settings_widgets.h"

namespace vendaro::ui {

namespace {

// Makes a hidden label that carries an object name, so it can be found by that name, and is owned
// by its parent. The EET step's result fields are made this way, and showEetStep fills them.
QLabel* Hidden(const char* name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->hide();
    return label;
}

// Makes a hidden button that is still connected to its slot below, so a call to click() fires it
// even though it is never shown.
QPushButton* HiddenButton(const char* name, const QString& caption, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->hide();
    return button;
}

}  // namespace

SettingsScreen::~SettingsScreen() = default;

// Makes every control with page as its parent, so the page owns them. It lays them out and then
// binds each setting key to its control. Keys mostly match object names; BeznyRezim is the
// exception and is bound to "EETBeznyRezim". Prvni_zaslani, Overeni and OFFLine are not bound
// here, so they do not pass to or from the settings.
QWidget* SettingsScreen::buildEetPage() {
    auto* page = new QWidget;

    EETCertUser = SettingsEdit("EETCertUser", page);
    EETCertUserBrowse = new QPushButton(QStringLiteral("…"), page);
    EETCertUserBrowse->setObjectName(QStringLiteral("EETCertUserBrowse"));
    EETCertUserBrowse->setMinimumSize(kTouchTarget, kTouchTarget);
    // The "…" button fills EETCertUser with a file chosen in a dialog.
    connect(EETCertUserBrowse, &QPushButton::clicked, this, &SettingsScreen::EETCertUserBrowseClick);
    EETCertUserPass = SettingsEdit("EETCertUserPass", page);
    // The password is a secret: never shown in clear.
    EETCertUserPass->setEchoMode(QLineEdit::Password);
    EETDic = SettingsEdit("EETDic", page);
    EETDICPoverujiciho = SettingsEdit("EETDICPoverujiciho", page);
    // A spin box, not a line edit, so the ID can only be entered as a whole number.
    EETIDProvozovny = new QSpinBox(page);
    EETIDProvozovny->setObjectName(QStringLiteral("EETIDProvozovny"));
    EETIDProvozovny->setMinimumHeight(kTouchTarget);
    EETIDPokladny = SettingsEdit("EETIDPokladny", page);
    EETAdresaTestovaci = SettingsEdit("EETAdresaTestovaci", page);
    EETAdresaOstry = SettingsEdit("EETAdresaOstry", page);
    EETCertifikatServeru = SettingsEdit("EETCertifikatServeru", page);

    // Both radio buttons share the Rezim group as parent, so they are mutually exclusive. Each is
    // still bound to its own key, "Testovaci" or "Ostry".
    Rezim = new QGroupBox(QStringLiteral(" Režim: "), page);
    Rezim->setObjectName(QStringLiteral("Rezim"));
    Testovaci = new QRadioButton(QStringLiteral("Testovací"), Rezim);
    Testovaci->setObjectName(QStringLiteral("Testovaci"));
    Ostry = new QRadioButton(QStringLiteral("Ostrý"), Rezim);
    Ostry->setObjectName(QStringLiteral("Ostry"));
    auto* modes = new QHBoxLayout(Rezim);
    modes->addWidget(Testovaci);
    modes->addWidget(Ostry);
    modes->addStretch(1);

    BezDPH = SettingsCheck("BezDPH", QStringLiteral("Nejsem plátce DPH"), page);
    PouzivatEET = SettingsCheck("PouzivatEET", QStringLiteral("Používat Elektronickou Evidenci Tržeb"), page);
    // Copy the check box's font and make the copy bold, so the "use EET" switch stands out from
    // BezDPH.
    QFont bold = PouzivatEET->font();
    bold.setBold(true);
    PouzivatEET->setFont(bold);

    // Working fields of the EET step: never shown.
    BeznyRezim = SettingsCheck("BeznyRezim", QStringLiteral("Běžný režim"), page);
    BeznyRezim->hide();
    Prvni_zaslani = SettingsCheck("Prvni_zaslani", QStringLiteral("První zaslání"), page);
    // Starts checked and is not bound, so it keeps this value unless the EET step's code changes
    // it.
    Prvni_zaslani->setChecked(true);
    Prvni_zaslani->hide();
    Overeni = SettingsCheck("Overeni", QStringLiteral("Overeni"), page);
    Overeni->hide();
    OFFLine = SettingsCheck("OFFLine", QStringLiteral("OFFLine"), page);
    OFFLine->hide();
    InitPoplatnika = HiddenButton("InitPoplatnika", QStringLiteral("Init Poplatníka"), page);
    connect(InitPoplatnika, &QPushButton::clicked, this, &SettingsScreen::InitPoplatnikaClick);
    OdeslatPrimo = HiddenButton("OdeslatPrimo", QStringLiteral("Odeslat přímo"), page);
    connect(OdeslatPrimo, &QPushButton::clicked, this, &SettingsScreen::OdeslatPrimoClick);
    // These labels receive the result text and codes in showEetStep.
    lRes = Hidden("lRes", page);
    FIK = Hidden("FIK", page);
    BKP = Hidden("BKP", page);
    PKP = Hidden("PKP", page);

    auto* certRow = new QHBoxLayout;
    certRow->addWidget(EETCertUser, 1);
    certRow->addWidget(EETCertUserBrowse);
    // Two short fields share a row so the whole page fits a 1024 x 768 screen with touch-sized rows.
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(6);
    // Only the field columns 1 and 3 stretch, so the caption columns 0 and 2 stay at their natural
    // width.
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    // Each caption is its field's buddy: the field's accessible name, read out and found by it.
    const auto label = [page](const char* text, QWidget* field) {
        auto* caption = new QLabel(QString::fromUtf8(text), page);
        caption->setBuddy(field);
        return caption;
    };
    // Puts one field across columns 1 to 3, for values too long to share a row.
    const auto wide = [&grid, &label](int row, const char* text, QWidget* field) {
        grid->addWidget(label(text, field), row, 0);
        grid->addWidget(field, row, 1, 1, 3);
    };
    // Row 0 is added by hand because the certificate edit sits inside certRow, a layout, and the
    // wide lambda only takes a widget.
    grid->addWidget(label("Uživatelský certifikát:", EETCertUser), 0, 0);
    grid->addLayout(certRow, 0, 1, 1, 3);
    // The button's caption "…" says nothing, so its accessible name says what it does.
    EETCertUserBrowse->setAccessibleName(QStringLiteral("Vybrat uživatelský certifikát"));
    wide(1, "Heslo k certifikátu:", EETCertUserPass);
    grid->addWidget(label("DIČ poplatníka:", EETDic), 2, 0);
    grid->addWidget(EETDic, 2, 1);
    grid->addWidget(label("DIČ pověřujícího:", EETDICPoverujiciho), 2, 2);
    grid->addWidget(EETDICPoverujiciho, 2, 3);
    grid->addWidget(label("ID Provozovny:", EETIDProvozovny), 3, 0);
    grid->addWidget(EETIDProvozovny, 3, 1);
    grid->addWidget(label("ID Pokladního zařízení:", EETIDPokladny), 3, 2);
    grid->addWidget(EETIDPokladny, 3, 3);
    wide(4, "Adresa testovací:", EETAdresaTestovaci);
    wide(5, "Adresa ostrá:", EETAdresaOstry);
    wide(6, "Certifikát serveru:", EETCertifikatServeru);

    Testovaci->setMinimumHeight(kTouchTarget);
    Ostry->setMinimumHeight(kTouchTarget);
    modes->setContentsMargins(12, 0, 12, 0);
    modes->setSpacing(24);
    auto* checks = new QVBoxLayout;
    checks->setSpacing(6);
    checks->addWidget(BezDPH);
    checks->addWidget(PouzivatEET);
    auto* bottomRow = new QHBoxLayout;
    bottomRow->setSpacing(24);
    bottomRow->addWidget(Rezim);
    bottomRow->addLayout(checks, 1);

    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(18, 12, 18, 12);
    column->setSpacing(10);
    column->addLayout(grid);
    column->addLayout(bottomRow);
    column->addStretch(1);

    // Each bind links a control to a setting key. The hidden BeznyRezim is bound too, so its value
    // is still stored and loaded.
    bind("PouzivatEET", PouzivatEET);
    bind("EETCertUser", EETCertUser);
    bind("EETCertUserPass", EETCertUserPass);
    bind("EETDic", EETDic);
    bind("EETDICPoverujiciho", EETDICPoverujiciho);
    bind("EETIDPokladny", EETIDPokladny);
    bind("EETBeznyRezim", BeznyRezim);
    bind("BezDPH", BezDPH);
    bind("EETIDProvozovny", EETIDProvozovny);
    bind("Testovaci", Testovaci);
    bind("Ostry", Ostry);
    bind("EETAdresaTestovaci", EETAdresaTestovaci);
    bind("EETAdresaOstry", EETAdresaOstry);
    bind("EETCertifikatServeru", EETCertifikatServeru);
    return page;
}

// The working fields of the EET step that are no settings.
void SettingsScreen::bindEetWorkingFields() {
    // clicked is emitted only for user clicks, not for setChecked, so only the operator's choice
    // reaches the step's Overeni and OFFLine flags.
    connect(Overeni, &QCheckBox::clicked, this, [this](bool on) { register_.eetStep().Overeni = on; });
    connect(OFFLine, &QCheckBox::clicked, this, [this](bool on) { register_.eetStep().OFFLine = on; });
}

void SettingsScreen::EETCertUserBrowseClick() {
    // The dialog opens at the current path and shows only *.p12 files.
    const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("Uživatelský certifikát"),
                                                      EETCertUser->text(), QStringLiteral("*.p12"));
    // If the dialog is cancelled it returns an empty string, and the current path is kept.
    if (file.isEmpty())
        return;
    EETCertUser->setText(file);
}

void SettingsScreen::InitPoplatnikaClick() {
    // Asked for: the certificate's notice is told again.
    register_.eetStep().initialiseTaxpayer(draft_, true);
}

void SettingsScreen::OdeslatPrimoClick() {
    // Resends the register's last sale; no value from this page is passed in.
    register_.sendLastSaleAgain();
}

// Copies the step's result strings into the hidden labels. The diagnostics are joined into one
// line each in mInfo, which replaces any earlier text; if there are no diagnostics, mInfo is
// cleared.
void SettingsScreen::showEetStep(const RegisterEetStep& step) {
    lRes->setText(QString::fromStdString(step.resultText));
    FIK->setText(QString::fromStdString(step.FIK));
    BKP->setText(QString::fromStdString(step.BKP));
    PKP->setText(QString::fromStdString(step.PKP));
    QStringList lines;
    for (const std::string& line : step.diagnostics) lines << QString::fromStdString(line);
    mInfo->setPlainText(lines.join(QLatin1Char('\n')));
}

}  // namespace vendaro::ui
