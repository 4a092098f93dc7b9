#include "ui/config/settings_widgets.h"

#include <QCheckBox>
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
    button->setMinimumWidth(button->fontMetrics().horizontalAdvance(caption) + 40);
    return button;
}

QLabel* SettingsCaption(const QString& text, QWidget* field, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setBuddy(field);
    label->setMinimumHeight(kTouchTarget);
    return label;
}

}  // namespace vendaro::ui
