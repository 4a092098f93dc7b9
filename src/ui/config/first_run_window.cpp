/*
 * Builds a modal four-page wizard: the pages sit in a stacked widget under a title line, with one
 * on-screen text keyboard and four navigation buttons below. The constructor lists the printers
 * first, builds the pages, fills every field with the answers core proposes for the current
 * settings, data folder and printers, and then opens the first page. fill and answers mirror each
 * other, moving a FirstRunAnswers value into the widgets and back out. Dokončit checks that value
 * and hands it to the register, and Přeskočit asks the register to skip. After a successful write,
 * both copy the manual into the data folder and close the dialog, one accepting and the other
 * rejecting it.
 */
#include "ui/config/first_run_window.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "core/app/cash_register.h"
#include "core/app/data_folder.h"
#include "core/base/errors.h"
#include "core/receipt/receipt_output.h"
#include "core/receipt/receipt_printing.h"
#include "ui/base/text_keyboard.h"
#include "ui/base/touch_style.h"
#include "ui/config/settings_widgets.h"
#include "ui/register/screen_keyboard.h"

namespace vendaro::ui {

namespace {

// Must match the four pages added in the constructor and the entries of kPageTitles. showPage uses
// it to bound the index and to choose between Další and Dokončit.
constexpr int kPages = 4;
const char* const kPageTitles[kPages] = {"Prodejna a hlavička účtenky", "DPH a evidence tržeb",
                                         "Tiskárna účtenek", "Odesílání e-mailů"};

// Explanatory text in a muted colour, wrapped to the page width.
QLabel* Note(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: #455A64;"));
    return label;
}

// A field with its caption as buddy and accessible name, in a row of the grid.
QLineEdit* Field(QGridLayout* grid, int row, const QString& name, const QString& caption, QWidget* parent) {
    // The caption goes in column 0 and the field in column 1 of the given grid row.
    QLineEdit* edit = SettingsEdit(name, parent);
    edit->setAccessibleName(caption);
    grid->addWidget(SettingsCaption(caption + QLatin1Char(':'), edit, parent), row, 0);
    grid->addWidget(edit, row, 1);
    return edit;
}

}  // namespace

FirstRunWindow::FirstRunWindow(CashRegister& cashRegister, QWidget* parent)
    : QDialog(parent), register_(cashRegister) {
    setObjectName(QStringLiteral("FirstRunWindow"));
    ScreenKeyboard::keepOwnKeyboard(*this);
    setWindowTitle(QString::fromUtf8(kFirstRunTitle));
    setModal(true);
    // The smallest register screen is 1024 x 768, with the window's frame and title.
    resize(1000, 720);
    // One stylesheet enlarges the text, check boxes, list rows and push buttons of every page at
    // once.
    setStyleSheet(
        QStringLiteral("QLabel, QLineEdit, QCheckBox, QListWidget { font-size: 13pt; }"
                       "QLabel#Nadpis { font-size: 18pt; font-weight: bold; }"
                       "QCheckBox::indicator { width: 32px; height: 32px; }"
                       "QCheckBox { spacing: 12px; min-height: 48px; }"
                       "QListWidget::item { min-height: 48px; }"
                       "QPushButton { font-size: 14pt; min-height: 52px; padding: 0 20px; }"));

    // The printers are listed before the pages are built, because the printer page fills its list
    // from printers_ and ProposedAnswers takes it to propose a printer.
    printers_ = EnumeratePrinters(register_.printer());

    Nadpis = new QLabel(this);
    Nadpis->setObjectName(QStringLiteral("Nadpis"));
    Stranky = new QStackedWidget(this);
    Stranky->setObjectName(QStringLiteral("Stranky"));
    // The order of these four calls fixes the page indices 0 to 3 that showPage, kPageTitles and
    // the keyboard rule for page 2 rely on.
    Stranky->addWidget(buildShopPage());
    Stranky->addWidget(buildVatPage());
    Stranky->addWidget(buildPrinterPage());
    Stranky->addWidget(buildEmailPage());

    Klavesnice = new TextKeyboard(this);
    // Fixed at 292 px (6 × 44 + 5 × 4 + 8), so switching pages does not resize the keyboard.
    Klavesnice->setFixedHeight(6 * 44 + 5 * 4 + 8);

    Preskocit = new QPushButton(QStringLiteral("Přeskočit"), this);
    Preskocit->setObjectName(QStringLiteral("Preskocit"));
    Zpet = new QPushButton(QStringLiteral("Zpět"), this);
    Zpet->setObjectName(QStringLiteral("Zpet"));
    Dalsi = new QPushButton(QStringLiteral("Další"), this);
    Dalsi->setObjectName(QStringLiteral("Dalsi"));
    Dokoncit = new QPushButton(QStringLiteral("Dokončit"), this);
    Dokoncit->setObjectName(QStringLiteral("Dokoncit"));
    for (QPushButton* b : {Preskocit, Zpet, Dalsi, Dokoncit}) {
        // These buttons never take focus, so the field being typed into stays focused while Zpět
        // or Další is tapped. They are not auto-default either, so Enter typed into a field
        // presses none of them.
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoDefault(false);
        b->setMinimumWidth(160);
    }
    QFont bold = Dokoncit->font();
    bold.setBold(true);
    Dokoncit->setFont(bold);
    Dalsi->setFont(bold);
    connect(Preskocit, &QPushButton::clicked, this, &FirstRunWindow::PreskocitClick);
    // Zpět on the first page and Další on the last would ask for an index outside 0 to 3, which
    // showPage ignores.
    connect(Zpet, &QPushButton::clicked, this, [this] { showPage(Stranky->currentIndex() - 1); });
    connect(Dalsi, &QPushButton::clicked, this, [this] { showPage(Stranky->currentIndex() + 1); });
    connect(Dokoncit, &QPushButton::clicked, this, &FirstRunWindow::DokoncitClick);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Preskocit);
    buttons->addStretch(1);
    buttons->addWidget(Zpet);
    buttons->addWidget(Dalsi);
    buttons->addWidget(Dokoncit);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 10, 16, 10);
    column->setSpacing(8);
    column->addWidget(Nadpis);
    column->addWidget(Stranky, 1);
    column->addWidget(Klavesnice);
    column->addLayout(buttons);

    // Runs only after all four pages exist, because fill writes into every field.
    fill(ProposedAnswers(register_.settings(), register_.dataDir(), printers_));
    showPage(0);
}

QWidget* FirstRunWindow::buildShopPage() {
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    grid->setVerticalSpacing(4);
    Nazev = Field(grid, 0, QStringLiteral("Nazev"), QStringLiteral("Název prodejny"), page);
    Ulice = Field(grid, 1, QStringLiteral("Ulice"), QStringLiteral("Ulice a číslo"), page);
    Obec = Field(grid, 2, QStringLiteral("Obec"), QStringLiteral("PSČ a obec"), page);
    Ico = Field(grid, 3, QStringLiteral("Ico"), QStringLiteral("IČO"), page);
    Dic = Field(grid, 4, QStringLiteral("Dic"), QStringLiteral("DIČ"), page);
    grid->setRowStretch(5, 1);
    return page;
}

QWidget* FirstRunWindow::buildVatPage() {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setSpacing(2);
    PlatceDph = SettingsCheck(QStringLiteral("PlatceDph"), QStringLiteral("Jsem plátce DPH"), page);
    column->addWidget(PlatceDph);
    column->addWidget(
        Note(QStringLiteral("Plátci DPH uvádějí na účtence DPH každé sazby. Sazby od 1. ledna 2024: "
                            "21 % a 12 %."),
             page));
    auto* rates = new QGridLayout;
    rates->setHorizontalSpacing(12);
    // Three rates, matching the three-element arrays that fill and answers loop over.
    for (int i = 0; i < 3; ++i) {
        const int n = i + 1;
        PouzitSazbu[i] =
            SettingsCheck(QStringLiteral("PouzitSazbu%1").arg(n), QStringLiteral("Sazba %1:").arg(n), page);
        PouzitSazbu[i]->setAccessibleName(QStringLiteral("Používat sazbu %1").arg(n));
        Sazba[i] = SettingsEdit(QStringLiteral("Sazba%1").arg(n), page);
        Sazba[i]->setAccessibleName(QStringLiteral("Sazba %1 v procentech").arg(n));
        Sazba[i]->setFixedWidth(100);
        rates->addWidget(PouzitSazbu[i], i, 0);
        rates->addWidget(Sazba[i], i, 1);
        rates->addWidget(new QLabel(QStringLiteral("%"), page), i, 2);
    }
    rates->setColumnStretch(3, 1);
    column->addLayout(rates);
    PouzivatEet = SettingsCheck(QStringLiteral("PouzivatEet"),
                                QStringLiteral("Používat elektronickou evidenci tržeb (EET)"), page);
    column->addWidget(PouzivatEet);
    column->addWidget(Note(QString::fromUtf8(kEetNotRequired), page));
    column->addStretch(1);
    return page;
}

QWidget* FirstRunWindow::buildPrinterPage() {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    Tiskarny = new QListWidget(page);
    Tiskarny->setObjectName(QStringLiteral("Tiskarny"));
    Tiskarny->setAccessibleName(QStringLiteral("Tiskárna účtenek"));
    // Row i of the list is printers_.names[i]; the test print and the stored answer rely on that.
    for (const std::string& name : printers_.names) Tiskarny->addItem(QString::fromStdString(name));
    column->addWidget(new QLabel(QStringLiteral("Tiskárna účtenek:"), page));
    column->addWidget(Tiskarny, 1);
    if (printers_.names.empty())
        column->addWidget(Note(QStringLiteral("V systému není žádná tiskárna. Po jejím přidání ji vyberete "
                                              "v Nastavení na stránce „Tiskárna a Účtenky“."),
                               page));
    auto* row = new QHBoxLayout;
    ZkusebniTisk = SettingsButton(QStringLiteral("ZkusebniTisk"), QStringLiteral("Zkušební tisk"), page);
    // Like the navigation buttons, it never takes focus.
    ZkusebniTisk->setFocusPolicy(Qt::NoFocus);
    connect(ZkusebniTisk, &QPushButton::clicked, this, &FirstRunWindow::ZkusebniTiskClick);
    row->addWidget(ZkusebniTisk);
    row->addStretch(1);
    column->addLayout(row);
    TisknoutUctenky =
        SettingsCheck(QStringLiteral("TisknoutUctenky"), QStringLiteral("Tisknout účtenky"), page);
    PotvrzovatZruseni = SettingsCheck(QStringLiteral("PotvrzovatZruseni"),
                                      QStringLiteral("Před zrušením účtu se zeptat"), page);
    // One row: the page must not grow the window beyond a 768 px screen.
    auto* options = new QHBoxLayout;
    options->setSpacing(24);
    options->addWidget(TisknoutUctenky);
    options->addWidget(PotvrzovatZruseni);
    options->addStretch(1);
    column->addLayout(options);
    return page;
}

QWidget* FirstRunWindow::buildEmailPage() {
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    grid->setVerticalSpacing(4);
    grid->addWidget(
        Note(QStringLiteral("Pokladna posílá e-mailem uzávěrky a účtenky přes SMTP server. Bez serveru "
                            "pole nechte prázdná; nastavit ho lze i později v Nastavení."),
             page),
        0, 0, 1, 2);
    SmtpServer = Field(grid, 1, QStringLiteral("SmtpServer"), QStringLiteral("SMTP server"), page);
    SmtpPort = Field(grid, 2, QStringLiteral("SmtpPort"), QStringLiteral("SMTP port"), page);
    SmtpUzivatel = Field(grid, 3, QStringLiteral("SmtpUzivatel"), QStringLiteral("SMTP uživatel"), page);
    SmtpHeslo = Field(grid, 4, QStringLiteral("SmtpHeslo"), QStringLiteral("SMTP heslo"), page);
    SmtpHeslo->setEchoMode(QLineEdit::Password);
    grid->setRowStretch(5, 1);
    return page;
}

// Sets every field from the answers. answers reads the same fields back, so a field added to one
// must be added to the other.
void FirstRunWindow::fill(const FirstRunAnswers& a) {
    Nazev->setText(QString::fromStdString(a.shopName));
    Ulice->setText(QString::fromStdString(a.street));
    Obec->setText(QString::fromStdString(a.town));
    Ico->setText(QString::fromStdString(a.ico));
    Dic->setText(QString::fromStdString(a.dic));
    PlatceDph->setChecked(a.vatPayer);
    for (std::size_t i = 0; i < 3; ++i) {
        PouzitSazbu[i]->setChecked(a.rateUsed[i]);
        Sazba[i]->setText(QString::fromStdString(a.rates[i]));
    }
    PouzivatEet->setChecked(a.useEet);
    // a.printer is a row of Tiskarny; -1 leaves no printer selected.
    Tiskarny->setCurrentRow(a.printer);
    TisknoutUctenky->setChecked(a.printReceipts);
    PotvrzovatZruseni->setChecked(a.confirmCancel);
    SmtpServer->setText(QString::fromStdString(a.smtpServer));
    SmtpPort->setText(QString::fromStdString(a.smtpPort));
    SmtpUzivatel->setText(QString::fromStdString(a.smtpUser));
    SmtpHeslo->setText(QString::fromStdString(a.smtpPassword));
}

FirstRunAnswers FirstRunWindow::answers() const {
    FirstRunAnswers a;
    a.shopName = Nazev->text().toStdString();
    a.street = Ulice->text().toStdString();
    a.town = Obec->text().toStdString();
    a.ico = Ico->text().toStdString();
    a.dic = Dic->text().toStdString();
    a.vatPayer = PlatceDph->isChecked();
    for (std::size_t i = 0; i < 3; ++i) {
        a.rateUsed[i] = PouzitSazbu[i]->isChecked();
        a.rates[i] = Sazba[i]->text().toStdString();
    }
    a.useEet = PouzivatEet->isChecked();
    // -1 when no printer is selected.
    a.printer = Tiskarny->currentRow();
    a.printReceipts = TisknoutUctenky->isChecked();
    a.confirmCancel = PotvrzovatZruseni->isChecked();
    a.smtpServer = SmtpServer->text().toStdString();
    a.smtpPort = SmtpPort->text().toStdString();
    a.smtpUser = SmtpUzivatel->text().toStdString();
    a.smtpPassword = SmtpHeslo->text().toStdString();
    return a;
}

void FirstRunWindow::showPage(int index) {
    // Out-of-range indices are ignored, which is what stops Zpět before the first page and Další
    // after the last.
    if (index < 0 || index >= kPages)
        return;
    Stranky->setCurrentIndex(index);
    // For index 1 the title reads "2/4  DPH a evidence tržeb".
    Nadpis->setText(
        QStringLiteral("%1/%2  %3").arg(index + 1).arg(kPages).arg(QString::fromUtf8(kPageTitles[index])));
    Zpet->setEnabled(index > 0);
    // Only the last page shows Dokončit; every other page shows Další.
    Dalsi->setVisible(index + 1 < kPages);
    Dokoncit->setVisible(index + 1 == kPages);
    // The printer page has nothing to type.
    Klavesnice->setVisible(index != 2);
    // The keyboard types into the first field of the page until another one is tapped.
    if (auto* first = Stranky->currentWidget()->findChild<QLineEdit*>())
        first->setFocus();
}

void FirstRunWindow::ZkusebniTiskClick() {
    const int row = Tiskarny->currentRow();
    // A row outside printers_.names stops the test with a message. Examples are -1 when nothing is
    // selected, and any row when the system has no printer.
    if (row < 0 || static_cast<std::size_t>(row) >= printers_.names.size()) {
        register_.op().error("Vyberte tiskárnu účtenek.");
        return;
    }
    // In the receipt printer's language (text or ESC/POS), on the printer chosen here.
    Settings chosen = register_.settings();
    chosen.tiskarny = printers_.names;
    chosen.Tiskarna = row;
    // The test page is made from the answers as the pages hold them now.
    PrintOnReceiptPrinter(register_.printer(), register_.op(), chosen, FirstRunTestPrint(answers()));
}

void FirstRunWindow::DokoncitClick() {
    const FirstRunAnswers a = answers();
    // Answers that core rejects are reported, and the dialog stays open on the same page.
    if (const Outcome<> usable = CheckFirstRunAnswers(a); !usable) {
        register_.op().error(usable.message());
        return;
    }
    try {
        // A write failure is reported and the dialog stays open, so the operator can try again or
        // skip.
        register_.finishFirstRun(a, printers_.names);
    } catch (const WriteError& e) {
        register_.op().error(SettingsNotSavedText(e, "Nastavení"));
        return;
    }
    // The manual is copied only after the settings were written. accept then closes the dialog
    // with a positive result.
    CopyManualInto(register_.dataDir(), QCoreApplication::applicationDirPath().toStdString());
    accept();
}

void FirstRunWindow::PreskocitClick() {
    try {
        // skipFirstRun may throw WriteError as well, and the dialog then stays open.
        register_.skipFirstRun(printers_);
    } catch (const WriteError& e) {
        register_.op().error(SettingsNotSavedText(e, "Nastavení"));
        return;
    }
    CopyManualInto(register_.dataDir(), QCoreApplication::applicationDirPath().toStdString());
    // Closes the dialog as rejected, unlike the accept of Dokončit.
    reject();
}

}  // namespace vendaro::ui
