/*
 * Builds the touch sales screen and keeps it in step with the register's sales session. The top
 * panel holds the code and quantity fields and the total, the middle row holds categories, goods
 * and the receipt panel, and a function row sits at the bottom. Each handler passes the cashier's
 * action to session_ and then redraws from the session's views through showAccount, showCategories
 * and showGoods. Only the top and function rows use Qt layouts; inside the other panels FormResize
 * and layOutButtons place every widget by pixel rules, and they run whenever a watched panel
 * reports a Resize. The quantity text is copied into the session on every change, so each way of
 * selling reads it from there.
 */
#include "ui/register/sales_panel.h"

#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

#include "core/app/cash_register.h"
#include "core/base/money.h"
#include "core/register/sales_session.h"
#include "ui/base/navigator.h"
#include "ui/base/touch_style.h"
#include "ui/register/discount_dialog.h"
#include "ui/register/field_history.h"
#include "ui/register/goods_button.h"
#include "ui/register/keypad.h"
#include "ui/register/money_edit.h"
#include "ui/register/receipt_list.h"
#include "ui/register/scan_burst.h"
#include "ui/register/touch_combo.h"

namespace vendaro::ui {

namespace {

// QString::fromStdString reads the bytes as UTF-8, so Czech captions from the session arrive
// intact.
QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// The frame is parented, so Qt deletes it with its parent. The object name is what lets the panel
// style sheet's #HorniPanel-style selectors match it.
QFrame* MakePanel(QWidget* parent, const char* name) {
    auto* f = new QFrame(parent);
    f->setObjectName(QString::fromLatin1(name));
    return f;
}

// name() gives the "#rrggbb" form that the style sheets below take as a colour.
QString ColourName(Color c) {
    return ToQColor(c).name();
}

// The account buttons: the selected one yellow with black text and a dark frame, the others blue
// with white text.
void PaintAccountButton(QPushButton* b, const till::ButtonColours& colours) {
    // The selected account is recognised only by the session giving it the yellow button colour;
    // no separate flag is read.
    const bool selected = colours.button == till::kYellow;
    // The pressed state uses the button colour darkened by a factor of 1.3 (darker(130)), so every
    // account colour gets a matching pressed shade.
    b->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border: %3; border-radius: 6px;"
                       " font-size: 22pt; font-weight: bold; }"
                       "QPushButton:pressed { background: %4; }")
            .arg(ColourName(colours.button), ColourName(colours.text),
                 selected ? QStringLiteral("4px solid #E65100") : QStringLiteral("1px solid #0D2A6B"),
                 ToQColor(colours.button).darker(130).name()));
    // Records the selection on the widget as a dynamic property, next to the colours.
    b->setProperty("selectedAccount", selected);
}

// The mark of an account button whose account holds goods: a red dot with a white rim.
QIcon HoldsGoodsMark() {
    // The pixmap is cleared to transparent first, so everything outside the circle stays
    // see-through over the button face.
    QPixmap dot(16, 16);
    dot.fill(Qt::transparent);
    QPainter p(&dot);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 2));
    p.setBrush(QColor(0xD3, 0x2F, 0x2F));
    // The circle is inset by 1 px. Half of the 2 px pen (1 px) falls outside the ellipse, so the
    // rim still ends exactly at the 16 px pixmap edge.
    p.drawEllipse(QRectF(1, 1, 14, 14));
    return QIcon(dot);
}

// Pixel heights of the receipt panel's bottom rows, and the gap between them and between
// neighbouring buttons, as used by FormResize.
constexpr int kAccountButtonHeight = 56;
constexpr int kPayButtonHeight = 60;
constexpr int kFinishButtonHeight = 52;
constexpr int kRowGap = 6;

}  // namespace

// Inserted as %1 into the constructor's style sheet, where it colours the code field while its
// codeValid property is false.
QColor SalesPanel::invalidCodeColour() {
    return QColor(0xFF, 0x52, 0x52);
}

// session_ is initialised from the register's session(), and every handler below works through it.
// quantityScan_ watches keys typed into the quantity field.
SalesPanel::SalesPanel(CashRegister& cashRegister, Navigator& navigator, QWidget* parent)
    : QWidget(parent),
      register_(cashRegister),
      navigator_(navigator),
      session_(cashRegister.session()),
      quantityScan_(std::make_unique<ScanBurst>()) {
    setObjectName(QStringLiteral("SalesPanel"));
    // One sheet, set on the panel, styles all children by object name. The #EAN[codeValid="false"]
    // rule only takes effect after EANChange re-polishes the field.
    setStyleSheet(
        QStringLiteral(
            "#HorniPanel { background: #263238; }"
            "#HorniPanel QLabel { color: #ECEFF1; font-size: 13pt; }"
            "#CelkovaPanel { background: #101A1F; border-radius: 8px; }"
            "QLabel#CelkovaCena { color: #B2FF59; font-size: 34pt; font-weight: bold; }"
            "QLabel#SlevaUctuText { color: #FFCA28; font-size: 12pt; font-weight: bold; }"
            "#EAN, #ProdejKusu { font-size: 18pt; min-height: 50px; background: white; }"
            "#EAN[codeValid=\"false\"] { background: %1; }"
            "#EAN, #ProdejKusu { border: 1px solid #90A4AE; border-radius: 4px; padding: 0 4px; }"
            "#EAN::drop-down { width: 40px; border: none; border-left: 1px solid #CFD8DC; background: "
            "#ECEFF1; }"
            "#EAN::down-arrow { image: none; width: 0; height: 0; }"
            "#EAN QAbstractItemView { font-size: 18pt; color: #263238; background: white;"
            " selection-background-color: #FFCA28; selection-color: #263238; }"
            "#EAN QAbstractItemView::item { min-height: 48px; }"
            "#PridatDoUctuBut, #TouchBut { font-size: 12pt; font-weight: bold; min-height: 52px; "
            "padding: 0 "
            "10px;"
            " background: #FFCA28; border: 1px solid #C79A00; border-radius: 6px; color: #263238; }"
            "#TouchBut { background: #ECEFF1; border-color: #90A4AE; font-size: 20pt; padding: 0; }"
            "#TouchBut:checked { background: #90CAF9; }"
            "#PridatDoUctuBut:pressed, #TouchBut:pressed { background: #FFA000; }"
            "#HledatBut { font-size: 14pt; font-weight: bold; background: #90CAF9; border: 1px solid #1565C0;"
            " border-radius: 5px; color: #0D2A6B; padding: 0; }"
            "#HledatBut:pressed { background: #42A5F5; }"
            "#VraceniBut { font-size: 13pt; font-weight: bold; background: #FFCDD2; border: 1px solid "
            "#C62828;"
            " border-radius: 5px; color: #8E0000; padding: 0; }"
            "#VraceniBut:pressed { background: #EF9A9A; }"
            "#KatPanel { background: #37474F; }"
            "#ZboziPanel { background: #CFD8DC; }"
            "#KatNadpis { color: #ECEFF1; font-size: 13pt; font-weight: bold; }"
            "#ZboziNadpis { color: #263238; font-size: 14pt; font-weight: bold; }"
            "#ZboziInfo { color: #37474F; font-size: 12pt; }"
            "#KatLEFT, #KatRIGHT, #ZboziLEFT, #ZboziRIGHT { font-size: 14pt; font-weight: bold; background: "
            "#ECEFF1;"
            " border: 1px solid #607D8B; border-radius: 5px; color: #263238; padding: 0; }"
            "#KatLEFT:pressed, #KatRIGHT:pressed, #ZboziLEFT:pressed, #ZboziRIGHT:pressed { background: "
            "#90CAF9; }"
            "#KatLEFT:disabled, #KatRIGHT:disabled, #ZboziLEFT:disabled, #ZboziRIGHT:disabled { color: "
            "#455A64;"
            " background: #CFD8DC; border-color: #90A4AE; }"
            "#UctenkaPanel { background: #FFFFFF; border-left: 1px solid #B0BEC5; }"
            "#UctenkaViditelna { font-size: 13pt; border: 1px solid #CFD8DC; }"
            "#OdebratButListek { font-size: 15pt; font-weight: bold; background: #ECEFF1; border: 1px solid "
            "#90A4AE;"
            " border-radius: 6px; color: #B71C1C; }"
            "#OdebratButListek:pressed { background: #FFCDD2; }"
            "#ZaplacenoBut { font-size: 22pt; font-weight: bold; background: #2E7D32; color: white;"
            " border: 1px solid #1B5E20; border-radius: 6px; }"
            "#ZaplacenoBut:pressed { background: #1B5E20; }"
            "#StornoBut, #VyprazdnitUcetBut, #SlevaBut { font-size: 14pt; font-weight: bold; background: "
            "#ECEFF1;"
            " border: 1px solid #90A4AE; border-radius: 6px; color: #263238; }"
            "#StornoBut { color: #B71C1C; }"
            "#StornoBut:pressed, #VyprazdnitUcetBut:pressed, #SlevaBut:pressed { background: #CFD8DC; }"
            "#SlevaBut { color: #E65100; }"
            "#FunkcePanel { background: #37474F; }"
            "#FunkcePanel QPushButton { font-size: 12pt; min-height: 48px; background: #546E7A; color: white;"
            " border: 1px solid #263238; border-radius: 6px; padding: 0 4px; }"
            "#FunkcePanel QPushButton:pressed { background: #263238; }"
            "QPushButton:disabled { color: #607D8B; }"
            "#FunkcePanel QPushButton:disabled { background: #455A64; color: #B0BEC5; }")
            .arg(invalidCodeColour().name()));

    // The middle row takes all spare height (stretch 1). Inside it the category column has a fixed
    // width, and the goods and receipt panels share the remaining width 5:2.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildTopPanel());
    auto* middle = new QHBoxLayout;
    middle->setSpacing(0);
    middle->addWidget(buildCategoryPanel());
    middle->addWidget(buildGoodsPanel(), 5);
    middle->addWidget(buildReceiptPanel(), 2);
    column->addLayout(middle, 1);
    column->addWidget(buildFunctionPanel());

    // Each panel's Resize event reaches eventFilter, which re-runs FormResize. The filters go in
    // only after every build step has set the panel pointers.
    for (QWidget* panel : {static_cast<QWidget*>(HorniPanel), static_cast<QWidget*>(CelkovaPanel),
                           static_cast<QWidget*>(KatPanel), static_cast<QWidget*>(ZboziPanel),
                           static_cast<QWidget*>(UctenkaPanel)})
        panel->installEventFilter(this);

    // The history needs the code field, so it can only be made after buildTopPanel. showAccount
    // then draws the opening state of the selected account.
    eanHistory_ = std::make_unique<FieldHistory>(*EAN, QStringLiteral("LastEAN"));
    showAccount();
}

// Defaulted here, where ScanBurst and FieldHistory are complete types, so the unique_ptr members
// can delete them.
SalesPanel::~SalesPanel() = default;

// A fixed 96 px row with 8 px margins left and right and 6 px top and bottom. Left to right: the
// code box (stretch 1), the quantity box, the add button, the keypad toggle and the total.
QWidget* SalesPanel::buildTopPanel() {
    HorniPanel = MakePanel(this, "HorniPanel");
    HorniPanel->setFixedHeight(96);
    auto* row = new QHBoxLayout(HorniPanel);
    row->setContentsMargins(8, 6, 8, 6);
    row->setSpacing(8);

    auto* codeBox = new QVBoxLayout;
    codeBox->setSpacing(2);
    auto* codeLabel = new QLabel(QStringLiteral("EAN / PLU kód:"), HorniPanel);
    codeLabel->setObjectName(QStringLiteral("EANPanel"));
    EAN = new TouchComboBox(HorniPanel);
    EAN->setObjectName(QStringLiteral("EAN"));
    EAN->setEditable(true);
    // No completion: a scanned code must be sold exactly as read, never widened to an older one.
    EAN->setCompleter(nullptr);
    // Typed codes are not added to the drop-down by the combo box; its list is kept by
    // eanHistory_, which remembers only sold codes.
    EAN->setInsertPolicy(QComboBox::NoInsert);
    EAN->setMaxVisibleItems(12);
    // Starts as valid, so the field is white until EANChange reports a bad code.
    EAN->setProperty("codeValid", true);
    EAN->setToolTip(QStringLiteral("Opište, nebo načtěte čtečkou kód zboží a stiskněte ENTER"));
    EAN->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    EAN->setMinimumWidth(160);
    // Real key events reach the combo box (its line edit's focus proxy), which hands them straight to
    // the line edit, past any event filter; the line edit's own signal is the one road every Enter takes.
    connect(EAN->lineEdit(), &QLineEdit::returnPressed, this, &SalesPanel::EANKeyPress);
    // Every change of the edit text re-checks the code and may recolour the field.
    connect(EAN, &QComboBox::editTextChanged, this, [this] { EANChange(); });
    codeLabel->setBuddy(EAN);
    codeBox->addWidget(codeLabel);
    codeBox->addWidget(EAN);
    row->addLayout(codeBox, 1);

    auto* quantityBox = new QVBoxLayout;
    quantityBox->setSpacing(2);
    auto* quantityLabel = new QLabel(QStringLiteral("Množství:"), HorniPanel);
    quantityLabel->setObjectName(QStringLiteral("ProdejKusuLabel"));
    // Starts at one unit, written with the Czech decimal comma.
    ProdejKusu = new MoneyEdit(QStringLiteral("1,00"), HorniPanel);
    ProdejKusu->setObjectName(QStringLiteral("ProdejKusu"));
    ProdejKusu->setToolTip(QStringLiteral("Množství zboží, které načteme čtečkou"));
    ProdejKusu->setFixedWidth(104);
    // Filtered so that eventFilter can catch a scanner burst typed into this field, and Enter.
    ProdejKusu->installEventFilter(this);
    // The quantity lives in the session, so that every road to the goods reads what was typed.
    connect(ProdejKusu, &QLineEdit::textChanged, this,
            [this](const QString& text) { session_.setQuantityField(text.toStdString()); });
    quantityLabel->setBuddy(ProdejKusu);
    quantityBox->addWidget(quantityLabel);
    quantityBox->addWidget(ProdejKusu);
    row->addLayout(quantityBox);

    PridatDoUctuBut = TapButton(HorniPanel, "PridatDoUctuBut", QStringLiteral("Přidat do účtu"));
    connect(PridatDoUctuBut, &QPushButton::clicked, this, &SalesPanel::PridatDoUctuButClick);
    TouchBut = TapButton(HorniPanel, "TouchBut", QStringLiteral(">"));
    // Its checked state mirrors whether the keypad is shown; TouchButClick sets it after each
    // toggle.
    TouchBut->setCheckable(true);
    TouchBut->setFixedWidth(52);
    connect(TouchBut, &QPushButton::clicked, this, &SalesPanel::TouchButClick);
    // Aligned to the bottom so the buttons line up with the fields under their labels.
    row->addWidget(PridatDoUctuBut, 0, Qt::AlignBottom);
    row->addWidget(TouchBut, 0, Qt::AlignBottom);
    row->addSpacing(6);

    // The total panel has no layout: FormResize sets its width and places the total and the
    // discount line inside it.
    CelkovaPanel = MakePanel(HorniPanel, "CelkovaPanel");
    CelkovaCena = new QLabel(CelkovaPanel);
    CelkovaCena->setObjectName(QStringLiteral("CelkovaCena"));
    CelkovaCena->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    SlevaUctuText = new QLabel(CelkovaPanel);
    SlevaUctuText->setObjectName(QStringLiteral("SlevaUctuText"));
    SlevaUctuText->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Hidden until showAccount gets a receipt discount text.
    SlevaUctuText->hide();
    row->addWidget(CelkovaPanel);
    return HorniPanel;
}

// Ten category buttons, named Kat1 to Kat10 and stored at index j-1. They stay hidden until
// showCategories makes the page's buttons visible, and layOutButtons gives them their positions.
QWidget* SalesPanel::buildCategoryPanel() {
    KatPanel = MakePanel(this, "KatPanel");
    KatPanel->setFixedWidth(156);
    auto* title = new QLabel(QStringLiteral("Kategorie"), KatPanel);
    title->setObjectName(QStringLiteral("KatNadpis"));
    title->setGeometry(8, 4, 190, 26);
    for (int j = 1; j <= 10; ++j) {
        auto* b = new GoodsButton(KatPanel);
        b->setObjectName(QStringLiteral("Kat%1").arg(j));
        b->setCaptionPixelSize(15);
        b->setSmallestCaptionPixelSize(14);
        b->setColours(ToQColor(till::kBlue), ToQColor(till::kWhite));
        b->hide();
        // Captures the 1-based number j, which is what KatClick passes to the session.
        connect(b, &GoodsButton::clicked, this, [this, j] { KatClick(j); });
        Kat[static_cast<std::size_t>(j - 1)] = b;
    }
    KatLEFT = TapButton(KatPanel, "KatLEFT", QStringLiteral("<"));
    KatRIGHT = TapButton(KatPanel, "KatRIGHT", QStringLiteral(">"));
    // Disabled at start; showCategories then sets both paging buttons from the session's page.
    KatLEFT->setEnabled(false);
    connect(KatLEFT, &QPushButton::clicked, this, &SalesPanel::KatLEFTClick);
    connect(KatRIGHT, &QPushButton::clicked, this, &SalesPanel::KatRIGHTClick);
    return KatPanel;
}

// Fifty goods buttons, named Zbozi1 to Zbozi50, built the same way as the categories. Their
// caption size may later be raised from 14 to 16 by layOutButtons.
QWidget* SalesPanel::buildGoodsPanel() {
    ZboziPanel = MakePanel(this, "ZboziPanel");
    ZboziPanel->setMinimumWidth(300);
    ZboziNadpis = new QLabel(ZboziPanel);
    ZboziNadpis->setObjectName(QStringLiteral("ZboziNadpis"));
    for (int k = 1; k <= 50; ++k) {
        auto* b = new GoodsButton(ZboziPanel);
        b->setObjectName(QStringLiteral("Zbozi%1").arg(k));
        b->setCaptionPixelSize(14);
        b->setSmallestCaptionPixelSize(14);
        b->hide();
        connect(b, &GoodsButton::clicked, this, [this, k] { ZboziClick(k); });
        Zbozi[static_cast<std::size_t>(k - 1)] = b;
    }
    ZboziLEFT = TapButton(ZboziPanel, "ZboziLEFT", QStringLiteral("<"));
    ZboziRIGHT = TapButton(ZboziPanel, "ZboziRIGHT", QStringLiteral(">"));
    ZboziLEFT->setEnabled(false);
    connect(ZboziLEFT, &QPushButton::clicked, this, &SalesPanel::ZboziLEFTClick);
    connect(ZboziRIGHT, &QPushButton::clicked, this, &SalesPanel::ZboziRIGHTClick);
    // Shows "page / pages" text filled in by showGoods; FormResize places it between the refund
    // button and the paging buttons.
    ZboziInfo = new QLabel(ZboziPanel);
    ZboziInfo->setObjectName(QStringLiteral("ZboziInfo"));
    // Beside the goods it finds, on the paging row.
    HledatBut = TapButton(ZboziPanel, "HledatBut", QStringLiteral("Hledat"),
                          QStringLiteral("Najde zboží podle názvu nebo začátku kódu (F9)"));
    connect(HledatBut, &QPushButton::clicked, this, &SalesPanel::HledatButClick);
    VraceniBut = TapButton(ZboziPanel, "VraceniBut", QStringLiteral("Vrácení zboží"),
                           QStringLiteral("Vrátí zboží vydané účtenky a vydá účtenku vrácení (F11)"));
    connect(VraceniBut, &QPushButton::clicked, this, &SalesPanel::VraceniButClick);
    return ZboziPanel;
}

// The receipt panel has no layout: FormResize places the list, keypad and every button in it from
// the bottom up.
QWidget* SalesPanel::buildReceiptPanel() {
    UctenkaPanel = MakePanel(this, "UctenkaPanel");
    UctenkaPanel->setMinimumWidth(300);
    UctenkaViditelna = new ReceiptList(UctenkaPanel);
    codeKeypad = new Keypad(UctenkaPanel);
    // The on-screen keypad types into the code field or the quantity field.
    codeKeypad->setFields({EAN, ProdejKusu});
    codeKeypad->setAccessibleName(QStringLiteral("Klávesnice pro kód a množství"));
    // Hidden until TouchBut is pressed; its visibility shortens the receipt list in FormResize.
    codeKeypad->hide();

    ZaplacenoBut = TapButton(UctenkaPanel, "ZaplacenoBut", QStringLiteral("ZAPLACENO"),
                             QStringLiteral("Uzavře účet, vytiskne doklad"));
    StornoBut = TapButton(UctenkaPanel, "StornoBut", QStringLiteral("STORNO"),
                          QStringLiteral("Vytvoří STORNO doklad včetně EET odslání záporné částky"));
    VyprazdnitUcetBut = TapButton(UctenkaPanel, "VyprazdnitUcetBut", QStringLiteral("Zrušit"),
                                  QStringLiteral("Vyprázdní aktuální účet, přiskladní zpět položky"));
    SlevaBut = TapButton(UctenkaPanel, "SlevaBut", QStringLiteral("Sleva"),
                         QStringLiteral("Sleva vybrané položky nebo celého účtu"));
    connect(SlevaBut, &QPushButton::clicked, this, &SalesPanel::SlevaButClick);
    UzavritUcet = TapButton(UctenkaPanel, "UzavritUcet", QStringLiteral("Uzavřít účet"));
    UzavritUcet->hide();
    for (QPushButton* later : {ZaplacenoBut, StornoBut, VyprazdnitUcetBut, UzavritUcet})
        later->setEnabled(false);

    Ucet1But = TapButton(UctenkaPanel, "Ucet1But", QStringLiteral("1"));
    Ucet2But = TapButton(UctenkaPanel, "Ucet2But", QStringLiteral("2"));
    Ucet3But = TapButton(UctenkaPanel, "Ucet3But", QStringLiteral("3"));
    connect(Ucet1But, &QPushButton::clicked, this, &SalesPanel::Ucet1ButClick);
    connect(Ucet2But, &QPushButton::clicked, this, &SalesPanel::Ucet2ButClick);
    connect(Ucet3But, &QPushButton::clicked, this, &SalesPanel::Ucet3ButClick);
    OdebratButListek = TapButton(UctenkaPanel, "OdebratButListek", QStringLiteral("Odebrat"),
                                 QStringLiteral("Odebere vybranou položku z účtenky"));
    connect(OdebratButListek, &QPushButton::clicked, this, &SalesPanel::OdebratButListekClick);
    // Only the height is set here. FormResize reads Ucet1But's height to find the account row's
    // top, so this height must already be 56 before the first layout.
    for (QPushButton* b : {Ucet1But, Ucet2But, Ucet3But, OdebratButListek})
        b->resize(b->width(), kAccountButtonHeight);
    return UctenkaPanel;
}

// The only bottom row that uses a layout: eight expanding buttons with 6 px spacing and margins,
// sharing the width equally.
QWidget* SalesPanel::buildFunctionPanel() {
    FunkcePanel = MakePanel(this, "FunkcePanel");
    auto* row = new QHBoxLayout(FunkcePanel);
    row->setContentsMargins(6, 6, 6, 6);
    row->setSpacing(6);
    PrimeZadaniBut = TapButton(FunkcePanel, "PrimeZadaniBut", QStringLiteral("Přímé zadání"),
                               QStringLiteral("Přímé zadání zboží, bez nutnosti jeho existence ve skladu"));
    SkladBut =
        TapButton(FunkcePanel, "SkladBut", QStringLiteral("Sklad"), QStringLiteral("Otevře okno skladu"));
    UzaverkaBut = TapButton(FunkcePanel, "UzaverkaBut", QStringLiteral("Uzávěrka"),
                            QStringLiteral("Zobrazí okno s uzávěrkou a přehledem"));
    ReportBut = TapButton(FunkcePanel, "ReportBut", QStringLiteral("Report"),
                          QStringLiteral("Zobrazí okno s uzávěrkou a přehledem"));
    TiskPosledniUctenkyBut =
        TapButton(FunkcePanel, "TiskPosledniUctenkyBut", QStringLiteral("Tisk posl. účtenky"));
    MailLastReceiptBut = TapButton(FunkcePanel, "AdvSmoothButton1", QStringLiteral("Posl. účet e-mailem"));
    KalkulackaBut = TapButton(FunkcePanel, "KalkulackaBut", QStringLiteral("Kalkulačka"),
                              QStringLiteral("Otevře pomocnou kalkulačku"));
    NastaveniBut = TapButton(FunkcePanel, "NastaveniBut", QStringLiteral("Nastavení"),
                             QStringLiteral("Otevře okno s Nastavením programu"));
    for (QPushButton* b : {PrimeZadaniBut, SkladBut, UzaverkaBut, ReportBut, TiskPosledniUctenkyBut,
                           MailLastReceiptBut, KalkulackaBut, NastaveniBut}) {
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        row->addWidget(b);
    }
    for (QPushButton* later : {SkladBut, UzaverkaBut, ReportBut, TiskPosledniUctenkyBut, MailLastReceiptBut,
                               KalkulackaBut, NastaveniBut})
        later->setEnabled(false);
    connect(PrimeZadaniBut, &QPushButton::clicked, this, &SalesPanel::PrimeZadaniButClick);
    return FunkcePanel;
}

// Example: a 1920 px wide screen gives 192; 1280 gives 128, raised to 156; 2560 gives 256, capped
// at 210. The new width resizes KatPanel, whose Resize event then runs FormResize.
void SalesPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The category column grows a little on large screens; the layout rule does the rest.
    KatPanel->setFixedWidth(std::clamp(width() / 10, 156, 210));
}

// Any Resize of a watched object (any of the five panels or the quantity field) re-runs the whole
// layout rule, whichever one changed.
bool SalesPanel::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize) {
        FormResize();
    } else if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (watched == ProdejKusu) {
            // The scan detector sees every key first. When it reports a finished scan, the key is
            // consumed here and the Enter branch below is never reached for it.
            if (const auto scan = quantityScan_->key(*key, ProdejKusu->text())) {
                sellScannedIntoQuantity(scan->code, scan->fieldBefore);
                return true;
            }
        }
        // Enter in the quantity field only moves on to the code field and is consumed. The typed
        // quantity is already in the session through textChanged.
        if (enter && watched == ProdejKusu) {
            ProdejKusuKeyPress();
            return true;
        }
    }
    // Every other event, including other keys in the quantity field, goes on to its widget as
    // usual.
    return QWidget::eventFilter(watched, event);
}

// ---- Fields ----

void SalesPanel::showCodeSale(const till::CodeSale& sale, const QString& code) {
    // Only a sold code enters the drop-down history. The typed text is remembered, not the
    // session's echo of it.
    if (sale.sold)
        eanHistory_->remember(code);
    // Fields are written only when they differ. Each write fires editTextChanged or textChanged,
    // which would re-run the code check or push the quantity back into the session.
    if (EAN->currentText() != Q(sale.code))
        EAN->setEditText(Q(sale.code));
    if (ProdejKusu->text() != Q(sale.quantity))
        ProdejKusu->setText(Q(sale.quantity));
    if (!sale.sold && !sale.code.empty()) {
        // A refused or unknown code stays for the cashier to read, selected: the next scan
        // replaces it instead of being appended to it.
        EAN->setFocus();
        EAN->lineEdit()->selectAll();
    }
}

// ---- Handlers ----

void SalesPanel::Ucet1ButClick() {
    // Account buttons 1 to 3 select the session account with the same number, then redraw the
    // receipt, the total and the button colours.
    session_.selectAccount(1);
    showAccount();
}

void SalesPanel::Ucet2ButClick() {
    session_.selectAccount(2);
    showAccount();
}

void SalesPanel::Ucet3ButClick() {
    session_.selectAccount(3);
    showAccount();
}

// The code is read before selling because showCodeSale may overwrite the field with the session's
// version. The history must get what was actually entered.
void SalesPanel::EANKeyPress() {
    const QString code = EAN->currentText();
    showCodeSale(session_.sellCode(code.toStdString(), ProdejKusu->text().toStdString()), code);
    showAccount();
}

// Same path as Enter in the code field, but through the session's addCode instead of sellCode.
void SalesPanel::PridatDoUctuButClick() {
    const QString code = EAN->currentText();
    showCodeSale(session_.addCode(code.toStdString(), ProdejKusu->text().toStdString()), code);
    showAccount();
}

// k is the 1-based button number on the current goods page. The goods are redrawn too, so
// captions, stock marks and visibility come from the session as it stands after the sale.
void SalesPanel::ZboziClick(int k) {
    session_.sellGoodsButton(k);
    showAccount();
    showGoods();
}

// A new category changes the goods page, so both grids are redrawn; the receipt is untouched.
void SalesPanel::KatClick(int j) {
    session_.selectCategoryButton(j);
    showCategories();
    showGoods();
}

// Focus goes back to the code field after paging, so the next scan lands there and not on the
// tapped button.
void SalesPanel::KatLEFTClick() {
    session_.previousCategories();
    showCategories();
    showGoods();
    EAN->setFocus();
}

void SalesPanel::KatRIGHTClick() {
    session_.nextCategories();
    showCategories();
    showGoods();
    EAN->setFocus();
}

void SalesPanel::ZboziLEFTClick() {
    session_.previousGoods();
    showCategories();
    showGoods();
    EAN->setFocus();
}

void SalesPanel::ZboziRIGHTClick() {
    session_.nextGoods();
    showCategories();
    showGoods();
    EAN->setFocus();
}

// The session removes the list's selected row, and the goods are redrawn along with the account.
void SalesPanel::OdebratButListekClick() {
    session_.removeLine(UctenkaViditelna->selectedRow());
    showAccount();
    showGoods();
}

void SalesPanel::ProdejKusuKeyPress() {
    EAN->setFocus();
}

// Restores the text the quantity field had before the burst began, dropping the scanned
// characters. Example: the cashier types 3 and the scanner then fires into the quantity field; the
// field returns to "3" and the scanned code is sold with quantity 3 through the normal Enter path.
void SalesPanel::sellScannedIntoQuantity(const QString& code, const QString& quantityBefore) {
    // The quantity the cashier typed before the scan serves the scanned goods.
    ProdejKusu->setText(quantityBefore);
    EAN->setFocus();
    EAN->setEditText(code);
    EANKeyPress();
}

void SalesPanel::EANChange() {
    const std::optional<bool> valid = session_.codeValidity(EAN->currentText().toStdString());
    // No verdict from the session leaves the field's colour as it is.
    if (!valid)
        return;
    // An unchanged verdict skips the re-polish, which would otherwise run on every keystroke.
    if (EAN->property("codeValid").toBool() == *valid)
        return;
    // Qt does not re-apply property selectors on its own when a dynamic property changes, hence
    // the unpolish/polish pair below.
    EAN->setProperty("codeValid", *valid);
    // The style sheet colours the field by this property.
    EAN->style()->unpolish(EAN);
    EAN->style()->polish(EAN);
}

// The layout must be redone because the receipt list's height depends on whether the keypad is
// shown.
void SalesPanel::TouchButClick() {
    codeKeypad->setVisible(!codeKeypad->isVisible());
    TouchBut->setChecked(codeKeypad->isVisible());
    FormResize();
}

void SalesPanel::HledatButClick() {
    navigator_.show(Screen::GoodsSearch);
}

void SalesPanel::VraceniButClick() {
    navigator_.show(Screen::Refund);
}

// The modal dialog gets the selected receipt row. The account is redrawn after it closes, whatever
// the dialog's result.
void SalesPanel::SlevaButClick() {
    DiscountDialog dialog(register_, session_, UctenkaViditelna->selectedRow(), window());
    dialog.exec();
    showAccount();
}

// The window is hidden only when the navigator reports that it showed the direct-sale screen.
void SalesPanel::PrimeZadaniButClick() {
    if (navigator_.show(Screen::DirectSale))
        window()->hide();
}

// ---- Layout rule ----

void SalesPanel::FormResize() {
    // 1. The total takes a third of the top panel and 50 more.
    const int totalWidth = HorniPanel->width() / 3 + 50;
    // Example: a 1200 px top panel gives 450. The equality check matters because resizing
    // CelkovaPanel fires its Resize event, which runs FormResize again; without the check the
    // layout could call itself over and over.
    if (CelkovaPanel->width() != totalWidth)
        CelkovaPanel->setFixedWidth(totalWidth);
    constexpr int totalLeft = 12;
    // The receipt's discount, when there is one, takes a line under the total.
    const int discountHeight = SlevaUctuText->isVisibleTo(CelkovaPanel) ? 22 : 0;
    // Example: with the 84 px panel height that a 96 px top panel with 6 px margins leaves, and a
    // discount shown, the total takes y 0–62 and the discount line y 60–82.
    CelkovaCena->setGeometry(totalLeft, 0, CelkovaPanel->width() - totalLeft - 15,
                             CelkovaPanel->height() - discountHeight);
    SlevaUctuText->setGeometry(totalLeft, CelkovaPanel->height() - discountHeight - 2,
                               CelkovaPanel->width() - totalLeft - 15, discountHeight);
    fitTotal();

    // 2. The account buttons and "Odebrat" stand 13 above the bottom of the receipt panel.
    const int receiptHeight = UctenkaPanel->height();
    const int receiptWidth = UctenkaPanel->width();
    // The account row sits 13 px above the panel bottom. Every row above it is stacked upward from
    // this point.
    const int accountTop = receiptHeight - Ucet1But->height() - 13;
    const int inner = receiptWidth - 12;
    // Each account button takes a fifth of the inner width; "Odebrat" takes the rest. Example: a
    // 400 px panel has 388 inner, so the buttons are 74 wide at x 6, 86 and 166, and "Odebrat"
    // starts at 246 and is 148 wide.
    const int accountWidth = (inner - 3 * kRowGap) / 5;
    int left = 6;
    for (QPushButton* b : {Ucet1But, Ucet2But, Ucet3But}) {
        b->setGeometry(left, accountTop, accountWidth, kAccountButtonHeight);
        left += accountWidth + kRowGap;
    }
    OdebratButListek->setGeometry(left, accountTop, 6 + inner - left, kAccountButtonHeight);
    const int finishTop = accountTop - kRowGap - kFinishButtonHeight;
    // With 388 inner, STORNO and Zrušit are 125 wide each and Sleva gets 126, taking up the
    // rounding remainder.
    const int third = (inner - 2 * kRowGap) / 3;
    StornoBut->setGeometry(6, finishTop, third, kFinishButtonHeight);
    VyprazdnitUcetBut->setGeometry(6 + third + kRowGap, finishTop, third, kFinishButtonHeight);
    SlevaBut->setGeometry(6 + 2 * (third + kRowGap), finishTop, inner - 2 * (third + kRowGap),
                          kFinishButtonHeight);
    // ZAPLACENO spans the full inner width, one gap above the STORNO row.
    ZaplacenoBut->setGeometry(6, finishTop - kRowGap - kPayButtonHeight, inner, kPayButtonHeight);

    // 3. The receipt list leaves 225 below it, and the keypad's height when the keypad is shown;
    //    the keypad stands 5 below the list, 2 in from its left and 5 narrower.
    const int keypadHeight = codeKeypad->sizeHint().height();
    // Example: a 700 px tall panel with the keypad hidden leaves a 475 px list. Showing the keypad
    // takes its hinted height off that list.
    const int listHeight = receiptHeight - 225 - (codeKeypad->isVisible() ? keypadHeight : 0);
    UctenkaViditelna->setGeometry(6, 6, inner, listHeight);
    codeKeypad->setGeometry(UctenkaViditelna->x() + 2, UctenkaViditelna->y() + listHeight + 5,
                            UctenkaViditelna->width() - 5, keypadHeight);

    // The paging buttons at the foot of the panels take a finger's height; the rows above share
    // the rest, 3 above the paging row.
    const int pagingTop = KatPanel->height() - kPagingHeight - kPagingMargin;
    // Places both button grids above the paging row. It works out the same paging top from
    // KatPanel.
    layOutButtons();
    // Clamped at zero so that a panel narrower than its margins never gets a negative width.
    ZboziNadpis->setGeometry(6, 4, std::max(0, ZboziPanel->width() - 12), 26);

    // 6. Paging buttons at the foot of the panels, the information label beside them.
    const int katWidth = KatPanel->width() - 12;
    // Example: a 156 px category panel gives 144 inner, so "<" is 70 wide and ">" is 71 wide at x
    // 79.
    const int katPagingWidth = (katWidth - 3) / 2;
    KatLEFT->setGeometry(6, pagingTop, katPagingWidth, kPagingHeight);
    KatRIGHT->setGeometry(6 + katPagingWidth + 3, pagingTop, katWidth - katPagingWidth - 3, kPagingHeight);
    constexpr int goodsPagingWidth = 96;
    // The goods paging buttons are anchored to the right edge, 15 px in, each 96 wide and 3 px
    // apart.
    const int rightLeft = ZboziPanel->width() - goodsPagingWidth - 15;
    ZboziRIGHT->setGeometry(rightLeft, pagingTop, goodsPagingWidth, kPagingHeight);
    ZboziLEFT->setGeometry(rightLeft - goodsPagingWidth - 3, pagingTop, goodsPagingWidth, kPagingHeight);
    constexpr int searchWidth = 110;
    // A finger's full height: it runs 4 px into the margin below the paging row.
    HledatBut->setGeometry(6, pagingTop, searchWidth, kTouchTarget);
    // "Vrácení zboží" beside it. The page information keeps room for "10 / 12" before the paging
    // buttons: on a narrow goods panel the refund button narrows instead.
    constexpr int infoWidth = 64;
    const int refundLeft = 6 + searchWidth + 8;
    // Example: an 800 px goods panel puts "<" at x 590, so 590-6-64-12-124 = 384, capped at 150. A
    // 400 px panel gives -16, clamped to 0, and the refund button vanishes while the page info
    // keeps 48 px.
    const int refundWidth = std::clamp(ZboziLEFT->x() - 6 - infoWidth - 12 - refundLeft, 0, 150);
    VraceniBut->setGeometry(refundLeft, pagingTop, refundWidth, kTouchTarget);
    const int infoLeft = refundLeft + refundWidth + 12;
    // The info label fills whatever room is left before "<" and never gets a negative width.
    ZboziInfo->setGeometry(infoLeft, pagingTop, std::max(0, ZboziLEFT->x() - 6 - infoLeft), kPagingHeight);
}

// 4. and 5. The buttons of a page share their panel's room, from the top 34 to 3 above the paging
// row: rows of a finger's height at least (more columns when a full page would make them lower),
// no taller than kMaxButtonHeight. Categories stand in one column, goods in five.
void SalesPanel::layOutButtons() {
    // The rows run from y 34 (under the heading) to 3 px above the paging row.
    const int pagingTop = KatPanel->height() - kPagingHeight - kPagingMargin;
    const int rowsHeight = std::max(0, pagingTop - 3 - 34);
    const auto place = [rowsHeight](auto& buttons, int left, int width, int columns, int maxHeight) {
        // Only visible buttons are counted, so the grid is sized for the buttons actually on the
        // page.
        const int count = static_cast<int>(std::count_if(
            buttons.begin(), buttons.end(), [](const GoodsButton* b) { return !b->isHidden(); }));
        const ButtonGrid grid = LayOutButtonGrid(count, QSize(width, rowsHeight), 3, columns, maxHeight);
        int k = 0;
        for (GoodsButton* b : buttons) {
            // Hidden buttons take no cell, so the visible ones pack together in order, row by row.
            if (b->isHidden())
                continue;
            const int row = k / grid.columns;
            const int col = k % grid.columns;
            b->setGeometry(left + col * (grid.width + 3), 34 + row * (grid.height + 3), grid.width,
                           grid.height);
            ++k;
        }
        return grid;
    };
    place(Kat, 6, KatPanel->width() - 12, 1, kMaxCategoryHeight);
    // The goods grid is kept so the caption size can follow its cell size.
    const ButtonGrid goods = place(Zbozi, 6, ZboziPanel->width() - 12, 5, kMaxGoodsHeight);
    // 7. Goods captions: 16 pixels on large buttons, 14 otherwise, never shrunk below 14.
    const int captionPixels = goods.width >= 150 && goods.height >= 60 ? 16 : 14;
    for (GoodsButton* b : Zbozi) b->setCaptionPixelSize(captionPixels);
}

ButtonGrid LayOutButtonGrid(int count, QSize area, int gap, int columns, int maxHeight) {
    // At least one button, so rows is never zero and the height division below is safe even on an
    // empty page.
    count = std::max(count, 1);
    // The number of rows that fit if a row may be 4 px below kTouchTarget; at least one, even in a
    // zero-height area.
    const int maxRows = std::max(1, (area.height() + gap) / (kTouchTarget - 4 + gap));
    ButtonGrid grid;
    // The caller's column count is a minimum. Example: if the area fits 8 rows, 50 goods need
    // ceil(50/8) = 7 columns in 8 rows, and 10 categories in one column need 2 columns in 5 rows.
    grid.columns = std::max(columns, (count + maxRows - 1) / maxRows);
    grid.rows = (count + grid.columns - 1) / grid.columns;
    // The rows share the height minus the gaps between them, capped at maxHeight so a half-empty
    // page does not get giant buttons.
    grid.height = std::min(maxHeight, (area.height() - (grid.rows - 1) * gap) / grid.rows);
    grid.width = (area.width() - (grid.columns - 1) * gap) / grid.columns;
    return grid;
}

// ---- Redrawing ----

void SalesPanel::showAccount() {
    // Both lists are read by index 0–2, one entry per account button.
    const auto colours = session_.accountButtons();
    const auto held = session_.accountsHoldingGoods();
    const std::array<QPushButton*, 3> buttons{Ucet1But, Ucet2But, Ucet3But};
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        PaintAccountButton(buttons[i], colours[i]);
        // A dot beside the number: the account holds goods (a customer is waiting on it).
        buttons[i]->setIcon(held[i] ? HoldsGoodsMark() : QIcon());
        buttons[i]->setAccessibleDescription(held[i] ? QStringLiteral("Účet obsahuje zboží")
                                                     : QStringLiteral("Účet je prázdný"));
    }
    const till::AccountView& view = session_.account();
    UctenkaViditelna->setNotes(view.items);
    // With no total from the session, the label shows "0" followed by the currency from the
    // settings.
    CelkovaCena->setText(view.CelkovaCena.empty() ? QStringLiteral("0") + Q(register_.settings().Mena)
                                                  : Q(view.CelkovaCena));
    const bool discounted = !view.receiptDiscountText.empty();
    SlevaUctuText->setText(Q(view.receiptDiscountText));
    // isVisibleTo answers for the label itself even while the window is hidden. The layout is
    // redone only when the discount line appears or disappears, since that moves the total label.
    if (SlevaUctuText->isVisibleTo(CelkovaPanel) != discounted) {
        SlevaUctuText->setVisible(discounted);
        FormResize();
    }
    // The total text may have changed, so its font size is fitted again.
    fitTotal();
    // A sale may have returned the quantity to its default.
    if (ProdejKusu->text() != Q(session_.quantityField()))
        ProdejKusu->setText(Q(session_.quantityField()));
    // The hook runs only when one is set.
    if (accountDrawn)
        accountDrawn();
}

void SalesPanel::fitTotal() {
    // Every digit of the total is shown: a long amount gets a smaller font, never a cut.
    const int room = CelkovaCena->width() - 4;
    // Steps down one point at a time from kTotalPointSize until the bold text fits the label width
    // minus 4. At kSmallestTotalPointSize the loop stops without measuring, so that size is used
    // even if the text is still too wide.
    int size = kTotalPointSize;
    QFont font = CelkovaCena->font();
    font.setBold(true);
    for (; size > kSmallestTotalPointSize; --size) {
        font.setPointSize(size);
        if (QFontMetrics(font).horizontalAdvance(CelkovaCena->text()) <= room)
            break;
    }
    // Set as the label's own style sheet because the panel sheet's 34pt font-size for CelkovaCena
    // would override a font set with setFont.
    const QString style = QStringLiteral("font-size: %1pt;").arg(size);
    // Rewritten only on change, since each new style sheet re-polishes the label.
    if (CelkovaCena->styleSheet() != style)
        CelkovaCena->setStyleSheet(style);
}

void SalesPanel::showCategories() {
    const till::CategoryPage& page = session_.categoryPage();
    // Every category button takes its caption, colours and visibility from the session's page, and
    // the paging buttons take their enabled state from it.
    for (std::size_t j = 0; j < Kat.size(); ++j) {
        const till::CategoryButton& model = page.buttons[j];
        GoodsButton* b = Kat[j];
        b->setText(Q(model.caption));
        b->setColours(ToQColor(model.colours.button), ToQColor(model.colours.text));
        b->setVisible(model.visible);
    }
    KatLEFT->setEnabled(page.KatLEFT);
    KatRIGHT->setEnabled(page.KatRIGHT);
    // A page change can change how many buttons are visible, so the grid is laid out again.
    layOutButtons();
}

void SalesPanel::showGoods() {
    const till::GoodsPage& page = session_.goodsPage();
    for (std::size_t k = 0; k < Zbozi.size(); ++k) {
        const till::GoodsButton& model = page.buttons[k];
        GoodsButton* b = Zbozi[k];
        // Hidden buttons keep their old caption, tooltip and colours; only their low-stock mark is
        // cleared below.
        if (model.visible) {
            b->setBadge(Q(model.badge));
            b->setToolTip(Q(model.hint));
            b->setText(Q(model.caption));
            // The stock level at the caption's end is shown whole whatever the name's length.
            const QString stock = QStringLiteral(" [%1]").arg(Q(formatNumber(model.Skladem)));
            b->setKeptEnd(register_.settings().ZobrazitStavSkladu && b->text().endsWith(stock) ? stock
                                                                                               : QString());
            b->setColours(ToQColor(model.colours.button), ToQColor(model.colours.text));
        }
        b->setLowStock(model.visible && model.lowStock);
        b->setVisible(model.visible);
    }
    ZboziLEFT->setEnabled(page.ZboziLEFT);
    ZboziRIGHT->setEnabled(page.ZboziRIGHT);
    ZboziNadpis->setText(Q(session_.selectedCategory()));
    const auto count = static_cast<int>(session_.categoryFiles().size());
    // Pages hold 50 goods. Example: 120 files with the page starting at 100 gives page 3 of 3.
    // With no files the total is raised to the current page (1), and a single page shows no text.
    const int current = session_.goodsPageStart() / 50 + 1;
    const int pages = std::max(current, (count + 49) / 50);
    ZboziInfo->setText(pages > 1 ? QStringLiteral("%1 / %2").arg(current).arg(pages) : QString());
    layOutButtons();
}

}  // namespace vendaro::ui
