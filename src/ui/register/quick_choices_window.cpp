#include "ui/register/quick_choices_window.h"

#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

namespace vendaro::ui {

TForm3::TForm3(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("Rychlé volby"));
    resize(800, 600);
    auto* column = new QVBoxLayout(this);
    Obrazek = new QLabel(QStringLiteral("Obrázek rychlých voleb není k dispozici: "
                                        "adresa, odkud se načítá, není v této pokladně nastavena."),
                         this);
    Obrazek->setObjectName(QStringLiteral("Obrazek"));
    Obrazek->setAlignment(Qt::AlignCenter);
    Obrazek->setWordWrap(true);
    Obrazek->setStyleSheet(QStringLiteral("font-size: 18pt; color: #37474F;"));
    column->addWidget(Obrazek);
}

void TForm3::setPicture(const QPixmap& picture) {
    Obrazek->setWordWrap(false);
    Obrazek->setPixmap(picture.scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

}  // namespace vendaro::ui
