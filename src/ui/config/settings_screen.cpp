#include "ui/config/settings_screen.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "core/app/cash_register.h"
#include "core/base/errors.h"
#include "core/mail/mail_job.h"
#include "core/mail/settings_mail_tests.h"
#include "ui/base/navigator.h"
#include "ui/base/touch_style.h"

namespace vendaro::ui {

namespace {

QLineEdit* Field(const char* name, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setMinimumHeight(kTouchTarget);
    return edit;
}

QWidget* Page(const char* name, QWidget* parent) {
    auto* page = new QWidget(parent);
    page->setObjectName(QString::fromLatin1(name));
    return page;
}

}  // namespace

TForm6::TForm6(CashRegister& cashRegister, Navigator& navigator)
    : QWidget(nullptr, Qt::Window), register_(cashRegister), navigator_(navigator) {
    setObjectName(QStringLiteral("Form6"));
    setWindowTitle(QStringLiteral("Nastavení systému"));
    resize(960, 680);
    // Tabs, check marks and spin arrows drawn for a mouse are too small for a finger.
    setStyleSheet(
        QStringLiteral("QTabBar::tab { min-height: 48px; padding: 0 20px; margin-right: 3px; color: #263238;"
                       " background: #DDE3E7; border: 1px solid #90A4AE; border-bottom: none;"
                       " border-top-left-radius: 6px; border-top-right-radius: 6px; }"
                       "QTabBar::tab:selected { background: #FAFAFA; border-top: 4px solid #2E7D32; }"
                       "QCheckBox::indicator, QRadioButton::indicator { width: 28px; height: 28px; }"
                       "QCheckBox, QRadioButton { spacing: 12px; }"
                       "QSpinBox { padding: 0 48px 0 4px; background: white; border: 1px solid #A8A8A8;"
                       " border-radius: 2px; }"
                       "QSpinBox::up-button, QSpinBox::down-button { width: 48px; }"));

    TABPager = new QTabWidget(this);
    TABPager->setObjectName(QStringLiteral("TABPager"));
    ZakladniNastaveniTab = Page("ZakladniNastaveniTab", TABPager);
    EETTab = buildEetPage();
    TiskTAB = Page("TiskTAB", TABPager);
    EmailTAB = buildEmailPage();
    AdvSmoothTabPage1 = Page("AdvSmoothTabPage1", TABPager);
    buildReceiptMailGroup(AdvSmoothTabPage1);
    TABPager->addTab(ZakladniNastaveniTab, QStringLiteral("Základní nastavení"));
    TABPager->addTab(EETTab, QStringLiteral("Elektronická Evidence Tržeb"));
    TABPager->addTab(TiskTAB, QStringLiteral("Tiskárna a Účtenky"));
    TABPager->addTab(EmailTAB, QStringLiteral("E-Mail"));
    TABPager->addTab(AdvSmoothTabPage1, QStringLiteral("Chování"));
    TABPager->setTabVisible(TABPager->indexOf(ZakladniNastaveniTab), false);

    mInfo = new QPlainTextEdit(EETTab);
    mInfo->setObjectName(QStringLiteral("mInfo"));
    mInfo->hide();

    auto* bottom = new QWidget(this);
    bottom->setObjectName(QStringLiteral("BottomPanel"));
    bottom->setFixedHeight(71);
    auto* bottomRow = new QHBoxLayout(bottom);
    HTMLabel1 = new QLabel(QStringLiteral("Talvora \u00B7 podpora a servis pokladen"), bottom);
    HTMLabel1->setObjectName(QStringLiteral("HTMLabel1"));
    HTMLabel1->setAlignment(Qt::AlignCenter);
    UlozitKonfiguraci = new QPushButton(QStringLiteral("Uložit a zavřít"), bottom);
    UlozitKonfiguraci->setObjectName(QStringLiteral("UlozitKonfiguraci"));
    UlozitKonfiguraci->setMinimumHeight(kTouchTarget + 4);
    // Saving comes with the complete form: a save from this partial one would be misleading.
    UlozitKonfiguraci->setEnabled(false);
    bottomRow->addWidget(HTMLabel1, 1);
    bottomRow->addWidget(UlozitKonfiguraci);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(6, 6, 6, 0);
    column->addWidget(TABPager, 1);
    column->addWidget(bottom);

    bindEdits();
    bindEetEdits();
    showSettings();
}

QWidget* TForm6::buildEmailPage() {
    QWidget* page = Page("EmailTAB", TABPager);
    EMail = Field("EMail", page);
    SMTPServerUser = Field("SMTPServerUser", page);
    SMTPUserNameUser = Field("SMTPUserNameUser", page);
    SMTPPortUser = Field("SMTPPortUser", page);
    SMTPPortUser->setValidator(new QIntValidator(0, 65535, SMTPPortUser));
    SMTPPasswordUser = Field("SMTPPasswordUser", page);
    SMTPPasswordUser->setEchoMode(QLineEdit::Password);
    TestEmailuBut = new QPushButton(QStringLiteral("Test"), page);
    TestEmailuBut->setObjectName(QStringLiteral("TestEmailuBut"));
    TestEmailuBut->setMinimumSize(160, kTouchTarget);
    TestEmailuBut->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(TestEmailuBut, &QPushButton::clicked, this, &TForm6::TestEmailuButClick);

    auto* form = new QFormLayout(page);
    form->setContentsMargins(18, 18, 18, 18);
    form->setVerticalSpacing(12);
    form->addRow(QStringLiteral("E-Mail:"), EMail);
    form->addRow(QStringLiteral("SMTP server:"), SMTPServerUser);
    form->addRow(QStringLiteral("SMTP uživatel:"), SMTPUserNameUser);
    form->addRow(QStringLiteral("SMTP Port:"), SMTPPortUser);
    form->addRow(QStringLiteral("SMTP heslo:"), SMTPPasswordUser);
    form->addRow(QString(), TestEmailuBut);
    // Each caption level with the middle of its tall field.
    for (QWidget* field : {EMail, SMTPServerUser, SMTPUserNameUser, SMTPPortUser, SMTPPasswordUser})
        if (auto* label = qobject_cast<QLabel*>(form->labelForField(field))) {
            label->setMinimumHeight(kTouchTarget);
            label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        }
    return page;
}

void TForm6::buildReceiptMailGroup(QWidget* page) {
    PosilatUctenkyEmailem = new QCheckBox(QStringLiteral("Posílat všechny účtenky e-mailem na: "), page);
    PosilatUctenkyEmailem->setObjectName(QStringLiteral("PosilatUctenkyEmailem"));
    PosilatUctenkyEmailem->setMinimumHeight(kTouchTarget);
    AdresaEmailemUctenky = Field("AdresaEmailemUctenky", page);
    OdeslatUcetEmailemBut = new QPushButton(QStringLiteral("Test"), page);
    OdeslatUcetEmailemBut->setObjectName(QStringLiteral("OdeslatUcetEmailemBut"));
    OdeslatUcetEmailemBut->setMinimumHeight(kTouchTarget);
    connect(OdeslatUcetEmailemBut, &QPushButton::clicked, this, &TForm6::OdeslatUcetEmailemButClick);

    // The address on a row of its own: beside the long caption it would be squeezed to nothing.
    AdresaEmailemUctenky->setMinimumWidth(320);
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    auto* addressLabel = new QLabel(QStringLiteral("E-Mail:"), page);
    addressLabel->setBuddy(AdresaEmailemUctenky);
    row->addWidget(addressLabel);
    row->addWidget(AdresaEmailemUctenky, 1);
    row->addWidget(OdeslatUcetEmailemBut);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(12);
    column->addWidget(PosilatUctenkyEmailem);
    column->addLayout(row);
    column->addStretch(1);
}

void TForm6::TestEmailuButClick() {
    SendTestMail(register_.email(), register_.settings(), register_.op(), register_.waiting());
}

void TForm6::OdeslatUcetEmailemButClick() {
    const bool sent = SendReceiptMailTest(register_.email(), register_.settings(), register_.op(),
                                          register_.waiting(), register_.dataDir());
    OdeslatUcetEmailemBut->setText(QString::fromStdString(ReceiptMailCaption(sent)));
}

void TForm6::PosilatUctenkyEmailemClick() {
    AdresaEmailemUctenky->setEnabled(PosilatUctenkyEmailem->isChecked());
}

// Edits act on the live settings at once, as the operator types.
void TForm6::bindEdits() {
    Settings& s = register_.settings();
    connect(EMail, &QLineEdit::textEdited, this, [&s](const QString& t) { s.EMail = t.toStdString(); });
    connect(SMTPServerUser, &QLineEdit::textEdited, this,
            [&s](const QString& t) { s.SMTPServer = t.toStdString(); });
    connect(SMTPUserNameUser, &QLineEdit::textEdited, this,
            [&s](const QString& t) { s.SMTPUserName = t.toStdString(); });
    connect(SMTPPasswordUser, &QLineEdit::textEdited, this,
            [&s](const QString& t) { s.SMTPPassWord = t.toStdString(); });
    connect(PosilatUctenkyEmailem, &QCheckBox::clicked, this, [this, &s](bool on) {
        s.PosilatUctenkyEmailem = on;
        PosilatUctenkyEmailemClick();
    });
    connect(AdresaEmailemUctenky, &QLineEdit::textEdited, this,
            [&s](const QString& t) { s.AdresaEmailemUctenky = t.toStdString(); });
    connect(SMTPPortUser, &QLineEdit::textEdited, this, [&s](const QString& t) {
        // An unfinished number (e.g. an empty field) keeps the last valid port.
        try {
            s.SMTPPort = ParseIntegerField(t.toStdString());
        } catch (const ConversionError&) {
        }
    });
}

void TForm6::showSettings() {
    const Settings& s = register_.settings();
    EMail->setText(QString::fromStdString(s.EMail));
    SMTPServerUser->setText(QString::fromStdString(s.SMTPServer));
    SMTPUserNameUser->setText(QString::fromStdString(s.SMTPUserName));
    SMTPPortUser->setText(QString::number(s.SMTPPort));
    SMTPPasswordUser->setText(QString::fromStdString(s.SMTPPassWord));
    PosilatUctenkyEmailem->setChecked(s.PosilatUctenkyEmailem);
    AdresaEmailemUctenky->setText(QString::fromStdString(s.AdresaEmailemUctenky));
    PosilatUctenkyEmailemClick();
    showEetSettings();
}

void TForm6::closeEvent(QCloseEvent* event) {
    event->accept();
    navigator_.show(Screen::Sales);
}

}  // namespace vendaro::ui
