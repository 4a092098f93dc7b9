/*
 * Shows receipt lines in a fixed-pitch, unwrapped text memo inside a tool window kept on top.
 * setLines joins the lines with newlines and widens the window to the widest line, within the
 * screen's width; lines splits the memo's text back at the newlines. The window is centred each
 * time it is shown, and again when fitWidth changes the width of a window already visible.
 */
#include "ui/receipt/receipt_window.h"

#include <QFontDatabase>
#include <QScrollBar>
#include <QTextDocument>
#include <QtMath>

#include <QPlainTextEdit>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>
#include <algorithm>

namespace vendaro::ui {

ReceiptTextWindow::ReceiptTextWindow(QWidget* parent) : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("Form9"));
    setWindowTitle(QStringLiteral("Účtenka"));
    // The starting size; fitWidth sets the width again for each receipt.
    resize(kMinimumWidth, 560);

    Ucet = new QPlainTextEdit(this);
    Ucet->setObjectName(QStringLiteral("Ucet"));
    Ucet->setAccessibleName(windowTitle());
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setStyleHint(QFont::TypeWriter);
    // Read at arm's length while the receipt prints: larger than a desktop's text.
    fixed.setPixelSize(17);
    Ucet->setFont(fixed);
    // No wrapping: each receipt line stays one text line, so the per-line widths measured in
    // fitWidth hold.
    Ucet->setLineWrapMode(QPlainTextEdit::NoWrap);
    Ucet->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Ucet->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Ucet);
}

void ReceiptTextWindow::clear() {
    Ucet->clear();
}

void ReceiptTextWindow::setLines(const std::vector<std::string>& lines) {
    QStringList text;
    text.reserve(static_cast<qsizetype>(lines.size()));
    for (const std::string& line : lines) text.append(QString::fromStdString(line));
    Ucet->setPlainText(text.join(QLatin1Char('\n')));
    fitWidth(text);
}

// As wide as the widest line, so the receipt's columns are seen whole without scrolling sideways.
void ReceiptTextWindow::fitWidth(const QStringList& lines) {
    const QFontMetrics metrics(Ucet->font());
    int widest = 0;
    for (const QString& line : lines) widest = std::max(widest, metrics.horizontalAdvance(line));
    const int chrome = 2 * Ucet->frameWidth() + 2 * qCeil(Ucet->document()->documentMargin()) +
                       Ucet->verticalScrollBar()->sizeHint().width() + 4;
    int width = std::max(kMinimumWidth, widest + chrome);
    if (const QScreen* s = screen())
        width = std::min(width, s->availableGeometry().width());
    // Unchanged width: no resize and no move.
    if (width == this->width())
        return;
    resize(width, height());
    if (isVisible())
        centre();
}

std::vector<std::string> ReceiptTextWindow::lines() const {
    std::vector<std::string> out;
    const QString text = Ucet->toPlainText();
    // An empty memo gives no lines, where splitting the empty text would give one empty line.
    if (text.isEmpty())
        return out;
    for (const QString& line : text.split(QLatin1Char('\n'))) out.push_back(line.toStdString());
    return out;
}

void ReceiptTextWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    centre();
}

void ReceiptTextWindow::centre() {
    if (const QScreen* s = screen()) {
        // The frame's geometry includes the title bar, so the whole window, not only its inside,
        // is centred.
        QRect frame = frameGeometry();
        frame.moveCenter(s->availableGeometry().center());
        move(frame.topLeft());
    }
}

}  // namespace vendaro::ui
