/*
 * Builds the controls of the settings pages and lays them out. Each factory names its control with
 * the given object name and gives it at least kTouchTarget height. LayOutFieldPage places each
 * field on its own grid row after a caption that SettingsCaption makes its buddy, then the page's
 * buttons in one row beneath, then the optional note.
 */
#include "ui/config/settings_widgets.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "ui/base/touch_style.h"

namespace vendaro::ui {

QLineEdit* SettingsEdit(const QString& name, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setMinimumHeight(kTouchTarget);
    return edit;
}

QCheckBox* SettingsCheck(const QString& name, const QString& caption, QWidget* parent) {
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    box->setMinimumHeight(kTouchTarget);
    return box;
}

QSpinBox* SettingsSpin(const QString& name, QWidget* parent) {
    auto* spin = new QSpinBox(parent);
    spin->setObjectName(name);
    spin->setMinimumHeight(kTouchTarget);
    return spin;
}

QPushButton* SettingsButton(const QString& name, const QString& caption, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setMinimumHeight(kTouchTarget);
    // The minimum width is the caption's pixel advance plus 40, so a caption 180 pixels wide gives
    // 220. A caller's later setMinimumWidth replaces this value.
    button->setMinimumWidth(button->fontMetrics().horizontalAdvance(caption) + 40);
    return button;
}

QLabel* SettingsCaption(const QString& text, QWidget* field, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setBuddy(field);
    label->setMinimumHeight(kTouchTarget);
    return label;
}

void LayOutFieldPage(QWidget* page, std::initializer_list<SettingsFieldRow> rows,
                     std::initializer_list<QPushButton*> buttons, QWidget* note) {
    // Constructing the grid with page as its parent installs it as the page's layout, so the page
    // must not already have one.
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(18, 18, 18, 18);
    grid->setVerticalSpacing(10);
    grid->setHorizontalSpacing(12);
    int row = 0;
    for (const SettingsFieldRow& r : rows) {
        // Captions go in column 0. Each field spans columns 1 and 2.
        grid->addWidget(SettingsCaption(QString::fromUtf8(r.caption), r.field, page), row, 0);
        grid->addWidget(r.field, row, 1, 1, 2);
        ++row;
    }
    auto* bar = new QHBoxLayout;
    bar->setSpacing(12);
    for (QPushButton* b : buttons) bar->addWidget(b);
    bar->addStretch(1);
    // The buttons take the row right after the last field and span the same two columns, so they
    // line up under the fields. The stretch added to the bar keeps them to the left.
    grid->addLayout(bar, row, 1, 1, 2);
    if (note != nullptr)
        grid->addWidget(note, ++row, 0, 1, 3);
    grid->setColumnStretch(1, 1);
    // The empty row after the last used one takes the spare height, which keeps the rows at the
    // top. With six fields and a note, the fields fill rows 0–5, the bar row 6, the note row 7,
    // and row 8 stretches. Without a note, row 7 stretches.
    grid->setRowStretch(row + 1, 1);
}

}  // namespace vendaro::ui
