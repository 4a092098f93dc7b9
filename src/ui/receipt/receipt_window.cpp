#include "ui/receipt/receipt_window.h"

#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace vendaro::ui {

TForm9::TForm9(QWidget* parent) : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("Form9"));
    setWindowTitle(QStringLiteral("Účtenka"));
    resize(350, 444);

    Ucet = new QPlainTextEdit(this);
    Ucet->setObjectName(QStringLiteral("Ucet"));
    Ucet->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    Ucet->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Ucet);
}

}  // namespace vendaro::ui
