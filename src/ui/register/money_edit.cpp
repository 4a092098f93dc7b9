#include "ui/register/money_edit.h"

#include <QRegularExpressionValidator>

namespace vendaro::ui {

namespace {

const QString kPlain = QStringLiteral("[0-9]{0,12}(,[0-9]{0,4})?");
const QString kSigned = QStringLiteral("-?[0-9]{0,12}(,[0-9]{0,4})?");

// The decimal key of a keyboard without the Czech layout types a full stop: the field takes it
// as the comma, instead of refusing it and leaving "125" for "12.5".
class MoneyValidator final : public QRegularExpressionValidator {
  public:
    MoneyValidator(const QString& pattern, QObject* parent)
        : QRegularExpressionValidator(QRegularExpression(pattern), parent) {}

    State validate(QString& input, int& pos) const override {
        input.replace(QLatin1Char('.'), QLatin1Char(','));
        return QRegularExpressionValidator::validate(input, pos);
    }
};

}  // namespace

MoneyEdit::MoneyEdit(const QString& text, QWidget* parent) : QLineEdit(text, parent) {
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setValidator(new MoneyValidator(kPlain, this));
}

void MoneyEdit::allowMinus() {
    QValidator* old = const_cast<QValidator*>(validator());
    setValidator(new MoneyValidator(kSigned, this));
    delete old;
}

}  // namespace vendaro::ui
