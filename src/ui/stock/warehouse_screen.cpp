/*
 * Builds and runs the warehouse screen: a tab for editing stock cards by code, a tab for arranging
 * goods in categories, and corner buttons that open the delivery, stock count and report windows.
 * A CategoryTab (tab_) holds the category data and every list's entries and selections. The screen
 * copies them into its list widgets, and takeSelections copies the selected rows back before each
 * category action. The showingLists_ flag marks a refill in progress, so the selection signals it
 * causes are ignored. Loads from the code field go through requestLoad, which defers and merges
 * them. FormShow rereads tab_ and refills every list on each programmatic show and after each
 * change, and closing returns to the sales screen.
 */
#include "ui/stock/warehouse_screen.h"

#include <utility>

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QProgressDialog>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "core/app/cash_register.h"
#include "core/base/common_routines.h"
#include "core/base/errors.h"
#include "core/base/trace_log.h"
#include "core/config/settings.h"
#include "core/ledger/card_save.h"
#include "core/ledger/shop_share.h"
#include "core/stock/card_csv.h"
#include "core/stock/category_file.h"
#include "core/stock/category_tab.h"
#include "core/stock/czech_order.h"
#include "core/stock/file_names.h"
#include "core/stock/stock_card.h"
#include "ui/base/navigator.h"
#include "ui/base/touch_style.h"
#include "ui/register/field_history.h"
#include "ui/register/goods_button.h"
#include "ui/register/money_edit.h"
#include "ui/register/touch_combo.h"
#include "ui/stock/card_import_dialog.h"
#include "ui/stock/goods_delivery_window.h"
#include "ui/stock/stock_count_window.h"
#include "ui/stock/stock_reports_window.h"

namespace vendaro::ui {

namespace {

// Conversions between std::string and QString, used throughout to keep the calls short.
QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

std::string S(const QString& text) {
    return text.toStdString();
}

// A QColor as the data files' colour (0x00BBGGRR).
Color ToColor(const QColor& c) {
    // Red ends up in the low byte: QColor(255, 0, 0) becomes 0x0000FF.
    return static_cast<Color>((c.blue() << 16) | (c.green() << 8) | c.red());
}

// Refills a list and selects the entry at selected; with -1, clearSelection makes sure nothing
// stays selected.
void Fill(QListWidget* list, const std::vector<std::string>& items, int selected) {
    list->clear();
    for (const std::string& item : items) list->addItem(Q(item));
    list->setCurrentRow(selected);
    if (selected < 0)
        list->clearSelection();
}

// Buttons take no focus, so a tap leaves the keyboard on the code field for the next scan.
QPushButton* Button(const QString& caption, const char* name, QWidget* parent) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// The mark of goods running short, as on their goods button.
QIcon LowStockMark() {
    // An 18 px square with a 1 px margin around the 16 px mark, drawn on a transparent ground.
    QPixmap mark(18, 18);
    mark.fill(Qt::transparent);
    QPainter p(&mark);
    PaintLowStockMark(p, QRectF(1, 1, 16, 16), 1.5);
    return QIcon(mark);
}

// A caption above its field; the caption is the field's accessible name.
QLabel* Caption(const QString& text, QWidget* buddy, QWidget* parent) {
    // Unlike the Caption of the delivery and count windows, this one keeps the colon in the
    // accessible name.
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    // A combo box would otherwise be named by its current entry, a list by nothing.
    buddy->setAccessibleName(text);
    return label;
}

QListWidget* List(const char* name, QWidget* parent) {
    auto* list = new QListWidget(parent);
    list->setObjectName(QLatin1String(name));
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Long goods names wrap instead of hiding behind a sideways scroll bar.
    list->setWordWrap(true);
    list->setTextElideMode(Qt::ElideNone);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Adjust lays the items out again on resize, so wrapped names re-wrap at the new width.
    list->setResizeMode(QListView::Adjust);
    return list;
}

// The units offered for sale; JednotkaProdej stays editable, so a unit not listed can be typed.
const QStringList kUnits = {QStringLiteral("ks"),  QStringLiteral("mg"), QStringLiteral("g"),
                            QStringLiteral("dkg"), QStringLiteral("kg"), QStringLiteral("cl"),
                            QStringLiteral("dcl"), QStringLiteral("ml"), QStringLiteral("l")};

// The code field. QComboBox also reports Enter on a text that its history holds as a pick from
// the history; only a pick from the open list (which closes it first) counts as one here.
class CodeField final : public TouchComboBox {
  public:
    using TouchComboBox::TouchComboBox;
    // True once after the list closed; Enter clears it.
    bool takePick() { return std::exchange(picked_, false); }
    // Called on Enter, so an Enter on a history text is never taken for a pick.
    void forgetPick() { picked_ = false; }
    // Every closing of the list, by a pick or not, marks the next activated signal as a pick.
    void hidePopup() override {
        TouchComboBox::hidePopup();
        picked_ = true;
    }

  private:
    bool picked_ = false;
};

}  // namespace

// A square colour swatch that is also a button: colour_ holds the colour that colour() returns,
// and the style sheet shows it.
ColourPanel::ColourPanel(QWidget* parent) : QPushButton(parent) {
    setFixedSize(50, 50);
    setFocusPolicy(Qt::NoFocus);
}

// The colour is shown by its name in the style sheet, e.g. "#0000ff" for blue.
void ColourPanel::setColour(const QColor& colour) {
    colour_ = colour;
    setStyleSheet(
        QStringLiteral("background: %1; border: 2px solid #455A64; border-radius: 4px;").arg(colour.name()));
}

// tab_ works on the data folder; FormShow reloads its contents on each show.
WarehouseScreen::WarehouseScreen(CashRegister& cashRegister, Navigator& navigator, QWidget* parent)
    : QWidget(parent, Qt::Window),
      register_(cashRegister),
      navigator_(navigator),
      tab_(std::make_unique<CategoryTab>(cashRegister.dataDir(), cashRegister.op())) {
    register_.trace().write("Form5.FormCreate: entered");
    setObjectName(QStringLiteral("Form5"));
    setWindowTitle(QStringLiteral("Sklad"));
    // A fixed starting size, which showEvent centres on the screen.
    resize(921, 686);
    setStyleSheet(QStringLiteral(
        "#Form5 { background: #ECEFF1; }"
        "QLabel { font-size: 13pt; color: #263238; }"
        "QLabel[panelTitle=\"true\"] { font-size: 15pt; font-weight: bold; }"
        "QTabBar::tab { font-size: 15pt; min-height: 48px; padding: 0 24px; }"
        "QLineEdit, QComboBox { font-size: 15pt; min-height: 48px; background: white;"
        " border: 1px solid #90A4AE; border-radius: 4px; padding: 0 6px; }"
        "QComboBox::drop-down { width: 40px; border: none; border-left: 1px solid #CFD8DC; background: "
        "#ECEFF1; }"
        "QComboBox::down-arrow { image: none; width: 0; height: 0; }"
        // The open list draws its rows as a menu, from the palette: the highlighted row's colours
        // are named here, or the white ground of the fields above meets white highlighted text.
        "QComboBox QAbstractItemView { font-size: 15pt; color: #263238; background: white;"
        " selection-background-color: #FFCA28; selection-color: #263238; }"
        "QComboBox QAbstractItemView::item { min-height: 44px; }"
        "#EAN { font-family: monospace; font-size: 20pt; font-weight: bold; min-height: 52px; }"
        "#EAN[codeValid=\"false\"] { background: #FF8A80; }"
        "QListWidget { font-size: 14pt; background: white; border: 1px solid #90A4AE; }"
        "QListWidget::item { min-height: 40px; padding: 0 6px; }"
        "QListWidget::item:selected { background: #FFCA28; color: #263238; }"
        "QPushButton { font-size: 14pt; min-height: 48px; padding: 0 14px; background: #FAFAFA;"
        " border: 1px solid #90A4AE; border-radius: 6px; color: #263238; }"
        "QPushButton:pressed { background: #CFD8DC; }"
        "QPushButton:disabled { color: #607D8B; border-color: #CFD8DC; }"
        "#ZaplacenoBut { font-weight: bold; background: #2E7D32; color: white; border-color: #1B5E20;"
        " padding: 0 28px; }"
        "#ZaplacenoBut:pressed { background: #1B5E20; }"
        "#SmazatEAN, #SmazatKategoriiBut, #SmazatZboziZKatBut { color: #B71C1C; }"
        "QCheckBox { font-size: 14pt; min-height: 48px; }"
        "QCheckBox::indicator { width: 32px; height: 32px; }"
        "QGroupBox { font-size: 13pt; border: 1px solid #B0BEC5; border-radius: 6px; margin-top: 14px; }"
        "QGroupBox::title { subcontrol-origin: margin; left: 8px; padding: 0 4px; }"
        // Scroll bars a finger can hold, as on the settings screen.
        "QScrollBar:vertical { width: 32px; background: #ECEFF1; margin: 32px 0 32px 0; }"
        "QScrollBar::handle:vertical { background: #78909C; min-height: 48px; margin: 3px; border-radius: "
        "4px; }"
        "QScrollBar::add-line:vertical { height: 32px; subcontrol-position: bottom; subcontrol-origin: "
        "margin;"
        " background: #CFD8DC; }"
        "QScrollBar::sub-line:vertical { height: 32px; subcontrol-position: top; subcontrol-origin: margin;"
        " background: #CFD8DC; }"
        "QScrollBar::up-arrow:vertical, QScrollBar::down-arrow:vertical { width: 12px; height: 12px;"
        " background: #455A64; }"));

    Zalozky = new QTabWidget(this);
    Zalozky->setObjectName(QStringLiteral("Zalozky"));
    // Tab index 0 holds the cards and 1 the categories; the double-click handlers switch to 0 to
    // open a card.
    Zalozky->addTab(buildCardTab(), QStringLiteral("Skladové Karty"));
    Zalozky->addTab(buildCategoryTab(), QStringLiteral("Nastavení Kategorií"));

    ZavritBut = Button(QStringLiteral("Zavřít"), "ZavritBut", this);
    connect(ZavritBut, &QPushButton::clicked, this, &QWidget::close);

    // In the tab bar's free corner, where they take no height from the editor: goods received and
    // counted and the warehouse's reports (windows of their own), and Zavřít.
    auto* corner = new QWidget(this);
    auto* cornerRow = new QHBoxLayout(corner);
    cornerRow->setContentsMargins(0, 0, 0, 0);
    auto* delivery = Button(QStringLiteral("Příjem zboží"), "PrijemZboziBut", corner);
    auto* stockCount = Button(QStringLiteral("Inventura"), "InventuraBut", corner);
    auto* reports = Button(QStringLiteral("Přehledy"), "PrehledyBut", corner);
    cornerRow->addWidget(delivery);
    cornerRow->addWidget(stockCount);
    cornerRow->addWidget(reports);
    cornerRow->addWidget(ZavritBut);
    Zalozky->setCornerWidget(corner, Qt::TopRightCorner);
    // Each stock window runs modally and maximized. After a delivery or a count the lists and the
    // open card are reloaded, since both change stock levels.
    connect(delivery, &QPushButton::clicked, this, [this] {
        GoodsDeliveryWindow window(register_, this);
        window.setWindowState(Qt::WindowMaximized);
        window.exec();
        reloadAfterStockChange();
    });
    connect(stockCount, &QPushButton::clicked, this, [this] {
        StockCountWindow window(register_, this);
        window.setWindowState(Qt::WindowMaximized);
        window.exec();
        reloadAfterStockChange();
    });
    // Reports only read data, so nothing is reloaded after them.
    connect(reports, &QPushButton::clicked, this, [this] {
        StockReportsWindow window(register_, this);
        window.setWindowState(Qt::WindowMaximized);
        window.exec();
    });

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 8, 10, 8);
    column->addWidget(Zalozky, 1);

    // Needs EAN, which buildCardTab has just created; the history is kept under the name
    // "VendaroLastEAN".
    eanHistory_ = std::make_unique<FieldHistory>(*EAN, QStringLiteral("VendaroLastEAN"));
    EAN->setEditText(QString());

    // The screen opens on the category tab.
    Zalozky->setCurrentIndex(1);
    register_.trace().write("Form5.FormCreate: initial page selected");
}

WarehouseScreen::~WarehouseScreen() {
    // The children go after this object: what they signal while going (the code field ends its
    // editing when it loses the focus) must not reach a screen that is gone.
    for (QObject* child : findChildren<QObject*>()) child->disconnect(this);
    // The line edit outlives this object as well, so the filter is removed here.
    EAN->lineEdit()->removeEventFilter(this);
}

QWidget* WarehouseScreen::buildCardTab() {
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("SkladoveKarty"));

    // Left: the code, its two buttons, every card, the CSV buttons.
    EAN = new CodeField(page);
    EAN->setObjectName(QStringLiteral("EAN"));
    EAN->setEditable(true);
    // Typed codes are not added to the list, and no completer interferes; the list is the history
    // kept by eanHistory_.
    EAN->setInsertPolicy(QComboBox::NoInsert);
    EAN->setCompleter(nullptr);
    EAN->setMaxVisibleItems(10);
    // Starts valid; EANChange flips the property, and the codeValid="false" style turns the field
    // red.
    EAN->setProperty("codeValid", true);
    EAN->setToolTip(QStringLiteral("Opište, nebo načtěte čtečkou kód zboží a stiskněte ENTER"));
    auto* eanTitle = Caption(QStringLiteral("EAN / PLU:"), EAN, page);
    eanTitle->setProperty("panelTitle", true);
    PridatNovyEAN = Button(QStringLiteral("Přidat"), "PridatNovyEAN", page);
    SmazatEAN = Button(QStringLiteral("Smazat"), "SmazatEAN", page);
    Zbozi = List("Zbozi", page);
    auto* zboziTitle = Caption(QStringLiteral("Všechny karty:"), Zbozi, page);
    zboziTitle->setProperty("panelTitle", true);
    HledatKartu = new QLineEdit(page);
    HledatKartu->setObjectName(QStringLiteral("HledatKartu"));
    HledatKartu->setAccessibleName(QStringLiteral("Hledat kartu"));
    HledatKartu->setPlaceholderText(QStringLiteral("hledat kód nebo název"));
    ImportBut = Button(QStringLiteral("Import CSV…"), "ImportBut", page);
    ExportBut = Button(QStringLiteral("Export CSV…"), "ExportBut", page);

    auto* left = new QVBoxLayout;
    left->setSpacing(6);
    left->addWidget(eanTitle);
    left->addWidget(EAN);
    auto* codeButtons = new QHBoxLayout;
    codeButtons->addWidget(PridatNovyEAN);
    codeButtons->addWidget(SmazatEAN);
    left->addLayout(codeButtons);
    left->addWidget(zboziTitle);
    auto* searchRow = new QHBoxLayout;
    searchRow->setSpacing(4);
    searchRow->addWidget(HledatKartu, 1);
    searchRow->addWidget(ClearSearchButton(*HledatKartu, page));
    left->addLayout(searchRow);
    left->addWidget(Zbozi, 1);
    auto* csvButtons = new QHBoxLayout;
    csvButtons->addWidget(ImportBut);
    csvButtons->addWidget(ExportBut);
    left->addLayout(csvButtons);

    // Right: the card editor.
    Jmeno = new QLineEdit(page);
    Jmeno->setObjectName(QStringLiteral("Jmeno"));
    Jmeno->setPlaceholderText(QStringLiteral("zde zadejte pojmenování produktu"));
    CenaPolozky = new MoneyEdit(QStringLiteral("0,00"), page);
    CenaPolozky->setObjectName(QStringLiteral("CenaPolozky"));
    CenaPolozky->setPlaceholderText(QStringLiteral("zde zadejte cenu"));
    Mena = new QLabel(page);
    Mena->setObjectName(QStringLiteral("Mena"));
    Mena->setMinimumWidth(40);
    DPHSazbaPolozky = new TouchComboBox(page);
    DPHSazbaPolozky->setObjectName(QStringLiteral("DPHSazbaPolozky"));
    // Four starting entries, which setRates replaces with a given list.
    for (const char* rate : {"0%", "10%", "15%", "21%"}) DPHSazbaPolozky->addItem(QLatin1String(rate));
    DefaultKusu = new MoneyEdit(QStringLiteral("1,00"), page);
    DefaultKusu->setObjectName(QStringLiteral("DefaultKusu"));
    Skladem = new MoneyEdit(QStringLiteral("1,00"), page);
    Skladem->setObjectName(QStringLiteral("Skladem"));
    // A level below zero (after sales into the minus) is kept when the card is edited.
    Skladem->allowMinus();
    // An empty field means the minimum is not watched, as its placeholder says.
    MinimalniStav = new MoneyEdit(QString(), page);
    MinimalniStav->setObjectName(QStringLiteral("MinimalniStav"));
    MinimalniStav->setPlaceholderText(QStringLiteral("nesledovat"));
    MinimalniStav->setToolTip(QStringLiteral("Při tomto stavu a pod ním je zboží označeno jako docházející"));
    MinimalniStav->allowMinus();
    MinimalniStav->setFixedWidth(150);
    SklademJednotka = new QLabel(QStringLiteral("ks"), page);
    SklademJednotka->setObjectName(QStringLiteral("SklademJednotka"));
    SklademJednotka->setMinimumWidth(40);
    JednotkaProdej = new QComboBox(page);
    JednotkaProdej->setObjectName(QStringLiteral("JednotkaProdej"));
    JednotkaProdej->setEditable(true);
    JednotkaProdej->addItems(kUnits);
    JednotkaProdej->setAccessibleName(QStringLiteral("Jednotka:"));
    JednotkaProdej->setToolTip(QStringLiteral("Jednotka, ve které se zboží prodává a počítá na skladě"));
    JednotkaProdej->setMinimumWidth(90);
    BarvaTlacitka = new ColourPanel(page);
    BarvaTlacitka->setObjectName(QStringLiteral("BarvaTlacitka"));
    BarvaTlacitka->setAccessibleName(QStringLiteral("Barva tlačítka:"));
    BarvaTlacitka->setColour(Qt::blue);
    BarvaTextu = new ColourPanel(page);
    BarvaTextu->setObjectName(QStringLiteral("BarvaTextu"));
    BarvaTextu->setAccessibleName(QStringLiteral("Barva textu:"));
    BarvaTextu->setColour(Qt::white);
    NahledBut = new GoodsButton(page);
    NahledBut->setObjectName(QStringLiteral("NahledBut"));
    NahledBut->setFixedSize(190, 64);
    NahledBut->setCaptionPixelSize(16);
    PozadovatMnozstvi = new QCheckBox(QStringLiteral("Požadovat zadání množství"), page);
    PozadovatMnozstvi->setObjectName(QStringLiteral("PozadovatMnozstvi"));
    PozadovatMnozstvi->setFocusPolicy(Qt::NoFocus);
    KategorieVyber = new TouchComboBox(page);
    KategorieVyber->setObjectName(QStringLiteral("KategorieVyber"));
    KategorieVyber->setEditable(true);
    KategorieVyber->setInsertPolicy(QComboBox::NoInsert);
    KategorieVyber->setCompleter(nullptr);
    // A display list of the codes in the category chosen in KategorieVyber, with nothing to
    // select.
    KatPomocny = List("KatPomocny", page);
    KatPomocny->setSelectionMode(QAbstractItemView::NoSelection);
    // It takes the room the editor leaves, at least two lines: its finger-sized scroll bar alone
    // would make the card tab taller than a 1024 x 768 screen.
    KatPomocny->setMinimumHeight(96);
    ZaplacenoBut = Button(QStringLiteral("Uložit změny"), "ZaplacenoBut", page);

    auto* form = new QGridLayout;
    form->setHorizontalSpacing(8);
    form->setVerticalSpacing(6);
    int row = 0;
    // Each row puts a caption in column 0, its field in column 1 and an optional widget in column
    // 2, then moves down a row.
    auto addRow = [&](const QString& caption, QWidget* field, QWidget* beside = nullptr) {
        form->addWidget(Caption(caption, field, page), row, 0);
        form->addWidget(field, row, 1);
        if (beside != nullptr)
            form->addWidget(beside, row, 2);
        ++row;
    };
    addRow(QStringLiteral("Název položky:"), Jmeno);
    // The price is per unit ("Kč / kg"): the unit is chosen beside it.
    auto* pricePer = new QWidget(page);
    auto* pricePerRow = new QHBoxLayout(pricePer);
    pricePerRow->setContentsMargins(0, 0, 0, 0);
    pricePerRow->setSpacing(6);
    pricePerRow->addWidget(Mena);
    pricePerRow->addWidget(new QLabel(QStringLiteral("/"), pricePer));
    pricePerRow->addWidget(JednotkaProdej);
    addRow(QStringLiteral("Cena:"), CenaPolozky, pricePer);
    addRow(QStringLiteral("DPH sazba:"), DPHSazbaPolozky, new QLabel(QStringLiteral("%"), page));
    addRow(QStringLiteral("Prodejní množství:"), DefaultKusu);
    addRow(QStringLiteral("Skladem:"), Skladem, SklademJednotka);
    addRow(QStringLiteral("Předvolená kategorie:"), KategorieVyber);
    // Only the field column stretches.
    form->setColumnStretch(1, 1);

    auto* colours = new QGridLayout;
    colours->setHorizontalSpacing(8);
    colours->addWidget(new QLabel(QStringLiteral("Barva tlačítka:"), page), 0, 0);
    colours->addWidget(BarvaTlacitka, 0, 1);
    colours->addWidget(new QLabel(QStringLiteral("Barva textu:"), page), 1, 0);
    colours->addWidget(BarvaTextu, 1, 1);
    auto* preview = new QGroupBox(QStringLiteral(" Náhled tlačítka:"), page);
    auto* previewLayout = new QHBoxLayout(preview);
    previewLayout->setContentsMargins(10, 18, 10, 8);
    previewLayout->addWidget(NahledBut, 0, Qt::AlignCenter);
    auto* colourRow = new QHBoxLayout;
    colourRow->addLayout(colours);
    colourRow->addSpacing(12);
    colourRow->addWidget(preview, 1);

    auto* categoryList = new QVBoxLayout;
    categoryList->setSpacing(2);
    categoryList->addWidget(Caption(QStringLiteral("Zboží ve vybrané kategorii:"), KatPomocny, page));
    categoryList->addWidget(KatPomocny, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addLayout(categoryList, 1);
    bottom->addWidget(ZaplacenoBut, 0, Qt::AlignBottom);

    auto* right = new QVBoxLayout;
    right->setSpacing(6);
    right->addLayout(form);
    right->addLayout(colourRow);
    // The minimum beside the check box: a row of its own would make the tab taller than the screen.
    auto* flags = new QHBoxLayout;
    flags->setSpacing(8);
    flags->addWidget(PozadovatMnozstvi);
    flags->addStretch(1);
    flags->addWidget(Caption(QStringLiteral("Minimální stav:"), MinimalniStav, page));
    flags->addWidget(MinimalniStav);
    right->addLayout(flags);
    right->addLayout(bottom, 1);

    auto* layout = new QHBoxLayout(page);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(14);
    layout->addLayout(left, 4);
    layout->addLayout(right, 6);

    // Enter in the code field is the one road every Enter takes (see the sales screen's code field).
    connect(EAN->lineEdit(), &QLineEdit::returnPressed, this, &WarehouseScreen::EANKeyPress);
    // The filter turns taps on the code into a selection of the whole code; see eventFilter.
    EAN->lineEdit()->installEventFilter(this);
    // activated also arrives for Enter on a history text; EANSelect tells the two apart by
    // CodeField's pick flag.
    connect(EAN, &QComboBox::activated, this, &WarehouseScreen::EANSelect);
    connect(EAN, &QComboBox::editTextChanged, this, &WarehouseScreen::EANChange);
    connect(PridatNovyEAN, &QPushButton::clicked, this, &WarehouseScreen::PridatNovyEANClick);
    connect(SmazatEAN, &QPushButton::clicked, this, &WarehouseScreen::SmazatEANClick);
    connect(Zbozi, &QListWidget::itemClicked, this, &WarehouseScreen::ZboziClick);
    // The card list is filtered again on each change of the search text.
    connect(HledatKartu, &QLineEdit::textChanged, this, &WarehouseScreen::fillCardList);
    connect(ZaplacenoBut, &QPushButton::clicked, this, &WarehouseScreen::ZaplacenoButClick);
    connect(Jmeno, &QLineEdit::textChanged, this, &WarehouseScreen::JmenoChange);
    connect(CenaPolozky, &QLineEdit::textChanged, this, &WarehouseScreen::CenaPolozkyChange);
    connect(BarvaTlacitka, &QPushButton::clicked, this, &WarehouseScreen::BarvaTlacitkaClick);
    connect(BarvaTextu, &QPushButton::clicked, this, &WarehouseScreen::BarvaTextuClick);
    connect(KategorieVyber, &QComboBox::currentTextChanged, this, &WarehouseScreen::KategorieVyberChange);
    // The stock unit label follows the sale unit as it is chosen or typed.
    connect(JednotkaProdej, &QComboBox::currentTextChanged, SklademJednotka, &QLabel::setText);
    connect(ImportBut, &QPushButton::clicked, this, &WarehouseScreen::ImportButClick);
    connect(ExportBut, &QPushButton::clicked, this, &WarehouseScreen::ExportButClick);
    // Paints the preview in the starting colours, white text on blue.
    showPreviewColours();
    return page;
}

QWidget* WarehouseScreen::buildCategoryTab() {
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("NastaveniKategorii"));

    Kategorie = List("Kategorie", page);
    auto* kategorieTitle = Caption(QStringLiteral("Všechny kategorie:"), Kategorie, page);
    kategorieTitle->setProperty("panelTitle", true);
    PrejmenovatKategoriiBut =
        Button(QStringLiteral("Přejmenovat kategorii"), "PrejmenovatKategoriiBut", page);
    PridatKategoriiBut = Button(QStringLiteral("Přidat"), "PridatKategoriiBut", page);
    SmazatKategoriiBut = Button(QStringLiteral("Smazat"), "SmazatKategoriiBut", page);

    // Both tabs carry a "Přidat" and a "Smazat"; on this one the names tell what they act on.
    PridatKategoriiBut->setAccessibleName(QStringLiteral("Přidat kategorii"));
    SmazatKategoriiBut->setAccessibleName(QStringLiteral("Smazat kategorii"));

    auto* left = new QVBoxLayout;
    left->setSpacing(6);
    left->addWidget(kategorieTitle);
    left->addWidget(Kategorie, 1);
    left->addWidget(PrejmenovatKategoriiBut);
    auto* categoryButtons = new QHBoxLayout;
    categoryButtons->addWidget(PridatKategoriiBut);
    categoryButtons->addWidget(SmazatKategoriiBut);
    left->addLayout(categoryButtons);

    ZboziKategorie = List("ZboziKategorie", page);
    auto* zboziTitle = Caption(QStringLiteral("Přiřazené zboží:"), ZboziKategorie, page);
    zboziTitle->setProperty("panelTitle", true);
    UpravitBut = Button(QStringLiteral("Upravit"), "UpravitBut", page);
    SmazatZboziZKatBut = Button(QStringLiteral("Smazat"), "SmazatZboziZKatBut", page);
    ZmenaPoziceLeft = Button(QStringLiteral("<"), "ZmenaPoziceLeft", page);
    ZmenaPoziceLeft->setAccessibleDescription(QStringLiteral("Posunout zboží o místo dopředu"));
    ZmenaPoziceLeft->setMinimumWidth(64);
    // Both arrows start disabled and are set from tab_'s flags after each selection.
    ZmenaPoziceLeft->setEnabled(false);
    ZmenaPoziceRight = Button(QStringLiteral(">"), "ZmenaPoziceRight", page);
    ZmenaPoziceRight->setAccessibleDescription(QStringLiteral("Posunout zboží o místo dozadu"));
    ZmenaPoziceRight->setMinimumWidth(64);
    ZmenaPoziceRight->setEnabled(false);
    ZboziProPridani = List("ZboziProPridani", page);
    PridatZboziDoKatBut = Button(QStringLiteral("Přidat"), "PridatZboziDoKatBut", page);
    PridatZboziDoKatBut->setAccessibleName(QStringLiteral("Přidat do kategorie"));
    SmazatZboziZKatBut->setAccessibleName(QStringLiteral("Smazat z kategorie"));

    auto* middle = new QVBoxLayout;
    middle->setSpacing(6);
    middle->addWidget(zboziTitle);
    middle->addWidget(ZboziKategorie, 1);
    auto* goodsButtons = new QHBoxLayout;
    goodsButtons->addWidget(UpravitBut);
    goodsButtons->addWidget(SmazatZboziZKatBut);
    goodsButtons->addStretch(1);
    goodsButtons->addWidget(ZmenaPoziceLeft);
    goodsButtons->addWidget(ZmenaPoziceRight);
    middle->addLayout(goodsButtons);

    auto* right = new QVBoxLayout;
    right->setSpacing(6);
    auto* allTitle = Caption(QStringLiteral("Zboží k přidání:"), ZboziProPridani, page);
    allTitle->setProperty("panelTitle", true);
    right->addWidget(allTitle);
    right->addWidget(ZboziProPridani, 1);
    right->addWidget(PridatZboziDoKatBut);

    auto* layout = new QHBoxLayout(page);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(14);
    layout->addLayout(left, 3);
    layout->addLayout(middle, 4);
    layout->addLayout(right, 4);

    connect(PridatKategoriiBut, &QPushButton::clicked, this, &WarehouseScreen::PridatKategoriiButClick);
    connect(PrejmenovatKategoriiBut, &QPushButton::clicked, this,
            &WarehouseScreen::PrejmenovatKategoriiButClick);
    connect(SmazatKategoriiBut, &QPushButton::clicked, this, &WarehouseScreen::SmazatKategoriiButClick);
    // itemSelectionChanged also fires while the lists are refilled; the handlers ignore it then
    // through showingLists_.
    connect(Kategorie, &QListWidget::itemSelectionChanged, this, &WarehouseScreen::KategorieClick);
    connect(ZboziKategorie, &QListWidget::itemSelectionChanged, this, &WarehouseScreen::ZboziKategorieClick);
    connect(ZboziKategorie, &QListWidget::itemDoubleClicked, this, &WarehouseScreen::ZboziKategorieDblClick);
    // "Upravit" opens the selected goods' card, as a double click does.
    connect(UpravitBut, &QPushButton::clicked, this, &WarehouseScreen::ZboziKategorieDblClick);
    connect(SmazatZboziZKatBut, &QPushButton::clicked, this, &WarehouseScreen::SmazatZboziZKatButClick);
    connect(ZmenaPoziceLeft, &QPushButton::clicked, this, &WarehouseScreen::ZmenaPoziceLeftClick);
    connect(ZmenaPoziceRight, &QPushButton::clicked, this, &WarehouseScreen::ZmenaPoziceRightClick);
    connect(ZboziProPridani, &QListWidget::itemDoubleClicked, this,
            &WarehouseScreen::ZboziProPridaniDblClick);
    connect(PridatZboziDoKatBut, &QPushButton::clicked, this, &WarehouseScreen::PridatZboziDoKatButClick);
    return page;
}

void WarehouseScreen::setRates(const QStringList& rates) {
    // The rate is stored as its place in the list: a card shown in the editor keeps its place when
    // the list is refilled at the next opening, or "Uložit změny" would give it another rate.
    const int shown = DPHSazbaPolozky->currentIndex();
    // shown is read before clear resets the index. For example, index 3 survives a new list of
    // four or more entries; otherwise 0 is chosen.
    DPHSazbaPolozky->clear();
    DPHSazbaPolozky->addItems(rates);
    // An empty list leaves no rate chosen.
    if (rates.isEmpty())
        DPHSazbaPolozky->setCurrentIndex(-1);
    else
        DPHSazbaPolozky->setCurrentIndex(shown >= 0 && shown < rates.size() ? shown : 0);
}

// Spontaneous shows come from the window system, such as restoring the window; only the shows the
// program asks for recentre and reload.
void WarehouseScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    // Centred on the screen, as a window of fixed size.
    if (const QScreen* screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        QRect frame = frameGeometry();
        frame.moveCenter(area.center());
        // The centred frame is clamped so its top-left corner never lies above or left of the
        // available area, as happens when the window is taller than the screen.
        move(frame.topLeft().x() < area.left() ? area.left() : frame.topLeft().x(),
             frame.topLeft().y() < area.top() ? area.top() : frame.topLeft().y());
    }
    FormShow();
}

// Hands the screen back to sales only when the close was accepted.
void WarehouseScreen::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    if (event->isAccepted())
        navigator_.show(Screen::Sales);
}

// ---- lists ----

void WarehouseScreen::FormShow() {
    // Reloads tab_ from the data folder, sets the currency label and refills every list; each
    // change on the screen ends here.
    tab_->reload();
    Mena->setText(Q(register_.settings().Mena));
    showCategoryTab();
}

// Refills the category choices without losing the text shown. The blocker keeps
// KategorieVyberChange from running for the passing texts, and an empty text becomes kNoCategory.
void WarehouseScreen::fillChoiceList() {
    const QString current = KategorieVyber->currentText();
    const QSignalBlocker block(KategorieVyber);
    KategorieVyber->clear();
    for (const std::string& name : CategoryChoiceList(register_.dataDir())) KategorieVyber->addItem(Q(name));
    // No entry is selected, so the edit text alone carries the choice.
    KategorieVyber->setCurrentIndex(-1);
    KategorieVyber->setEditText(current.isEmpty() ? QString::fromUtf8(kNoCategory.data(), kNoCategory.size())
                                                  : current);
}

// showingLists_ is set for the whole refill, including fillCardList, so the lists' selection
// signals are not taken for taps.
void WarehouseScreen::showCategoryTab() {
    showingLists_ = true;
    fillChoiceList();
    Fill(Kategorie, tab_->Kategorie, tab_->KategorieIndex);
    Fill(ZboziKategorie, tab_->ZboziKategorie, tab_->ZboziKategorieIndex);
    Fill(ZboziProPridani, tab_->ZboziProPridani, tab_->ZboziProPridaniIndex);
    fillCardList();
    ZmenaPoziceLeft->setEnabled(tab_->ZmenaPoziceLeftEnabled);
    ZmenaPoziceRight->setEnabled(tab_->ZmenaPoziceRightEnabled);
    showingLists_ = false;
}

// Copies each list's selected row into tab_ before an action on it, with no selection as -1. The
// category row is checked against tab_'s list; the goods rows go through tab_'s select methods.
void WarehouseScreen::takeSelections() {
    const auto row = [](QListWidget* list) {
        const QList<QListWidgetItem*> selected = list->selectedItems();
        return selected.isEmpty() ? -1 : list->row(selected.first());
    };
    tab_->KategorieIndex = row(Kategorie) < static_cast<int>(tab_->Kategorie.size()) ? row(Kategorie) : -1;
    tab_->selectCategoryGoods(row(ZboziKategorie));
    tab_->selectGoodsToAdd(row(ZboziProPridani));
}

// ---- the card editor ----

void WarehouseScreen::showPreviewColours() {
    NahledBut->setColours(BarvaTlacitka->colour(), BarvaTextu->colour());
}

// Fills the editor from the card's fields; a rate index past the combo's entries shows no rate.
void WarehouseScreen::showCard(const CardEditorFields& f) {
    Jmeno->setText(Q(f.Jmeno));
    CenaPolozky->setText(Q(f.CenaPolozky));
    DPHSazbaPolozky->setCurrentIndex(f.DPHSazbaPolozky < DPHSazbaPolozky->count() ? f.DPHSazbaPolozky : -1);
    DefaultKusu->setText(Q(f.DefaultKusu));
    Skladem->setText(Q(f.Skladem));
    MinimalniStav->setText(Q(f.MinimalniStav));
    BarvaTextu->setColour(ToQColor(f.BarvaTextu));
    BarvaTlacitka->setColour(ToQColor(f.BarvaTlacitka));
    showPreviewColours();
    // A known unit is picked from the list, and any other is put in as typed text.
    const int unit = JednotkaProdej->findText(Q(f.JednotkaProdej));
    if (unit >= 0)
        JednotkaProdej->setCurrentIndex(unit);
    else
        JednotkaProdej->setEditText(Q(f.JednotkaProdej));
    SklademJednotka->setText(Q(f.JednotkaProdej));
    PozadovatMnozstvi->setChecked(f.PozadovatMnozstvi);
    KategorieVyber->setEditText(Q(f.KategorieVyber));
    // Refreshes KatPomocny for the card's category.
    KategorieVyberChange(KategorieVyber->currentText());
}

// An empty code does nothing. The choice list is refilled first, so the card's category text lands
// among current entries.
void WarehouseScreen::LoadCard(const QString& code) {
    if (code.isEmpty())
        return;
    fillChoiceList();
    const Outcome<CardLoad> loaded = LoadCardInWarehouse(register_.dataDir(), S(code), register_.op());
    if (!loaded) {
        register_.op().error(loaded.message());
        return;
    }
    const CardLoad& load = *loaded;
    switch (load.kind) {
        case CardLoad::Kind::Nothing:
            return;
        case CardLoad::Kind::Created:
            // As "Přidat": the new card is listed and loaded at once.
            FormShow();
            // With the lists refreshed to show the new card, the code is loaded again to fill the
            // editor.
            LoadCard(code);
            return;
        case CardLoad::Kind::Loaded:
            showCard(load.fields);
            return;
    }
}

// Gathers the editor as text, the rate as its index and the colours in the data files' format, and
// leaves the checking to SaveCardFromWarehouse. A refusal is shown; nothing thrown is caught here.
void WarehouseScreen::SaveCard(const QString& code) {
    CardEditorFields f;
    f.Jmeno = S(Jmeno->text());
    f.CenaPolozky = S(CenaPolozky->text());
    f.DefaultKusu = S(DefaultKusu->text());
    f.Skladem = S(Skladem->text());
    f.MinimalniStav = S(MinimalniStav->text());
    f.DPHSazbaPolozky = DPHSazbaPolozky->currentIndex();
    f.BarvaTextu = ToColor(BarvaTextu->colour());
    f.BarvaTlacitka = ToColor(BarvaTlacitka->colour());
    f.JednotkaProdej = S(JednotkaProdej->currentText());
    f.PozadovatMnozstvi = PozadovatMnozstvi->isChecked();
    f.KategorieVyber = S(KategorieVyber->currentText());
    if (const Outcome<> saved = SaveCardFromWarehouse(register_.dataDir(), S(code), f); !saved)
        register_.op().error(saved.message());
}

// Sets the code field only when it differs, so a code typed there keeps its text; the code goes
// into the history before loading.
void WarehouseScreen::loadCode(const QString& code) {
    if (EAN->currentText() != code)
        EAN->setEditText(code);
    eanHistory_->remember(code);
    LoadCard(code);
    // A message box may have taken the focus; the next scan goes to the code field again and
    // replaces the code instead of adding to it.
    EAN->setFocus();
    EAN->lineEdit()->selectAll();
}

// Defers the load to the event loop and merges repeats: a second request for a code already
// pending is dropped. For example, "A123" requested twice in one key press loads once.
void WarehouseScreen::requestLoad(const QString& code) {
    if (loadPending_ && pendingCode_ == code)
        return;
    loadPending_ = true;
    pendingCode_ = code;
    // pendingCode_ is read when the timer fires, so the latest requested code is loaded.
    QTimer::singleShot(0, this, [this] {
        loadPending_ = false;
        loadCode(pendingCode_);
    });
}

// Enter clears the pick flag, so the activated signal the combo sends for the same Enter does not
// load a second time.
void WarehouseScreen::EANKeyPress() {
    static_cast<CodeField*>(EAN)->forgetPick();
    requestLoad(EAN->currentText());
}

// Only a pick from the opened list loads; index -1, no entry, is ignored.
void WarehouseScreen::EANSelect(int index) {
    if (static_cast<CodeField*>(EAN)->takePick() && index >= 0)
        requestLoad(EAN->itemText(index));
}

// Turns the field red when the text holds a character outside kEanAllowedChars, and only while EAN
// checking is on in settings.
void WarehouseScreen::EANChange(const QString& text) {
    if (!register_.settings().EANCheck)
        return;
    const bool valid = ContainsOnly(S(text), kEanAllowedChars);
    // Nothing to redraw when the validity is unchanged.
    if (EAN->property("codeValid").toBool() == valid)
        return;
    EAN->setProperty("codeValid", valid);
    // The style sheet reads the property only when the widget is polished, so it is polished again
    // for the new colour.
    EAN->style()->unpolish(EAN);
    EAN->style()->polish(EAN);
}

void WarehouseScreen::fillCardList() {
    // The cards by name in Czech order (the same name by code), narrowed to those whose code or
    // name holds the searched text; each entry carries its code.
    struct Entry {
        const std::string* name;
        const std::string* code;
        bool low;
    };
    const QString wanted = HledatKartu->text().trimmed();
    std::vector<Entry> entries;
    // Names and codes are parallel lists in tab_, index for index, and the shorter length bounds
    // the loop.
    const std::size_t count = std::min(tab_->ZboziSoubory.size(), tab_->ZboziProPridani.size());
    for (std::size_t i = 0; i < count; ++i) {
        const std::string& name = tab_->ZboziProPridani[i];
        const std::string& code = tab_->ZboziSoubory[i];
        if (!wanted.isEmpty() && !Q(name).contains(wanted, Qt::CaseInsensitive) &&
            !Q(code).contains(wanted, Qt::CaseInsensitive))
            continue;
        // A missing running-short flag counts as not short; the pointers stay valid because tab_
        // is not changed here.
        entries.push_back({&name, &code, i < tab_->ZboziDochazi.size() && tab_->ZboziDochazi[i]});
    }
    // Orders by name with CzechLess, and equal names by the plain string order of their codes; two
    // "Rohlík" cards with codes "20" and "100" list "100" first.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (CzechLess(*a.name, *b.name))
            return true;
        if (CzechLess(*b.name, *a.name))
            return false;
        return *a.code < *b.code;
    });
    // Restored afterwards, not cleared: this runs inside showCategoryTab, which must keep the flag
    // set, and also on its own from the search field.
    const bool wasShowing = std::exchange(showingLists_, true);
    Zbozi->clear();
    for (const Entry& e : entries) {
        auto* item = new QListWidgetItem(Q(*e.name), Zbozi);
        // The code goes with the item because the order shown differs from tab_'s; ZboziClick
        // loads by it.
        item->setData(Qt::UserRole, Q(*e.code));
        if (e.low) {
            // Goods running short: red and bold, with a mark the screen reader reads out too.
            item->setForeground(QColor(0xC6, 0x28, 0x28));
            QFont bold = item->font();
            bold.setBold(true);
            item->setFont(bold);
            item->setIcon(LowStockMark());
            item->setToolTip(QStringLiteral("Docházející zboží"));
            item->setData(Qt::AccessibleDescriptionRole, QStringLiteral("Docházející zboží"));
        }
    }
    // No card is selected after a refill.
    Zbozi->clearSelection();
    showingLists_ = wasShowing;
}

void WarehouseScreen::ZboziClick() {
    const QListWidgetItem* item = Zbozi->currentItem();
    // Ignores clicks reached during a refill and clicks on no item.
    if (showingLists_ || item == nullptr)
        return;
    loadCode(item->data(Qt::UserRole).toString());
}

// ZboziProPridani and ZboziSoubory are in the same order, so the row gives the code; the screen
// switches to the card tab and loads it.
void WarehouseScreen::ZboziProPridaniDblClick() {
    const int row = ZboziProPridani->currentRow();
    if (row < 0 || row >= static_cast<int>(tab_->ZboziSoubory.size()))
        return;
    Zalozky->setCurrentIndex(0);
    loadCode(Q(tab_->ZboziSoubory[static_cast<std::size_t>(row)]));
}

// Also runs for "Upravit". The selection goes into tab_ first, and tab_ then gives the arrow
// states.
void WarehouseScreen::ZboziKategorieDblClick() {
    takeSelections();
    ZmenaPoziceLeft->setEnabled(tab_->ZmenaPoziceLeftEnabled);
    ZmenaPoziceRight->setEnabled(tab_->ZmenaPoziceRightEnabled);
    // "Upravit" with nothing selected has nothing to open.
    const int row = tab_->ZboziKategorieIndex;
    if (row < 0)
        return;
    Zalozky->setCurrentIndex(0);
    // ZboziKategorieSoubory holds the codes of ZboziKategorie in the same order.
    loadCode(Q(tab_->ZboziKategorieSoubory[static_cast<std::size_t>(row)]));
}

// Creates a card for the code in the field; a refusal changes nothing. On success the code goes
// into the history, the lists are reloaded and the new card is shown.
void WarehouseScreen::PridatNovyEANClick() {
    const QString code = EAN->currentText();
    if (const Outcome<> created = CreateCardInWarehouse(register_.dataDir(), S(code)); !created) {
        register_.op().error(created.message());
        return;
    }
    eanHistory_->remember(code);
    FormShow();
    LoadCard(code);
}

// Deletes the card of the code in the field. A true result reloads the lists and empties the
// editor; false leaves the screen as it is.
void WarehouseScreen::SmazatEANClick() {
    const Outcome<bool> deleted =
        DeleteCardInWarehouse(register_.dataDir(), S(EAN->currentText()), register_.op());
    if (!deleted) {
        register_.op().error(deleted.message());
    } else if (*deleted) {
        FormShow();
        // "Uložit změny" must not bring the deleted card back.
        clearCard();
    }
}

// Empties the code and resets the editor to default fields, then returns the focus to the code.
void WarehouseScreen::clearCard() {
    EAN->setEditText(QString());
    showCard(CardEditorFields{});
    EAN->setFocus();
}

bool WarehouseScreen::eventFilter(QObject* watched, QEvent* event) {
    // A finger never puts the cursor inside the code (where a scan would be inserted into it): a
    // tap gives the field the keyboard with the whole code selected, and no drag selects a part.
    if (watched == EAN->lineEdit()) {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
                EAN->lineEdit()->setFocus(Qt::MouseFocusReason);
                EAN->lineEdit()->selectAll();
                // The press is swallowed, so the line edit never places the cursor itself.
                return true;
            case QEvent::MouseMove:
                // Swallowing moves stops a drag from selecting part of the code.
                return true;
            default:
                break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// An empty code has no card to save to, so the operator is told how to load one.
void WarehouseScreen::ZaplacenoButClick() {
    const QString code = EAN->currentText();
    if (code.isEmpty()) {
        register_.op().information(
            "Není načtena žádná skladová karta, není co uložit. Zadejte nebo načtěte kód zboží "
            "a stiskněte ENTER, nebo vyberte kartu v seznamu „Všechny karty:“.");
        return;
    }
    SaveCard(code);
    // Reloads the lists, so a changed name or running-short state shows in them.
    FormShow();
}

void WarehouseScreen::JmenoChange(const QString& text) {
    NahledBut->setText(text);
}

void WarehouseScreen::CenaPolozkyChange(const QString& text) {
    // The preview's badge is the typed price with the currency right after it; "25,00" and "Kč"
    // give "25,00Kč".
    NahledBut->setBadge(text + Q(register_.settings().Mena));
}

void WarehouseScreen::BarvaTlacitkaClick() {
    const QColor colour =
        QColorDialog::getColor(BarvaTlacitka->colour(), this, QStringLiteral("Barva tlačítka"));
    // An invalid colour means the dialog was cancelled, and the old colour stays.
    if (!colour.isValid())
        return;
    BarvaTlacitka->setColour(colour);
    showPreviewColours();
}

void WarehouseScreen::BarvaTextuClick() {
    const QColor colour = QColorDialog::getColor(BarvaTextu->colour(), this, QStringLiteral("Barva textu"));
    if (!colour.isValid())
        return;
    BarvaTextu->setColour(colour);
    showPreviewColours();
}

// Lists the codes of the category named by the text.
void WarehouseScreen::KategorieVyberChange(const QString& text) {
    KatPomocny->clear();
    for (const std::string& code : vendaro::CategoryCodes(register_.dataDir(), S(text)))
        KatPomocny->addItem(Q(code));
}

// ---- the category tab ----

void WarehouseScreen::PridatKategoriiButClick() {
    // Every category action follows this order. The selections go into tab_, a ShopShare named
    // "Kategorie" is opened, and tab_ changes the data. The share is then sent whatever the
    // outcome, and the lists are refilled from tab_.
    takeSelections();
    ShopShare share(register_.dataDir(), "Kategorie");
    if (const Outcome<> done = tab_->addCategory(); !done)
        register_.op().error(done.message());
    share.send();
    showCategoryTab();
}

void WarehouseScreen::PrejmenovatKategoriiButClick() {
    takeSelections();
    ShopShare share(register_.dataDir(), "Kategorie");
    if (const Outcome<> done = tab_->renameCategory(); !done)
        register_.op().error(done.message());
    share.send();
    showCategoryTab();
}

void WarehouseScreen::SmazatKategoriiButClick() {
    takeSelections();
    ShopShare share(register_.dataDir(), "Kategorie");
    if (const Outcome<> done = tab_->deleteCategory(); !done)
        register_.op().error(done.message());
    share.send();
    showCategoryTab();
}

void WarehouseScreen::KategorieClick() {
    if (showingLists_)
        return;
    const QList<QListWidgetItem*> selected = Kategorie->selectedItems();
    // tab_ takes the new row, and its goods list and arrow flags are read back below.
    tab_->selectCategory(selected.isEmpty() ? -1 : Kategorie->row(selected.first()));
    // Only the goods of the category change; the list tapped keeps its entries.
    showingLists_ = true;
    Fill(ZboziKategorie, tab_->ZboziKategorie, tab_->ZboziKategorieIndex);
    showingLists_ = false;
    ZmenaPoziceLeft->setEnabled(tab_->ZmenaPoziceLeftEnabled);
    ZmenaPoziceRight->setEnabled(tab_->ZmenaPoziceRightEnabled);
}

// Only the arrows depend on which goods entry is selected.
void WarehouseScreen::ZboziKategorieClick() {
    if (showingLists_)
        return;
    const QList<QListWidgetItem*> selected = ZboziKategorie->selectedItems();
    tab_->selectCategoryGoods(selected.isEmpty() ? -1 : ZboziKategorie->row(selected.first()));
    ZmenaPoziceLeft->setEnabled(tab_->ZmenaPoziceLeftEnabled);
    ZmenaPoziceRight->setEnabled(tab_->ZmenaPoziceRightEnabled);
}

void WarehouseScreen::PridatZboziDoKatButClick() {
    takeSelections();
    ShopShare share(register_.dataDir(), "Kategorie");
    const Outcome<> added = tab_->addGoodsToCategory();
    share.send();
    showCategoryTab();
    // Unlike the category buttons, this action shows its refusal after the lists are refilled.
    if (!added)
        register_.op().error(added.message());
}

// Removing reports no outcome; the share is still sent and the lists refilled.
void WarehouseScreen::SmazatZboziZKatButClick() {
    takeSelections();
    ShopShare share(register_.dataDir(), "Kategorie");
    tab_->removeGoodsFromCategory();
    share.send();
    showCategoryTab();
}

// Moves the selected goods one place earlier in the category's order, through tab_.
void WarehouseScreen::ZmenaPoziceLeftClick() {
    takeSelections();
    ShopShare share(register_.dataDir(), "Kategorie");
    tab_->moveGoodsEarlier();
    share.send();
    showCategoryTab();
}

// Moves the selected goods one place later in the category's order, through tab_.
void WarehouseScreen::ZmenaPoziceRightClick() {
    takeSelections();
    ShopShare share(register_.dataDir(), "Kategorie");
    tab_->moveGoodsLater();
    share.send();
    showCategoryTab();
}

// ---- stock cards and CSV ----

void WarehouseScreen::reloadAfterStockChange() {
    // Runs after the delivery and count windows close.
    FormShow();
    // The editor shows the level the window may have changed: saving the old one would undo it.
    const std::string code = S(EAN->currentText());
    // Only a code naming an existing card file is reloaded; an empty or unusable code leaves the
    // editor alone.
    if (IsPortableFileName(code) && FileExists(StockCardPath(register_.dataDir(), code)))
        LoadCard(EAN->currentText());
}

// Picks the file and passes it to importCards; a cancelled dialog imports nothing.
void WarehouseScreen::ImportButClick() {
    const QString file =
        QFileDialog::getOpenFileName(this, QStringLiteral("Import skladových karet"), QString(),
                                     QStringLiteral("Soubory CSV (*.csv *.txt);;Všechny soubory (*)"));
    if (!file.isEmpty())
        importCards(file);
}

void WarehouseScreen::importCards(const QString& file) {
    const std::filesystem::path csv = file.toStdString();
    // The dialog runs the check, more than once if the operator changes the options; csv is
    // captured by reference and lives until the dialog returns.
    const std::optional<CardImportPlan> confirmed = ConfirmCardImport(
        [&](const CardImportOptions& options) {
            return CheckCardImportFile(register_.dataDir(), csv, options);
        },
        this);
    // Nothing is written unless a plan was confirmed.
    if (!confirmed)
        return;
    const CardImportPlan& plan = *confirmed;

    const std::size_t total = plan.lines.size();
    // The progress counts the plan's lines and appears only when writing lasts over 400 ms.
    QProgressDialog progress(QStringLiteral("Zapisuji skladové karty…"), QStringLiteral("Zastavit"), 0,
                             static_cast<int>(total), this);
    progress.setWindowTitle(QStringLiteral("Import skladových karet"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(400);
    const CardImportResult result =
        ApplyCardImportInWarehouse(register_.dataDir(), plan, [&progress](std::size_t done, std::size_t) {
            // processEvents lets the dialog repaint and take "Zastavit"; returning false stops the
            // writing.
            progress.setValue(static_cast<int>(done));
            QApplication::processEvents();
            return !progress.wasCanceled();
        });
    progress.setValue(static_cast<int>(total));
    // Reloaded in every case, so cards written before a stop or an error show in the lists.
    FormShow();
    if (!result.error.empty()) {
        register_.op().error(result.error);
        return;
    }
    std::string done = "Zapsáno karet: " + std::to_string(result.written) + ".";
    // The "\r" starts a new line in the message; a stopped import is finished by importing the
    // same file again.
    if (result.cancelled)
        done += "\rImport byl zastaven; stejný soubor ho dokončí.";
    register_.op().information(done);
}

void WarehouseScreen::ExportButClick() {
    // Suggests SkladoveKarty.csv in the data folder; the number of cards written is reported.
    const QString file = QFileDialog::getSaveFileName(this, QStringLiteral("Export skladových karet"),
                                                      Q((register_.dataDir() / "SkladoveKarty.csv").string()),
                                                      QStringLiteral("Soubory CSV (*.csv)"));
    if (file.isEmpty())
        return;
    try {
        const std::size_t count = ExportCards(register_.dataDir(), file.toStdString());
        register_.op().information("Do souboru " + file.toStdString() +
                                   " zapsáno karet: " + std::to_string(count) + ".");
    } catch (const Error&) {
        // Only Error is caught; the message names the file and asks for another folder.
        register_.op().error("Soubor " + file.toStdString() + " nelze zapsat. Zvolte jinou složku.");
    }
}

}  // namespace vendaro::ui
