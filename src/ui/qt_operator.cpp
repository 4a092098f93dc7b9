/*
 * Implements the operator's dialogs with Qt widgets. The blocking ones build a dialog on the stack
 * under the active window, enlarge it for touch with LargeIcon, ApplyDialogTouchStyle and Roomy,
 * keep it in front with InFront and run it with exec. ask instead makes a message box on the heap
 * that deletes itself on close and reports through a callback. asked_ holds these boxes as
 * QPointers, so the destructor deletes the ones still open.
 */
#include "ui/qt_operator.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <utility>

#include "ui/base/notice_line.h"
#include "ui/base/stacking.h"
#include "ui/base/touch_style.h"
#include "ui/register/keypad.h"
#include "ui/register/screen_keyboard.h"

namespace vendaro::ui {

QString OperatorText(const std::string& text) {
    QString s = QString::fromStdString(text);
    // "\r\n" goes first so that it becomes one break: "a\r\nb" gives "a\nb", whereas replacing
    // "\r" first would give "a\n\nb".
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return s;
}

namespace {

QWidget* DialogParent() {
    // Null when no window of the application is active; the dialog then has no parent.
    return QApplication::activeWindow();
}

// The standard icons are drawn for a mouse desktop; at arm's length they need to be larger.
// Some styles only carry small pictures: those are scaled up rather than shown tiny.
void LargeIcon(QMessageBox& box, QStyle::StandardPixmap icon) {
    constexpr int kIcon = 64;
    // The pixmap may come back smaller than asked when the style has only small pictures.
    QPixmap picture = box.style()->standardIcon(icon, nullptr, &box).pixmap(kIcon, kIcon);
    // Enlarged with the aspect ratio kept; a null picture is set as it is.
    if (!picture.isNull() && picture.width() < kIcon)
        picture = picture.scaled(kIcon, kIcon, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    box.setIconPixmap(picture);
}

// Room around the text and the buttons, so the box does not look cramped on a large screen.
void Roomy(QDialog& dialog) {
    if (QLayout* layout = dialog.layout()) {
        layout->setContentsMargins(24, 22, 24, 22);
        layout->setSpacing(18);
    }
}

QStyle::StandardPixmap StandardPixmapFor(QMessageBox::Icon icon) {
    switch (icon) {
        case QMessageBox::Critical:
            return QStyle::SP_MessageBoxCritical;
        case QMessageBox::Question:
            return QStyle::SP_MessageBoxQuestion;
        case QMessageBox::Warning:
            return QStyle::SP_MessageBoxWarning;
        // Any other icon, NoIcon included, gets the information picture.
        default:
            return QStyle::SP_MessageBoxInformation;
    }
}

void ShowMessage(QMessageBox::Icon icon, const QString& title, const std::string& text) {
    QMessageBox box(icon, title, OperatorText(text), QMessageBox::NoButton, DialogParent());
    // One button serves as both default and escape, so Enter, Escape and closing the box all end
    // it the same way.
    QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    LargeIcon(box, StandardPixmapFor(icon));
    ApplyDialogTouchStyle(box);
    Roomy(box);
    // Held in scope until exec returns.
    const InFront inFront(box);
    box.exec();
}

}  // namespace

void QtOperator::information(const std::string& text) {
    ShowMessage(QMessageBox::Information, QStringLiteral("Informace"), text);
}

void QtOperator::error(const std::string& text) {
    ShowMessage(QMessageBox::Critical, QStringLiteral("Chyba"), text);
}

void QtOperator::notice(const std::string& text) {
    // The active window's line; else (a question of the sale has just closed) a shown one's.
    NoticeLine* line = dynamic_cast<NoticeLine*>(QApplication::activeWindow());
    // The first visible top-level window that is a NoticeLine is kept, in the order
    // topLevelWidgets gives; windows after it no longer change the choice.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (line == nullptr && w->isVisible())
            line = dynamic_cast<NoticeLine*>(w);
    }
    if (line == nullptr) {
        // The fallback is a modal box, so here the call blocks until OK.
        information(text);
        return;
    }
    line->showNotice(OperatorText(text));
    QApplication::beep();
}

bool QtOperator::confirm(const std::string& text) {
    QMessageBox box(QMessageBox::Question, QStringLiteral("Potvrzení"), OperatorText(text),
                    QMessageBox::NoButton, DialogParent());
    QPushButton* yes = box.addButton(QStringLiteral("Ano"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("Ne"), QMessageBox::NoRole);
    box.setDefaultButton(yes);
    // Escape, closing the box or the box being dismissed at shutdown all count as No.
    box.setEscapeButton(no);
    LargeIcon(box, QStyle::SP_MessageBoxQuestion);
    ApplyDialogTouchStyle(box);
    Roomy(box);
    const InFront inFront(box);
    box.exec();
    // True only when Ano was clicked; with no button clicked clickedButton is not yes.
    return box.clickedButton() == yes;
}

QtOperator::~QtOperator() {
    // A box that has closed is already deleted and its QPointer is null, so only open questions
    // are deleted here; their callbacks are not called.
    for (const QPointer<QMessageBox>& box : asked_) delete box.data();
}

void QtOperator::ask(const std::string& text, std::function<void(bool)> answered) {
    // No parent: the box is freed either by its own close or by this object's destructor.
    auto* box = new QMessageBox(QMessageBox::Question, QStringLiteral("Potvrzení"), OperatorText(text),
                                QMessageBox::NoButton);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // The keyboard stays with the code field: a scanner's keys never reach the question.
    box->setAttribute(Qt::WA_ShowWithoutActivating);
    // Not modal, so the sales screen keeps working while the question is open.
    box->setWindowModality(Qt::NonModal);
    box->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    QPushButton* yes = box->addButton(QStringLiteral("Ano"), QMessageBox::YesRole);
    QPushButton* no = box->addButton(QStringLiteral("Ne"), QMessageBox::NoRole);
    // No default: Enter answers nothing, even once a tap has given the box the keyboard.
    for (QPushButton* b : {yes, no}) {
        b->setAutoDefault(false);
        b->setDefault(false);
        // The buttons cannot take focus, so neither Enter nor Space can answer through them.
        b->setFocusPolicy(Qt::NoFocus);
    }
    box->setEscapeButton(no);
    LargeIcon(*box, QStyle::SP_MessageBoxQuestion);
    ApplyDialogTouchStyle(*box);
    Roomy(*box);
    // Shared by every copy of the slot below. exchange empties it before the call, so a second
    // click, for example one that arrives before the close takes effect, finds it empty and
    // returns; the answer is given at most once.
    auto once = std::make_shared<std::function<void(bool)>>(std::move(answered));
    QObject::connect(box, &QMessageBox::buttonClicked, box, [box, yes, once](QAbstractButton* clicked) {
        if (!*once)
            return;
        const auto take = std::exchange(*once, {});
        // Closed before the answer is passed on, so the callback runs with the question already
        // off the screen; WA_DeleteOnClose then frees the box.
        box->close();
        take(clicked == yes);
    });
    // Pointers to boxes already deleted are dropped, so asked_ does not grow with every question.
    asked_.erase(std::remove_if(asked_.begin(), asked_.end(), [](const auto& b) { return b.isNull(); }),
                 asked_.end());
    asked_.emplace_back(box);
    box->show();
    box->raise();
}

std::string QtOperator::prompt(const std::string& caption, const std::string& label,
                               const std::string& value) {
    QInputDialog dialog(DialogParent());
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setWindowTitle(OperatorText(caption));
    dialog.setLabelText(OperatorText(label));
    dialog.setTextValue(QString::fromStdString(value));
    dialog.setOkButtonText(QStringLiteral("OK"));
    dialog.setCancelButtonText(QStringLiteral("Zrušit"));
    ApplyDialogTouchStyle(dialog);
    Roomy(dialog);
    const InFront inFront(dialog);
    // A cancel returns the given value unchanged, the same result as OK with nothing edited.
    if (dialog.exec() != QDialog::Accepted)
        return value;
    return dialog.textValue().toStdString();
}

std::string QtOperator::promptNumber(const std::string& caption, const std::string& label,
                                     const std::string& value) {
    QDialog dialog(DialogParent());
    dialog.setWindowTitle(OperatorText(caption));
    // The layout, label, field, keypad and buttons are children of the dialog and go with it when
    // exec's scope ends.
    auto* column = new QVBoxLayout(&dialog);
    auto* text = new QLabel(OperatorText(label), &dialog);
    auto* field = new QLineEdit(QString::fromStdString(value), &dialog);
    field->setObjectName(QStringLiteral("PromptValue"));
    text->setBuddy(field);
    field->setAccessibleName(text->text());
    // Selected, so the first key replaces the value instead of adding to it.
    field->selectAll();
    auto* keypad = new Keypad(&dialog);
    keypad->setFields({field});
    ScreenKeyboard::keepOwnKeyboard(dialog);
    // Held at its preferred height so the layout cannot squeeze the keypad.
    keypad->setMinimumHeight(keypad->sizeHint().height());
    auto* buttons = new QDialogButtonBox(&dialog);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Zrušit"), QDialogButtonBox::RejectRole);
    // Enter accepts the number.
    ok->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    column->addWidget(text);
    column->addWidget(field);
    column->addWidget(keypad);
    column->addWidget(buttons);
    ApplyDialogTouchStyle(dialog);
    Roomy(dialog);
    field->setFocus();
    const InFront inFront(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return value;
    return field->text().toStdString();
}

}  // namespace vendaro::ui
