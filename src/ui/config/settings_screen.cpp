/*
 * Builds the settings window and lets the operator edit a draft copy of the register's settings.
 * Each config key is tied to one control through bind. bind connects the control's signal so that
 * an edit writes into draft_ through the key's member pointer. showSettings draws every binding
 * back from draft_ while drawing_ is set, so the setters' own signals change nothing. followLive
 * merges live changes into the draft, and the save path checks the draft, saves it, restarts it
 * from the live settings and returns to the sales screen. The constructor must bind every key
 * before its completeness check, draw the controls, and subscribe to register changes last.
 */
#include "ui/config/settings_screen.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <stdexcept>
#include <type_traits>
#include <variant>

#include "core/app/cash_register.h"
#include "core/base/errors.h"
#include "core/config/config_file.h"
#include "core/config/config_keys.h"
#include "core/config/receipt_numbers.h"
#include "core/config/vat_kinds.h"
#include "core/mail/mail_job.h"
#include "ui/base/navigator.h"
#include "ui/base/touch_style.h"
#include "ui/config/cashiers_page.h"
#include "ui/config/first_run_window.h"

namespace vendaro::ui {

namespace {

// The keys that no control of this screen holds: the sales screen's printing sliders.
bool HeldElsewhere(std::string_view key) {
    // Exact key names. Any other key without a bound control makes the constructor throw.
    return key == "KopieUctenky" || key == "TiskUctenky";
}

// The caption of a field, for messages: its buddy label's text, else its accessible name.
QString Caption(const QWidget* field) {
    // Searches every label in the top-level window, and the first whose buddy is this field wins.
    // The '&' mnemonic markers are removed, so "&Port:" gives "Port:".
    for (const QLabel* label : field->window()->findChildren<QLabel*>())
        if (label->buddy() == field)
            return label->text().remove(QLatin1Char('&'));
    // With no buddy label, the accessible name is used; it may be empty.
    return field->accessibleName();
}

}  // namespace

// draft_ and draftBase_ both start equal to the live settings; followLive later compares
// draftBase_ against the live settings to find what changed.
SettingsScreen::SettingsScreen(CashRegister& cashRegister, Navigator& navigator)
    : QWidget(nullptr, Qt::Window),
      register_(cashRegister),
      navigator_(navigator),
      draft_(cashRegister.settings()),
      draftBase_(cashRegister.settings()) {
    setObjectName(QStringLiteral("Form6"));
    setWindowTitle(QStringLiteral("Nastavení systému"));
    // Fits the smallest register screen (1024 x 768) with the window's frame and title.
    resize(1000, 700);
    // Tabs, check marks, spin arrows and scroll bars drawn for a mouse are too small for a finger
    // (a page taller than the window scrolls by its wide bar).
    setStyleSheet(QStringLiteral(
        "QTabBar::tab { min-height: 48px; padding: 0 16px; margin-right: 3px; color: #263238;"
        " background: #DDE3E7; border: 1px solid #90A4AE; border-bottom: none;"
        " border-top-left-radius: 6px; border-top-right-radius: 6px; }"
        "QTabBar::tab:selected { background: #FAFAFA; border-top: 4px solid #2E7D32; }"
        "QCheckBox::indicator, QRadioButton::indicator { width: 44px; height: 44px; }"
        "QCheckBox, QRadioButton { spacing: 12px; }"
        // Down at the left, up at the right, each a finger's size, the value
        // between them.
        "QSpinBox { padding: 0 4px; background: white; border: 1px solid #A8A8A8;"
        " border-radius: 2px; }"
        "QSpinBox::up-button, QSpinBox::down-button { subcontrol-origin: border; width: 46px;"
        " height: 46px; background: #ECEFF1; border: 1px solid #90A4AE; }"
        "QSpinBox::up-button { subcontrol-position: center right; }"
        "QSpinBox::down-button { subcontrol-position: center left; }"
        "QSpinBox::up-button:pressed, QSpinBox::down-button:pressed { background: #90CAF9; }"
        "QSpinBox::up-arrow { image: url(:/qt-project.org/styles/commonstyle/images/up-32.png);"
        " width: 20px; height: 20px; }"
        "QSpinBox::down-arrow { image: url(:/qt-project.org/styles/commonstyle/images/down-32.png);"
        " width: 20px; height: 20px; }"
        "QSpinBox::up-arrow:disabled, QSpinBox::down-arrow:disabled { image: none; }"
        "QScrollBar:vertical { width: 40px; background: #ECEFF1; margin: 40px 0 40px 0; }"
        "QScrollBar::handle:vertical { background: #78909C; min-height: 60px; margin: 3px;"
        " border-radius: 4px; }"
        "QScrollBar::add-line:vertical { height: 40px; subcontrol-position: bottom;"
        " subcontrol-origin: margin; background: #CFD8DC; }"
        "QScrollBar::sub-line:vertical { height: 40px; subcontrol-position: top;"
        " subcontrol-origin: margin; background: #CFD8DC; }"
        "QScrollBar::up-arrow:vertical, QScrollBar::down-arrow:vertical { width: 14px;"
        " height: 14px; background: #455A64; }"
        "QGroupBox { font-weight: bold; margin-top: 14px; padding-top: 8px; }"
        "QGroupBox::title { subcontrol-origin: margin; left: 8px; padding: 0 4px; }"));

    // Must exist before any call to scrolling, which parents each scroll area to TABPager.
    TABPager = new QTabWidget(this);
    TABPager->setObjectName(QStringLiteral("TABPager"));
    ZakladniNastaveniTab = new QWidget(TABPager);
    ZakladniNastaveniTab->setObjectName(QStringLiteral("ZakladniNastaveniTab"));
    EETTab = scrolling("EETTab", buildEetPage());
    TiskTAB = scrolling("TiskTAB", buildPrintPage());
    EmailTAB = scrolling("EmailTAB", buildEmailPage());
    behaviourPage = scrolling("AdvSmoothTabPage1", buildBehaviourPage());
    QScrollArea* shopTab = scrolling("ObchodTAB", buildShopPage());
    TABPager->addTab(ZakladniNastaveniTab, QStringLiteral("Základní nastavení"));
    TABPager->addTab(EETTab, QStringLiteral("Elektronická Evidence Tržeb"));
    TABPager->addTab(TiskTAB, QStringLiteral("Tiskárna a Účtenky"));
    TABPager->addTab(EmailTAB, QStringLiteral("E-Mail"));
    TABPager->addTab(behaviourPage, QStringLiteral("Chování"));
    TABPager->addTab(shopTab, QStringLiteral("Obchod"));
    // The cashiers page is built with the register; binding its two controls here adds them to
    // bindings_ like any other key.
    auto* cashiersPage = new CashiersPage(register_);
    TABPager->addTab(scrolling("PokladniTAB", cashiersPage), QStringLiteral("Pokladní"));
    bind("PokladniZamknoutPo", cashiersPage->PokladniZamknoutPo);
    bind("PokladniNaUctence", cashiersPage->PokladniNaUctence);
    // The basic settings tab stays in the widget and only its tab is hidden; FormShow makes the
    // EET tab visible but not this one.
    TABPager->setTabVisible(0, false);

    // Parented to the EET page but never shown; runEnded clears it.
    mInfo = new QPlainTextEdit(EETTab);
    mInfo->setObjectName(QStringLiteral("mInfo"));
    mInfo->hide();

    auto* bottom = new QWidget(this);
    bottom->setObjectName(QStringLiteral("BottomPanel"));
    bottom->setFixedHeight(71);
    auto* bottomRow = new QHBoxLayout(bottom);
    supportLabel = new QLabel(QStringLiteral("Talvora \u00B7 podpora a servis pokladen"), bottom);
    supportLabel->setObjectName(QStringLiteral("HTMLabel1"));
    supportLabel->setAlignment(Qt::AlignCenter);
    UlozitKonfiguraci = new QPushButton(QStringLiteral("Uložit a zavřít"), bottom);
    UlozitKonfiguraci->setObjectName(QStringLiteral("UlozitKonfiguraci"));
    UlozitKonfiguraci->setMinimumSize(220, kTouchTarget + 4);
    QFont bold = UlozitKonfiguraci->font();
    bold.setBold(true);
    UlozitKonfiguraci->setFont(bold);
    connect(UlozitKonfiguraci, &QPushButton::clicked, this, &SettingsScreen::UlozitKonfiguraciClick);
    NovaProdejna = new QPushButton(QStringLiteral("Nová prodejna…"), bottom);
    NovaProdejna->setObjectName(QStringLiteral("NovaProdejna"));
    NovaProdejna->setAccessibleName(QStringLiteral("Nová prodejna"));
    NovaProdejna->setMinimumSize(200, kTouchTarget + 4);
    connect(NovaProdejna, &QPushButton::clicked, this, &SettingsScreen::NovaProdejnaClick);
    bottomRow->addWidget(NovaProdejna);
    bottomRow->addWidget(supportLabel, 1);
    bottomRow->addWidget(UlozitKonfiguraci);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(6, 6, 6, 0);
    column->addWidget(TABPager, 1);
    column->addWidget(bottom);

    // The EET working fields are bound before the check so that their keys count as held.
    bindEetWorkingFields();
    // A key added to the table without a control here would be saved but never editable.
    for (const ConfigKey& key : ConfigKeys())
        if (!HeldElsewhere(key.name) && controlFor(key.name) == nullptr)
            throw std::logic_error(std::string("the settings screen has no control for ") + key.name);
    // Drawn before subscribing, so the first followLive only ever runs on controls that are
    // already built and drawn.
    showSettings();
    subscription_.emplace(register_.changes(), static_cast<RegisterChanges&>(*this));
}

void SettingsScreen::showEmailPage() {
    TABPager->setCurrentWidget(EmailTAB);
}

void SettingsScreen::receiptMailed(bool sent) {
    // ReceiptMailCaption turns the mail outcome into the button's caption.
    OdeslatUcetEmailemBut->setText(QString::fromStdString(ReceiptMailCaption(sent)));
}

// The working memo holds only this run's EET texts.
void SettingsScreen::runEnded() {
    mInfo->clear();
}

// widgetResizable lets the content follow the area's width, and with the horizontal bar always off
// only vertical scrolling remains.
QScrollArea* SettingsScreen::scrolling(const char* name, QWidget* content) {
    auto* area = new QScrollArea(TABPager);
    area->setObjectName(QString::fromLatin1(name));
    content->setObjectName(QString::fromLatin1(name) + QStringLiteral("Obsah"));
    area->setWidget(content);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->verticalScrollBar()->setAccessibleName(QStringLiteral("Posunout stránku"));
    area->horizontalScrollBar()->setAccessibleName(QStringLiteral("Posunout stránku do strany"));
    return area;
}

// An unknown key name is a programming error and throws. Otherwise the binding is recorded and one
// signal is connected, chosen by the field's type and then by the control's class.
void SettingsScreen::bind(const char* keyName, QWidget* control) {
    const ConfigKey* key = FindConfigKey(keyName);
    if (key == nullptr)
        throw std::logic_error(std::string("no configuration key ") + keyName);
    bindings_.push_back({key, control});
    // The lambdas capture this pointer, so they always write into this screen's draft_, including
    // after startEditing assigns new settings to it.
    Settings* s = &draft_;
    std::visit(
        [&](auto field) {
            using Value = std::remove_cvref_t<decltype(s->*field)>;
            // A bool field expects a button; toggled fires for programmatic setChecked too, hence
            // the drawing_ guard.
            if constexpr (std::is_same_v<Value, bool>) {
                auto* button = qobject_cast<QAbstractButton*>(control);
                connect(button, &QAbstractButton::toggled, this, [this, s, field](bool on) {
                    if (!drawing_)
                        s->*field = on;
                });
            } else if constexpr (std::is_same_v<Value, std::string>) {
                auto* edit = qobject_cast<QLineEdit*>(control);
                // textChanged also fires for setText in drawBinding, so edits are taken only while
                // not drawing.
                connect(edit, &QLineEdit::textChanged, this, [this, s, field](const QString& t) {
                    if (!drawing_)
                        s->*field = t.toStdString();
                });
            } else if (auto* spin = qobject_cast<QSpinBox*>(control)) {
                // The key's range is applied before any drawing. For example, with a range of 1..5
                // and a stored 9, setValue shows 5, but drawing_ is set, so draft_ keeps 9 until
                // the operator changes the box.
                if (key->range)
                    spin->setRange(key->range->min, key->range->max);
                connect(spin, &QSpinBox::valueChanged, this, [this, s, field](int v) {
                    if (!drawing_)
                        s->*field = v;
                });
            } else if (auto* list = qobject_cast<QComboBox*>(control)) {
                // The combo's index itself is stored as the value.
                connect(list, &QComboBox::currentIndexChanged, this, [this, s, field](int index) {
                    if (!drawing_)
                        s->*field = index;
                });
            } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
                // textEdited fires only for the operator's typing, never for setText, so no
                // drawing_ check is needed here.
                connect(edit, &QLineEdit::textEdited, this, [this, s, field, edit](const QString& t) {
                    // The receipt number acts only when saved (ReceiptNumberToSave).
                    if (edit == ePor) {
                        ePorEdited_ = true;
                        return;
                    }
                    // An unfinished number (an empty field) keeps the last whole number; the save
                    // refuses the text.
                    try {
                        // ParseIntegerField throws ConversionError on text that does not convert;
                        // then the field keeps its previous value, for example while the box is
                        // empty.
                        s->*field = ParseIntegerField(t.toStdString());
                    } catch (const ConversionError&) {
                    }
                });
            }
        },
        key->field);
}

// Follows the same type-then-class order as bind, so each control is drawn from the field kind it
// edits.
void SettingsScreen::drawBinding(const Binding& b) {
    const Settings& s = draft_;
    std::visit(
        [&](auto field) {
            using Value = std::remove_cvref_t<decltype(s.*field)>;
            if constexpr (std::is_same_v<Value, bool>) {
                qobject_cast<QAbstractButton*>(b.control)->setChecked(s.*field);
            } else if constexpr (std::is_same_v<Value, std::string>) {
                qobject_cast<QLineEdit*>(b.control)->setText(QString::fromStdString(s.*field));
            } else if (auto* spin = qobject_cast<QSpinBox*>(b.control)) {
                spin->setValue(s.*field);
            } else if (auto* list = qobject_cast<QComboBox*>(b.control)) {
                // An index at or past the list's count clears the selection; for example, index 3
                // with two printers listed shows nothing.
                list->setCurrentIndex(s.*field < list->count() ? s.*field : -1);
            } else if (auto* edit = qobject_cast<QLineEdit*>(b.control)) {
                edit->setText(QString::number(s.*field));
            }
        },
        b.key->field);
}

// A linear search by key pointer. A name missing from the table gives a null key, which matches no
// binding, so null is returned.
QWidget* SettingsScreen::controlFor(const char* keyName) const {
    const ConfigKey* key = FindConfigKey(keyName);
    for (const Binding& b : bindings_)
        if (b.key == key)
            return b.control;
    return nullptr;
}

void SettingsScreen::showSettings() {
    // Set so that the signals fired by the setters below do not write back into draft_.
    drawing_ = true;
    // The printer lists are refilled before the bindings are drawn, so the printer combos' indexes
    // are drawn against the current names.
    fillPrinterLists();
    // A file may have neither EET mode (or both): show exactly what the settings hold.
    for (QRadioButton* mode : {Testovaci, Ostry}) mode->setAutoExclusive(false);
    for (const Binding& b : bindings_) drawBinding(b);
    for (QRadioButton* mode : {Testovaci, Ostry}) mode->setAutoExclusive(true);
    drawing_ = false;
    // Run after drawing_ is cleared, so they enable or disable the dependent controls from the
    // values just drawn.
    MatematickyOdpocetClick();
    PosilatUctenkyEmailemClick();
    TypTiskarnyChange();
}

void SettingsScreen::fillPrinterLists() {
    // Both combos get the same names, taken from the draft's printer list.
    const std::vector<std::string>& names = draft_.tiskarny;
    for (QComboBox* list : {tiskarny, VychoziTiskarna}) {
        list->clear();
        for (const std::string& name : names) list->addItem(QString::fromStdString(name));
    }
}

void SettingsScreen::followLive() {
    const Settings& live = register_.settings();
    // Keys where the live settings differ from draftBase_ go into draft_; keys the operator
    // changed that did not move live stay as edited.
    TakeChangedKeys(draftBase_, live, draft_);
    // The printer list is taken whole from the live settings, not key by key.
    draft_.tiskarny = live.tiskarny;
    // Moving the base to the live settings makes the next comparison start from here.
    draftBase_ = live;
    showSettings();
}

void SettingsScreen::startEditing() {
    // Drops every unsaved edit: the draft and its base both become the live settings.
    draft_ = register_.settings();
    draftBase_ = draft_;
    showSettings();
}

void SettingsScreen::FormShow() {
    // Cleared before the reload, so a receipt number typed earlier is not saved unless it is typed
    // again.
    ePorEdited_ = false;
    // Reads the settings file again before the draft is rebuilt from the live settings.
    register_.reloadSettings();
    startEditing();
    TABPager->setCurrentWidget(TiskTAB);
    TABPager->setTabVisible(TABPager->indexOf(EETTab), true);
    PouzivatEET->setEnabled(true);
}

// Checks the SMTP port text and returns the message for the first field that fails. For example,
// "25a" in a field captioned "Port:" gives a message naming "Port" and quoting "25a". The "\r"
// breaks the message's line.
std::string SettingsScreen::integerFieldProblem() const {
    // The receipt number has a rule of its own (ReceiptNumberToSave).
    for (QLineEdit* field : {SMTPPortUser}) {
        try {
            (void)ParseIntegerField(field->text().toStdString());
        } catch (const ConversionError&) {
            QString caption = Caption(field);
            if (caption.endsWith(QLatin1Char(':')))
                caption.chop(1);
            return "Pole „" + caption.toStdString() + "“ musí obsahovat celé číslo (zadáno „" +
                   field->text().toStdString() + "“).\rNastavení nebylo uloženo.";
        }
    }
    return {};
}

void SettingsScreen::UlozitKonfiguraciClick() {
    // The order matters: integer fields first, then the VAT kinds, and only then is anything
    // parsed or saved; a refusal leaves the draft and the file untouched.
    if (const std::string problem = integerFieldProblem(); !problem.empty()) {
        register_.op().error(problem);
        return;
    }
    if (const std::string conflict = VatKindConflict(draft_); !conflict.empty()) {
        register_.op().error(conflict);
        return;
    }
    // Parsed from the text after the check above, so it cannot throw here.
    draft_.SMTPPort = ParseIntegerField(SMTPPortUser->text().toStdString());
    const Outcome<> saved = register_.saveSettings(
        draft_, ePorEdited_ ? std::optional(ePor->text().toStdString()) : std::nullopt);
    if (!saved) {
        register_.op().error(saved.message());
        return;
    }
    // After a successful save, the draft restarts from the saved live settings before the window
    // hides.
    ePorEdited_ = false;
    startEditing();
    hide();
    navigator_.show(Screen::Sales);
}

void SettingsScreen::NovaProdejnaClick() {
    // Modal over this screen; on acceptance FormShow reloads the settings, and edits not yet saved
    // are lost.
    FirstRunWindow setUp(register_, this);
    if (setUp.exec() == QDialog::Accepted)
        FormShow();
}

// Only a show made by the program recenters and reloads the window. A spontaneous show from the
// window manager does neither.
void SettingsScreen::showEvent(QShowEvent* event) {
    // Centred on its screen, as a dialog would be.
    if (!event->spontaneous())
        if (const QScreen* where = screen())
            move(where->availableGeometry().center() - frameGeometry().center() + pos());
    QWidget::showEvent(event);
    // A window brought back by the window manager keeps what the operator typed.
    if (!event->spontaneous())
        FormShow();
}

void SettingsScreen::closeEvent(QCloseEvent* event) {
    // Always accepted; the draft keeps the edits until the next showing restarts it.
    event->accept();
    navigator_.show(Screen::Sales);
}

}  // namespace vendaro::ui
