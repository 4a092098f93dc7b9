#pragma once
// The controls of the settings pages, made alike on every page: the object name the key table
// binds by, at least a finger's height, and captions that name their field for the screen reader.
#include <initializer_list>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QString;
class QWidget;

namespace vendaro::ui {

QLineEdit* SettingsEdit(const QString& name, QWidget* parent);
QCheckBox* SettingsCheck(const QString& name, const QString& caption, QWidget* parent);
QSpinBox* SettingsSpin(const QString& name, QWidget* parent);
// Wide enough for its caption with room around it.
QPushButton* SettingsButton(const QString& name, const QString& caption, QWidget* parent);
// The caption is the field's buddy: its accessible name, read out and found by it.
QLabel* SettingsCaption(const QString& text, QWidget* field, QWidget* parent);

// A page of fields, each on a row of its own after its caption, the page's buttons in a row below
// them and, when given, a note under the buttons.
struct SettingsFieldRow {
    const char* caption;  // UTF-8
    QLineEdit* field;
};
void LayOutFieldPage(QWidget* page, std::initializer_list<SettingsFieldRow> rows,
                     std::initializer_list<QPushButton*> buttons, QWidget* note = nullptr);

}  // namespace vendaro::ui
