// The settings screen's page "Obchod": the shop database that several tills share, and this
// till's name in it.
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "core/app/cash_register.h"
#include "core/shopdb/shop_link.h"
#include "ui/config/settings_screen.h"
#include "ui/config/settings_widgets.h"

namespace vendaro::ui {

QWidget* SettingsScreen::buildShopPage() {
    auto* page = new QWidget;
    QLineEdit* server = SettingsEdit(QStringLiteral("ObchodDBServer"), page);
    server->setPlaceholderText(QStringLiteral("prázdné: pokladna bez databáze obchodu"));
    QLineEdit* port = SettingsEdit(QStringLiteral("ObchodDBPort"), page);
    port->setValidator(new QIntValidator(1, 65535, port));
    QLineEdit* database = SettingsEdit(QStringLiteral("ObchodDBDatabaze"), page);
    QLineEdit* user = SettingsEdit(QStringLiteral("ObchodDBUzivatel"), page);
    QLineEdit* password = SettingsEdit(QStringLiteral("ObchodDBHeslo"), page);
    password->setEchoMode(QLineEdit::Password);
    QLineEdit* till = SettingsEdit(QStringLiteral("NazevPokladny"), page);
    till->setPlaceholderText(QStringLiteral("prázdné: ID pokladny z EET"));
    QPushButton* test =
        SettingsButton(QStringLiteral("VyzkousetSpojeniBut"), QStringLiteral("Vyzkoušet spojení"), page);
    test->setMinimumWidth(220);
    connect(test, &QPushButton::clicked, this, &SettingsScreen::VyzkousetSpojeniButClick);
    auto* note = new QLabel(
        QStringLiteral(
            "Změna se projeví po novém spuštění pokladny. Každá pokladna obchodu musí mít jiný název."),
        page);
    note->setWordWrap(true);

    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(18, 18, 18, 18);
    grid->setVerticalSpacing(10);
    grid->setHorizontalSpacing(12);
    const std::pair<const char*, QLineEdit*> rows[] = {
        {"Server databáze obchodu:", server},
        {"Port:", port},
        {"Databáze:", database},
        {"Uživatel:", user},
        {"Heslo:", password},
        {"Název této pokladny:", till},
    };
    int row = 0;
    for (const auto& [text, field] : rows) {
        grid->addWidget(SettingsCaption(QString::fromUtf8(text), field, page), row, 0);
        grid->addWidget(field, row, 1, 1, 2);
        ++row;
    }
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(test);
    buttons->addStretch(1);
    grid->addLayout(buttons, row++, 1, 1, 2);
    grid->addWidget(note, row, 0, 1, 3);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(row + 1, 1);

    bind("ObchodDBServer", server);
    bind("ObchodDBPort", port);
    bind("ObchodDBDatabaze", database);
    bind("ObchodDBUzivatel", user);
    bind("ObchodDBHeslo", password);
    bind("NazevPokladny", till);
    return page;
}

void SettingsScreen::VyzkousetSpojeniButClick() {
    const Settings& s = register_.settings();
    register_.waiting().show("Zkouším spojení s databází obchodu…");
    const shopdb::ConnectionTest result = shopdb::TestShopConnection(
        {s.ObchodDBServer, s.ObchodDBPort, s.ObchodDBDatabaze, s.ObchodDBUzivatel, s.ObchodDBHeslo});
    register_.waiting().close();
    if (result.ok)
        register_.op().information(result.message);
    else
        register_.op().error(result.message);
}

}  // namespace vendaro::ui
