#include "ui/receipt/receipt_window.h"

#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>

namespace vendaro::ui {

TForm9::TForm9(QWidget* parent) : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("Form9"));
    setWindowTitle(QStringLiteral("Účtenka"));
    resize(350, 444);

    Ucet = new QPlainTextEdit(this);
    Ucet->setObjectName(QStringLiteral("Ucet"));
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setStyleHint(QFont::TypeWriter);
    fixed.setPointSize(10);
    Ucet->setFont(fixed);
    Ucet->setLineWrapMode(QPlainTextEdit::NoWrap);
    Ucet->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Ucet->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Ucet);
}

void TForm9::setLines(const std::vector<std::string>& lines) {
    QStringList text;
    text.reserve(static_cast<qsizetype>(lines.size()));
    for (const std::string& line : lines) text.append(QString::fromStdString(line));
    Ucet->setPlainText(text.join(QLatin1Char('\n')));
}

std::vector<std::string> TForm9::lines() const {
    std::vector<std::string> out;
    const QString text = Ucet->toPlainText();
    if (text.isEmpty()) return out;
    for (const QString& line : text.split(QLatin1Char('\n'))) out.push_back(line.toStdString());
    return out;
}

void TForm9::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (const QScreen* s = screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(s->availableGeometry().center());
        move(frame.topLeft());
    }
}

}  // namespace vendaro::ui
