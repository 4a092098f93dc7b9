// The settings screen's page "Tiskárna a Účtenky": receipt header and footer, VAT rates and
// coefficients, the receipt's layout and number, and the choice of printers.
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "core/app/cash_register.h"
#include "core/config/vat_kinds.h"
#include "core/receipt/code_page.h"
#include "core/receipt/receipt_output.h"
#include "core/receipt/receipt_printing.h"
#include "core/register/account_receipt.h"
#include "ui/base/touch_style.h"
#include "ui/config/settings_screen.h"
#include "ui/config/settings_widgets.h"

namespace vendaro::ui {

namespace {

// Builds names such as ("UseD", 3) → "UseD3". The number is not padded, so n = 10 gives "UseD10".
QString Numbered(const char* stem, int n) {
    return QString::fromLatin1(stem) + QString::number(n);
}

}  // namespace

// Builds the printing page. Every control is parented to page or to one of its group boxes, and
// each one is bound to its settings key. The groups are created in one order but stacked in
// another (see the column at the end).
QWidget* SettingsScreen::buildPrintPage() {
    auto* page = new QWidget;

    // Header and footer side by side.
    auto* texts = new QHBoxLayout;
    texts->setSpacing(16);
    // The lambda fills four edits into the caller's array, which must hold at least 4. It captures
    // texts and page by reference, so it is used only inside this function.
    const auto lines = [&](const QString& title, const char* stem, QLineEdit** edits) {
        auto* group = new QGroupBox(title, page);
        auto* grid = new QGridLayout(group);
        grid->setVerticalSpacing(4);
        for (int i = 0; i < 4; ++i) {
            // The object name and the settings key are the same string: "UcetHlavickaRadek1" to
            // "UcetHlavickaRadek4", and the same pattern for the footer.
            edits[i] = SettingsEdit(Numbered(stem, i + 1), group);
            auto* label = SettingsCaption(QStringLiteral("Řádek %1.:").arg(i + 1), edits[i], group);
            // Two pages of "Řádek 1.:" would read the same: the accessible name says which.
            edits[i]->setAccessibleName(QStringLiteral("%1 řádek %2").arg(title.chopped(1)).arg(i + 1));
            grid->addWidget(label, i, 0);
            grid->addWidget(edits[i], i, 1);
            // The QByteArray from toLatin1() is a temporary, so the pointer from constData() stays
            // valid only until bind returns.
            bind(Numbered(stem, i + 1).toLatin1().constData(), edits[i]);
        }
        texts->addWidget(group, 1);
    };
    lines(QStringLiteral("Hlavička účtenky:"), "UcetHlavickaRadek", UcetHlavickaRadek);
    lines(QStringLiteral("Patička účtenky:"), "UcetPatickaRadek", UcetPatickaRadek);

    // VAT rates: use box, rate, coefficient box, coefficient.
    auto* rates = new QGroupBox(QStringLiteral("Sazby DPH:"), page);
    auto* rateGrid = new QGridLayout(rates);
    rateGrid->setVerticalSpacing(4);
    rateGrid->setHorizontalSpacing(10);
    // Five rates: array indexes 0 to 4, names and keys suffixed 1 to 5.
    for (int i = 0; i < 5; ++i) {
        const int n = i + 1;
        UseD[i] = SettingsCheck(Numbered("UseD", n), QString(), rates);
        UseD[i]->setAccessibleName(QStringLiteral("Používat sazbu %1").arg(n));
        DPHSazba[i] = SettingsEdit(Numbered("DPHSazba", n), rates);
        DPHSazba[i]->setPlaceholderText(QStringLiteral("0"));
        DPHSazba[i]->setFixedWidth(90);
        K[i] = SettingsCheck(Numbered("K", n), QStringLiteral("Koeficient"), rates);
        K[i]->setAccessibleName(QStringLiteral("Koeficient sazby %1").arg(n));
        Koef[i] = SettingsEdit(Numbered("Koef", n), rates);
        Koef[i]->setPlaceholderText(QStringLiteral("0"));
        Koef[i]->setFixedWidth(140);
        // The kind decides the rate's fields in the EET message; the list's index is the stored value.
        DPHDruh[i] = new QComboBox(rates);
        DPHDruh[i]->setObjectName(Numbered("DPHDruh", n));
        DPHDruh[i]->setMinimumHeight(kTouchTarget);
        DPHDruh[i]->addItem(QStringLiteral("bez druhu"));
        for (int kind = kVatKindBasic; kind <= kVatKindSecondReduced; ++kind)
            DPHDruh[i]->addItem(QString::fromUtf8(VatKindName(kind)));
        DPHDruh[i]->setAccessibleName(QStringLiteral("Druh sazby %1").arg(n));
        auto* rateLabel = SettingsCaption(QStringLiteral("Sazba %1.:").arg(n), DPHSazba[i], rates);
        auto* valueLabel = SettingsCaption(QStringLiteral("Hodnota:"), Koef[i], rates);
        Koef[i]->setAccessibleName(QStringLiteral("Hodnota koeficientu sazby %1").arg(n));
        rateGrid->addWidget(UseD[i], i, 0);
        rateGrid->addWidget(rateLabel, i, 1);
        rateGrid->addWidget(DPHSazba[i], i, 2);
        // The percent sign is an unnamed label that is not kept as a member; only the layout
        // places it.
        rateGrid->addWidget(new QLabel(QStringLiteral("%"), rates), i, 3);
        rateGrid->addWidget(DPHDruh[i], i, 4);
        rateGrid->addWidget(K[i], i, 5);
        rateGrid->addWidget(valueLabel, i, 6);
        rateGrid->addWidget(Koef[i], i, 7);
        bind(Numbered("UseD", n).toLatin1().constData(), UseD[i]);
        bind(Numbered("DPHSazba", n).toLatin1().constData(), DPHSazba[i]);
        bind(Numbered("DPHDruh", n).toLatin1().constData(), DPHDruh[i]);
        bind(Numbered("K", n).toLatin1().constData(), K[i]);
        bind(Numbered("Koef", n).toLatin1().constData(), Koef[i]);
    }
    // The empty column 8 takes all spare width, so the rate rows stay packed to the left.
    rateGrid->setColumnStretch(8, 1);

    // The receipt's layout and number.
    auto* layoutBox = new QGroupBox(QStringLiteral("Účtenka:"), page);
    auto* layoutGrid = new QGridLayout(layoutBox);
    layoutGrid->setVerticalSpacing(4);
    Mena = SettingsEdit(QStringLiteral("Mena"), layoutBox);
    // The object name "CharsPerLineEdit" differs from the key "CharsPerLine" bound below.
    // Searching for one will not find the other.
    CharsPerLine = SettingsSpin(QStringLiteral("CharsPerLineEdit"), layoutBox);
    // The button is found by the object name "SpeedButton3"; its accessible name gives it a
    // readable label.
    lineWidthTestButton = SettingsButton(QStringLiteral("SpeedButton3"), QStringLiteral("Test"), layoutBox);
    lineWidthTestButton->setAccessibleName(QStringLiteral("Test počtu znaků na řádek"));
    connect(lineWidthTestButton, &QPushButton::clicked, this, &SettingsScreen::lineWidthTestClick);
    OddelujiciZnak = SettingsEdit(QStringLiteral("OddelujiciZnak"), layoutBox);
    OddelujiciZnak->setToolTip(
        QStringLiteral("Tento znak je použit při tisku jako oddělující sada znaků, "
                       "tvořících oddělující čáru na účtence"));
    OddZnaku = SettingsSpin(QStringLiteral("OddZnaku"), layoutBox);
    ePor = SettingsEdit(QStringLiteral("ePor"), layoutBox);
    layoutGrid->addWidget(SettingsCaption(QStringLiteral("Měna:"), Mena, layoutBox), 0, 0);
    layoutGrid->addWidget(Mena, 0, 1);
    layoutGrid->addWidget(SettingsCaption(QStringLiteral("Poř. č. účtenky:"), ePor, layoutBox), 0, 2);
    layoutGrid->addWidget(ePor, 0, 3, 1, 2);
    layoutGrid->addWidget(SettingsCaption(QStringLiteral("Znaků na řádek:"), CharsPerLine, layoutBox), 1, 0);
    layoutGrid->addWidget(CharsPerLine, 1, 1);
    layoutGrid->addWidget(lineWidthTestButton, 1, 2);
    layoutGrid->addWidget(SettingsCaption(QStringLiteral("Oddělující znak:"), OddelujiciZnak, layoutBox), 2,
                          0);
    layoutGrid->addWidget(OddelujiciZnak, 2, 1);
    layoutGrid->addWidget(SettingsCaption(QStringLiteral("Odd. znaků:"), OddZnaku, layoutBox), 2, 2);
    layoutGrid->addWidget(OddZnaku, 2, 3, 1, 2);
    layoutGrid->setColumnStretch(1, 1);
    layoutGrid->setColumnStretch(3, 1);
    bind("Mena", Mena);
    bind("CharsPerLine", CharsPerLine);
    bind("OddelujiciZnak", OddelujiciZnak);
    bind("OddZnaku", OddZnaku);
    bind("ePor", ePor);

    PouzitDPH = SettingsCheck(QStringLiteral("PouzitDPH"), QStringLiteral("Používat DPH"), page);
    MatematickyOdpocet = SettingsCheck(QStringLiteral("MatematickyOdpocet"),
                                       QStringLiteral("Používat matematický odpočet DPH sazeb"), page);
    Zaokrouhlovat = SettingsCheck(QStringLiteral("Zaokrouhlovat"),
                                  QStringLiteral("Přidat zaokrouhlenou celkovou cenu"), page);
    // toggled, unlike clicked, is also emitted when the box is checked from code, so the
    // coefficient fields are enabled or disabled for any change of state.
    connect(MatematickyOdpocet, &QCheckBox::toggled, this, &SettingsScreen::MatematickyOdpocetClick);
    bind("PouzitDPH", PouzitDPH);
    bind("MatematickyOdpocet", MatematickyOdpocet);
    bind("Zaokrouhlovat", Zaokrouhlovat);
    auto* tip =
        new QLabel(QStringLiteral("Tip: Odpočtový koeficient se v ČR nesmí používat od 1.10.2019 !!!"), page);
    tip->setStyleSheet(QStringLiteral("color: #B71C1C; font-weight: bold;"));
    DefaultniKoeficienty = SettingsButton(QStringLiteral("DefaultniKoeficienty"),
                                          QStringLiteral("Defaultní koeficienty CZ"), page);
    DefaultniKoeficienty->setToolTip(
        QStringLiteral("Kliknutím nastavíte platné odpočtové koeficienty pro ČR pro rok 2017"));
    connect(DefaultniKoeficienty, &QPushButton::clicked, this, &SettingsScreen::DefaultniKoeficientyClick);

    // The VAT switches below the rates: beside them the page would be wider than the screen.
    auto* vatChecks = new QGridLayout;
    vatChecks->setHorizontalSpacing(24);
    vatChecks->setVerticalSpacing(2);
    vatChecks->addWidget(PouzitDPH, 0, 0);
    vatChecks->addWidget(Zaokrouhlovat, 0, 1);
    vatChecks->addWidget(MatematickyOdpocet, 1, 0);
    vatChecks->addWidget(DefaultniKoeficienty, 1, 1, Qt::AlignLeft);
    vatChecks->addWidget(tip, 2, 0, 1, 2);
    vatChecks->setColumnStretch(1, 1);

    // Printers: the receipt and report printer, and the system's own default.
    auto* printers = new QGroupBox(QStringLiteral("Tiskárny:"), page);
    auto* printerGrid = new QGridLayout(printers);
    printerGrid->setVerticalSpacing(4);
    // The combo's key is "Tiskarna", not its object name "tiskarny".
    tiskarny = new QComboBox(printers);
    tiskarny->setObjectName(QStringLiteral("tiskarny"));
    tiskarny->setMinimumHeight(kTouchTarget);
    VychoziTiskarna = new QComboBox(printers);
    VychoziTiskarna->setObjectName(QStringLiteral("VychoziTiskarna"));
    VychoziTiskarna->setMinimumHeight(kTouchTarget);
    NastavTiskarnu = SettingsButton(QStringLiteral("NastavTiskarnu"), QStringLiteral("Nastavit"), printers);
    NastavTiskarnu->setAccessibleName(QStringLiteral("Nastavit tiskárnu účtenek jako výchozí"));
    VratTiskarnu = SettingsButton(QStringLiteral("VratTiskarnu"), QStringLiteral("Vrátit"), printers);
    VratTiskarnu->setAccessibleName(QStringLiteral("Vrátit výchozí tiskárnu systému"));
    // Both printer buttons act at once through the register's printer, using draft_.
    connect(NastavTiskarnu, &QPushButton::clicked, this, &SettingsScreen::NastavTiskarnuClick);
    connect(VratTiskarnu, &QPushButton::clicked, this, &SettingsScreen::VratTiskarnuClick);
    printerGrid->addWidget(SettingsCaption(QStringLiteral("Tiskárna účtenek a reportu:"), tiskarny, printers),
                           0, 0);
    printerGrid->addWidget(tiskarny, 0, 1);
    printerGrid->addWidget(NastavTiskarnu, 0, 2);
    printerGrid->addWidget(
        SettingsCaption(QStringLiteral("Výchozí tiskárna systému:"), VychoziTiskarna, printers), 1, 0);
    printerGrid->addWidget(VychoziTiskarna, 1, 1);
    printerGrid->addWidget(VratTiskarnu, 1, 2);
    printerGrid->setColumnStretch(1, 1);
    bind("Tiskarna", tiskarny);
    bind("VychoziTiskarna", VychoziTiskarna);

    // The ESC/POS group is built in its own method, and its bindings are made there.
    auto* escPos = buildEscPosBox(page);

    // The order of the stack: printers, ESC/POS, header and footer, rates, VAT switches, receipt
    // layout; the final stretch keeps them at the top.
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(12, 4, 12, 12);
    column->setSpacing(8);
    column->addWidget(printers);
    column->addWidget(escPos);
    column->addLayout(texts);
    column->addWidget(rates);
    column->addLayout(vatChecks);
    column->addWidget(layoutBox);
    column->addStretch(1);
    return page;
}

// Builds the ESC/POS group. The order of the combo items matters: TypTiskarny's index is compared
// with PrinterType, and EscPosKodovani's index is cast to CodePage.
QGroupBox* SettingsScreen::buildEscPosBox(QWidget* page) {
    auto* box = new QGroupBox(QStringLiteral("Tiskárna účtenek ESC/POS:"), page);
    auto* grid = new QGridLayout(box);
    grid->setVerticalSpacing(4);
    grid->setHorizontalSpacing(10);
    // Each combo is filled from a list in the given order, so item i has index i.
    const auto list = [&](const char* name, std::initializer_list<const char*> items) {
        auto* combo = new QComboBox(box);
        combo->setObjectName(QString::fromLatin1(name));
        combo->setMinimumHeight(kTouchTarget);
        for (const char* item : items) combo->addItem(QString::fromUtf8(item));
        return combo;
    };
    // Index 0 is the text printer and index 1 is ESC/POS. TypTiskarnyChange compares the index
    // with PrinterType::EscPos.
    TypTiskarny = list("TypTiskarny", {"Text (CUPS)", "ESC/POS"});
    // The index is cast to CodePage, with UTF-8 last. Its position must match CodePage::Utf8.
    EscPosKodovani = list("EscPosKodovani", {"CP852", "Windows-1250", "UTF-8 tiskárny"});
    EscPosOrez = list("EscPosOrez", {"Bez odstřihu", "Úplný odstřih", "Částečný odstřih"});
    EscPosCisloStranky = SettingsSpin(QStringLiteral("EscPosCisloStranky"), box);
    EscPosCisloStranky->setToolTip(
        QStringLiteral("Číslo, pod kterým tiskárna stránku zná (příkaz ESC t); "
                       "najdete je v jejím návodu nebo na jejím autotestu"));
    EscPosSirkaBodu = SettingsSpin(QStringLiteral("EscPosSirkaBodu"), box);
    EscPosSirkaBodu->setToolTip(QStringLiteral("Šířka tisku v bodech: 384 pro papír 58 mm, 576 pro 80 mm"));
    EscPosZasuvka =
        SettingsCheck(QStringLiteral("EscPosZasuvka"), QStringLiteral("Pokladní zásuvka u tiskárny"), box);
    EscPosQRPlatba =
        SettingsCheck(QStringLiteral("EscPosQRPlatba"), QStringLiteral("QR platba na účtence"), box);
    EscPosLogo = SettingsEdit(QStringLiteral("EscPosLogo"), box);
    EscPosLogo->setPlaceholderText(QStringLiteral("bez loga"));
    ZkusebniTiskBut = SettingsButton(QStringLiteral("ZkusebniTiskBut"), QStringLiteral("Zkušební tisk"), box);
    ZkusebniTiskBut->setAccessibleName(QStringLiteral("Zkušební tisk kódové stránky"));
    OtevritZasuvkuBut =
        SettingsButton(QStringLiteral("OtevritZasuvkuBut"), QStringLiteral("Otevřít zásuvku"), box);
    // Any change of printer type, including one made from code, updates which controls are
    // enabled.
    connect(TypTiskarny, &QComboBox::currentIndexChanged, this, &SettingsScreen::TypTiskarnyChange);
    // activated is emitted only for the user's pick, so the usual page number is filled in only
    // then. currentIndexChanged also fires for changes made from code, and it only updates the
    // enabled state. A stored page number therefore survives when the settings are loaded.
    connect(EscPosKodovani, &QComboBox::activated, this, &SettingsScreen::EscPosKodovaniChange);
    connect(EscPosKodovani, &QComboBox::currentIndexChanged, this, &SettingsScreen::TypTiskarnyChange);
    connect(ZkusebniTiskBut, &QPushButton::clicked, this, &SettingsScreen::ZkusebniTiskButClick);
    connect(OtevritZasuvkuBut, &QPushButton::clicked, this, &SettingsScreen::OtevritZasuvkuButClick);

    // Two pairs of caption and field a row: the page must not grow wider than the window.
    grid->addWidget(SettingsCaption(QStringLiteral("Typ tiskárny:"), TypTiskarny, box), 0, 0);
    grid->addWidget(TypTiskarny, 0, 1);
    grid->addWidget(SettingsCaption(QStringLiteral("Odstřih papíru:"), EscPosOrez, box), 0, 2);
    grid->addWidget(EscPosOrez, 0, 3);
    grid->addWidget(SettingsCaption(QStringLiteral("Kódová stránka:"), EscPosKodovani, box), 1, 0);
    grid->addWidget(EscPosKodovani, 1, 1);
    grid->addWidget(SettingsCaption(QStringLiteral("Číslo stránky:"), EscPosCisloStranky, box), 1, 2);
    grid->addWidget(EscPosCisloStranky, 1, 3);
    grid->addWidget(EscPosZasuvka, 2, 0, 1, 2);
    grid->addWidget(EscPosQRPlatba, 2, 2, 1, 2);
    grid->addWidget(SettingsCaption(QStringLiteral("Logo (PNG ve složce dat):"), EscPosLogo, box), 3, 0);
    grid->addWidget(EscPosLogo, 3, 1);
    grid->addWidget(SettingsCaption(QStringLiteral("Šířka tisku (bodů):"), EscPosSirkaBodu, box), 3, 2);
    grid->addWidget(EscPosSirkaBodu, 3, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ZkusebniTiskBut);
    buttons->addWidget(OtevritZasuvkuBut);
    buttons->addStretch(1);
    grid->addLayout(buttons, 4, 0, 1, 4);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    bind("TypTiskarny", TypTiskarny);
    bind("EscPosKodovani", EscPosKodovani);
    bind("EscPosCisloStranky", EscPosCisloStranky);
    bind("EscPosOrez", EscPosOrez);
    bind("EscPosZasuvka", EscPosZasuvka);
    bind("EscPosQRPlatba", EscPosQRPlatba);
    bind("EscPosLogo", EscPosLogo);
    bind("EscPosSirkaBodu", EscPosSirkaBodu);
    return box;
}

// ESC/POS controls are enabled only when the type is ESC/POS. The page number is also disabled for
// UTF-8. For example, ESC/POS with UTF-8 enables everything except the page number, and the text
// printer disables them all. TypTiskarny itself is never disabled.
void SettingsScreen::TypTiskarnyChange() {
    const bool escPos = TypTiskarny->currentIndex() == static_cast<int>(PrinterType::EscPos);
    for (QWidget* control :
         std::initializer_list<QWidget*>{EscPosKodovani, EscPosOrez, EscPosZasuvka, EscPosQRPlatba,
                                         EscPosLogo, EscPosSirkaBodu, ZkusebniTiskBut, OtevritZasuvkuBut})
        control->setEnabled(escPos);
    // UTF-8 is chosen by a command of its own, not by a table number.
    const bool numbered = EscPosKodovani->currentIndex() != static_cast<int>(CodePage::Utf8);
    EscPosCisloStranky->setEnabled(escPos && numbered);
}

void SettingsScreen::EscPosKodovaniChange() {
    const int number = UsualPageNumber(static_cast<CodePage>(EscPosKodovani->currentIndex()));
    // A negative result means there is no usual number, and the number already entered is kept.
    if (number >= 0)
        EscPosCisloStranky->setValue(number);
    TypTiskarnyChange();
}

void SettingsScreen::ZkusebniTiskButClick() {
    // Prints with draft_, the settings the controls write to, so the test shows the values
    // currently set on the page.
    PrintEscPosTest(register_.printer(), register_.op(), draft_, register_.dataDir());
}

void SettingsScreen::OtevritZasuvkuButClick() {
    OpenCashDrawer(register_.printer(), register_.op(), draft_);
}

// When mathematical deduction is on, the coefficient switches and values are locked; their
// contents are kept, and only editing is blocked.
void SettingsScreen::MatematickyOdpocetClick() {
    const bool editable = !MatematickyOdpocet->isChecked();
    for (int i = 0; i < 5; ++i) {
        K[i]->setEnabled(editable);
        Koef[i]->setEnabled(editable);
    }
}

// Fills in the five rows: rates 15, 21 and 10, then two zeros. Only the first two are in use, and
// no coefficient switch is set.
void SettingsScreen::DefaultniKoeficientyClick() {
    struct Row {
        const char* rate;
        bool use;
        const char* coefficient;
    };
    // The coefficients are written with a decimal comma, the form the edits hold.
    static constexpr Row kRows[5] = {
        {"15", true, "0,1304"}, {"21", true, "0,1736"}, {"10", false, "0,0909"},
        {"0", false, "0"},      {"0", false, "0"},
    };
    // Each control passes its value on to the live settings as if typed.
    for (int i = 0; i < 5; ++i) {
        // The controls are set first, because SetVatKindsFromRates reads the rates from draft_.
        // Doing the steps the other way round would derive the kinds from the old rates.
        DPHSazba[i]->setText(QString::fromLatin1(kRows[i].rate));
        UseD[i]->setChecked(kRows[i].use);
        K[i]->setChecked(false);
        Koef[i]->setText(QString::fromLatin1(kRows[i].coefficient));
    }
    // The kinds follow the default rates.
    Settings& s = draft_;
    SetVatKindsFromRates(s);
    // s.vatKind is numbered from 1 while the arrays start at 0. The stored kind is used directly
    // as the combo's index.
    for (int i = 0; i < 5; ++i) DPHDruh[i]->setCurrentIndex(s.vatKind(i + 1));
}

void SettingsScreen::lineWidthTestClick() {
    const Settings& s = draft_;
    // Prints the test lines through the register's session, using draft_, so the current
    // characters per line and separator settings are used.
    PrintReceipt(register_.session(), register_.printer(), register_.op(), TestPageLines(s), s);
}

void SettingsScreen::NastavTiskarnuClick() {
    // The call is qualified so that it names the function in namespace vendaro, not one found
    // through vendaro::ui.
    vendaro::SelectReceiptPrinter(register_.printer(), register_.op(), draft_);
}

void SettingsScreen::VratTiskarnuClick() {
    // This restores the system's default printer through the register's printer, using draft_.
    vendaro::RestoreDefaultPrinter(register_.printer(), register_.op(), draft_);
}

}  // namespace vendaro::ui
