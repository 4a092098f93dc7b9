/*
 * Keeps a combo box's items in step with a newest-first list of texts stored in QSettings under
 * one group per field: the constructor loads and fills, remember reorders, trims and stores, and
 * fill rebuilds the items without touching the typed text.
 */
#include "ui/register/field_history.h"

#include <QComboBox>
#include <QSettings>
#include <QSignalBlocker>

namespace vendaro::ui {

namespace {

const QString kItemsKey = QStringLiteral("Items");

QSettings UserSettings() {
    return QSettings(QStringLiteral("Vendaro"), QStringLiteral("Vendaro"));
}

}  // namespace

FieldHistory::FieldHistory(QComboBox& combo, QString group, int limit)
    : combo_(combo), group_(std::move(group)), limit_(limit) {
    QSettings settings = UserSettings();
    settings.beginGroup(group_);
    const QStringList stored = settings.value(kItemsKey).toStringList();
    // Empty texts and repeats are skipped and at most limit_ are taken, so the loaded list keeps
    // the same rules remember keeps.
    for (const QString& s : stored)
        if (!s.isEmpty() && !entries_.contains(s) && entries_.size() < limit_)
            entries_.append(s);
    fill();
}

void FieldHistory::remember(const QString& text) {
    if (text.isEmpty())
        return;
    // Every copy is removed before the prepend, so each text stays once: remembering "B" in [A, B,
    // C] gives [B, A, C].
    entries_.removeAll(text);
    entries_.prepend(text);
    while (entries_.size() > limit_) entries_.removeLast();
    QSettings settings = UserSettings();
    settings.beginGroup(group_);
    settings.setValue(kItemsKey, entries_);
    fill();
}

void FieldHistory::fill() {
    // Refilling the items would put the first of them into the field.
    const QString current = combo_.currentText();
    // Blocked so that clearing and refilling send no text or index signals to connected slots.
    const QSignalBlocker block(combo_);
    combo_.clear();
    combo_.addItems(entries_);
    combo_.setCurrentIndex(-1);
    combo_.setEditText(current);
}

}  // namespace vendaro::ui
