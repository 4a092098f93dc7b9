#include "ui/register/money_edit.h"

#include <QRegularExpressionValidator>

namespace vendaro::ui {

MoneyEdit::MoneyEdit(const QString& text, QWidget* parent) : QLineEdit(text, parent) {
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,12}(,[0-9]{0,4})?")), this));
}

}  // namespace vendaro::ui
