/*
 * Sets the application-wide look once: the Fusion style, darker disabled text, a 14 pt DejaVu Sans
 * font and larger menus. A dialog gets larger labels, buttons and fields through its own style
 * sheet. TapButton and ClearSearchButton make buttons that never take the focus, so a tap leaves
 * the focus where it was.
 */
#include "ui/base/touch_style.h"

#include <QApplication>
#include <QFont>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

namespace vendaro::ui {

void ApplyTouchStyle(QApplication& app) {
    // The same look on every desktop: the register usually runs without one.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(fusion);

    // Fusion greys disabled text to about 1.6 : 1, too faint to read what a button would do.
    QPalette palette = QApplication::style()->standardPalette();
    // Only the Disabled group changes; the enabled colours stay as the style gives them.
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, QColor(0x6E, 0x6E, 0x6E));
    QApplication::setPalette(palette);

    QFont font(QStringLiteral("DejaVu Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(14);
    QApplication::setFont(font);

    // Because it is set on the application, this sheet reaches every menu bar, menu and tool tip
    // in the program.
    app.setStyleSheet(
        QStringLiteral("QMenuBar { font-size: 16pt; }"
                       "QMenuBar::item { padding: 12px 22px; }"
                       "QMenu { font-size: 16pt; }"
                       "QMenu::item { padding: 12px 56px 12px 28px; }"
                       "QMenu::item:disabled { color: #6e6e6e; }"
                       "QMenu::separator { height: 2px; margin: 6px 14px; background: #c8c8c8; }"
                       "QToolTip { font-size: 14pt; }"));
}

void ApplyDialogTouchStyle(QWidget& dialog) {
    // qt_msgbox_label is the object name QMessageBox gives its text label, so message boxes get a
    // minimum width.
    dialog.setStyleSheet(QStringLiteral(
        "QLabel { font-size: 17pt; }"
        "QLabel#qt_msgbox_label { min-width: 460px; }"
        "QPushButton { font-size: 17pt; min-height: 60px; min-width: 160px; padding: 4px 24px; }"
        "QLineEdit { font-size: 17pt; min-height: 52px; }"));
}

QPushButton* TapButton(QWidget* parent, const char* name, const QString& caption, const QString& hint) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    if (!hint.isEmpty())
        b->setToolTip(hint);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

QPushButton* ClearSearchButton(QLineEdit& field, QWidget* parent) {
    QPushButton* b =
        TapButton(parent, "VymazatHledani", QStringLiteral("✕"), QStringLiteral("Vymazat hledání"));
    b->setAccessibleName(QStringLiteral("Vymazat hledání"));
    b->setMinimumSize(kTouchTarget, kTouchTarget);
    // The width stays between kTouchTarget and 8 px more, so the button stays close to square.
    b->setMaximumWidth(kTouchTarget + 8);
    QObject::connect(b, &QPushButton::clicked, &field, [&field] {
        // As a person would: the whole text selected and deleted (the field tells of the edit).
        field.selectAll();
        field.del();
    });
    return b;
}

}  // namespace vendaro::ui
