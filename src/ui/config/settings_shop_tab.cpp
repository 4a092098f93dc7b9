// The settings screen's page "Obchod": the shop database that several tills share, and this
// till's name in it.
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "core/app/cash_register.h"
#include "core/shopdb/shop_link.h"
#include "ui/config/settings_screen.h"
#include "ui/config/settings_widgets.h"

namespace vendaro::ui {

// Each edit's object name is the same string as its later bind key. The widgets are laid out
// before they are bound, and the page owns all of them.
QWidget* SettingsScreen::buildShopPage() {
    auto* page = new QWidget;
    QLineEdit* server = SettingsEdit(QStringLiteral("ObchodDBServer"), page);
    server->setPlaceholderText(QStringLiteral("prázdné: pokladna bez databáze obchodu"));
    QLineEdit* port = SettingsEdit(QStringLiteral("ObchodDBPort"), page);
    // The validator is parented to the edit, so it is deleted with it. It accepts only whole
    // numbers from 1 to 65535.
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
    // A click runs VyzkousetSpojeniButClick, which tests the connection.
    connect(test, &QPushButton::clicked, this, &SettingsScreen::VyzkousetSpojeniButClick);
    auto* note = new QLabel(
        QStringLiteral("Změna se projeví po uložení nastavení. Každá pokladna obchodu musí mít jiný název."),
        page);
    note->setWordWrap(true);

    // The fields are listed in this order, with the test button beneath them and the note at the
    // bottom.
    LayOutFieldPage(page,
                    {
                        {"Server databáze obchodu:", server},
                        {"Port:", port},
                        {"Databáze:", database},
                        {"Uživatel:", user},
                        {"Heslo:", password},
                        {"Název této pokladny:", till},
                    },
                    {test}, note);

    // Each key here matches the object name given to its edit above.
    bind("ObchodDBServer", server);
    bind("ObchodDBPort", port);
    bind("ObchodDBDatabaze", database);
    bind("ObchodDBUzivatel", user);
    bind("ObchodDBHeslo", password);
    bind("NazevPokladny", till);
    return page;
}

// The connection is tested with the values in draft_, not with register_.settings().
void SettingsScreen::VyzkousetSpojeniButClick() {
    const Settings& s = draft_;
    // TestShopConnection returns its result directly. The waiting window therefore stays up for
    // the whole call and is closed before any message appears.
    register_.waiting().show("Zkouším spojení s databází obchodu…");
    const shopdb::ConnectionTest result = shopdb::TestShopConnection(
        {s.ObchodDBServer, s.ObchodDBPort, s.ObchodDBDatabaze, s.ObchodDBUzivatel, s.ObchodDBHeslo});
    register_.waiting().close();
    // The message is shown in both cases. result.ok decides only whether it appears as information
    // or as an error.
    if (result.ok)
        register_.op().information(result.message);
    else
        register_.op().error(result.message);
}

}  // namespace vendaro::ui
