#include "ui/app/waiting_window.h"

#include <QLabel>
#include <QVBoxLayout>

namespace vendaro::ui {

TForm10::TForm10(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("Form10"));
    setWindowTitle(QStringLiteral("Čekáme na EET..."));
    resize(480, 160);

    Titulek = new QLabel(windowTitle(), this);
    Titulek->setObjectName(QStringLiteral("Titulek"));
    Titulek->setAlignment(Qt::AlignCenter);
    QFont big = Titulek->font();
    big.setPointSize(big.pointSize() + 6);
    big.setBold(true);
    Titulek->setFont(big);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Titulek);
}

}  // namespace vendaro::ui
