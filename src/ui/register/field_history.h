#pragma once
// The history of an editable combo field, newest first, kept in the user's settings
// (QSettings "Vendaro"/"Vendaro", one group per field) so that it lasts between runs.
#include <QString>
#include <QStringList>

class QComboBox;

namespace vendaro::ui {

class FieldHistory {
  public:
    // group: the settings group, e.g. "LastEAN". The combo's items are filled from the stored list.
    FieldHistory(QComboBox& combo, QString group, int limit = 25);

    // Puts text first (once), drops the oldest beyond the limit, stores the list and refills the
    // combo's items; the text in the field stays as it is. An empty text is not kept.
    void remember(const QString& text);

    QStringList entries() const { return entries_; }

  private:
    void fill();

    QComboBox& combo_;
    QString group_;
    int limit_;
    QStringList entries_;
};

}  // namespace vendaro::ui
