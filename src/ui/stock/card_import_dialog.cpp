/*
 * Shows the result of a stock card import check and lets the operator confirm it.
 * ConfirmCardImport runs the check with default-constructed options and renders the plan through
 * CardImportPlanText. Each time the "Přepsat stav skladu" box is toggled, it runs the check again,
 * replaces the plan and redraws the summary, details, note and buttons. Nothing is written here.
 * The caller gets the last plan computed, and only when the dialog was accepted and that plan can
 * be applied.
 */
#include "ui/stock/card_import_dialog.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/stock/card_csv.h"

namespace vendaro::ui {

namespace {

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

}  // namespace

// Lists refused lines first, then new cards, changed cards, new categories and the stock note. A
// section with no entries is left out, so a plan with nothing in any of them gives an empty
// string.
QString CardImportPlanText(const CardImportPlan& plan) {
    QString text;
    if (!plan.refused.empty()) {
        text += QStringLiteral("Odmítnuté řádky (opravte je v souboru a načtěte ho znovu):\n");
        text += Q(plan.refusalReport());
        text += QLatin1Char('\n');
    }
    // Walks all lines once for each kind and keeps the plan's order within a kind. Each card shows
    // its line number and code, then its name when the values carry one, then one indented
    // "column: before → after" line per changed column.
    const auto section = [&](CardImportLine::Kind kind, const QString& title) {
        if (plan.count(kind) == 0)
            return;
        text += title + QLatin1Char('\n');
        for (const CardImportLine& line : plan.lines) {
            if (line.kind != kind)
                continue;
            text += QStringLiteral("Řádek %1: %2").arg(line.line).arg(Q(line.code));
            if (line.values.Jmeno)
                text += QStringLiteral(" – ") + Q(*line.values.Jmeno);
            text += QLatin1Char('\n');
            for (const CardValueChange& change : line.changes)
                text += QStringLiteral("    %1: %2 → %3\n")
                            .arg(Q(change.column), Q(change.before), Q(change.after));
        }
        text += QLatin1Char('\n');
    };
    section(CardImportLine::Kind::Create, QStringLiteral("Nové karty:"));
    section(CardImportLine::Kind::Change, QStringLiteral("Změněné karty:"));
    if (!plan.newCategories.empty()) {
        text += QStringLiteral("Nové kategorie:\n");
        for (const std::string& name : plan.newCategories) text += Q(name) + QLatin1Char('\n');
    }
    if (!plan.stockNote().empty())
        text += QLatin1Char('\n') + Q(plan.stockNote()) + QLatin1Char('\n');
    return text;
}

std::optional<CardImportPlan> ConfirmCardImport(const CardImportCheck& check, QWidget* parent) {
    CardImportOptions options;
    CardImportPlan plan = check(options);
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("ImportDialog"));
    dialog.setWindowTitle(QStringLiteral("Import skladových karet"));
    dialog.resize(820, 600);
    auto* summary = new QLabel(&dialog);
    summary->setObjectName(QStringLiteral("ImportSummary"));
    summary->setStyleSheet(QStringLiteral("font-size: 15pt; font-weight: bold;"));
    auto* details = new QPlainTextEdit(&dialog);
    details->setObjectName(QStringLiteral("ImportDetails"));
    details->setReadOnly(true);
    details->setAccessibleName(QStringLiteral("Podrobnosti importu"));
    details->setStyleSheet(QStringLiteral("font-size: 13pt;"));
    auto* overwrite = new QCheckBox(QStringLiteral("Přepsat stav skladu"), &dialog);
    overwrite->setObjectName(QStringLiteral("PrepsatStavSkladu"));
    overwrite->setAccessibleName(QStringLiteral("Přepsat stav skladu"));
    overwrite->setStyleSheet(QStringLiteral("font-size: 14pt;"));
    overwrite->setMinimumHeight(48);
    auto* note = new QLabel(&dialog);
    note->setStyleSheet(QStringLiteral("font-size: 14pt;"));
    auto* buttons = new QDialogButtonBox(&dialog);
    // show captures plan and options by reference, so each call shows the latest check. The
    // buttons are cleared and rebuilt because canApply can change from one check to the next.
    const auto show = [&] {
        summary->setText(Q(plan.summary()));
        details->setPlainText(CardImportPlanText(plan));
        // Only a file that changes stock levels of existing cards has anything to overwrite.
        overwrite->setVisible(options.overwriteStock || plan.keptStock > 0);
        buttons->clear();
        if (plan.canApply()) {
            note->setText(QStringLiteral("Nic zatím nebylo zapsáno. Zapsat karty?"));
            auto* write = buttons->addButton(QStringLiteral("Zapsat"), QDialogButtonBox::AcceptRole);
            write->setMinimumSize(160, 56);
            buttons->addButton(QStringLiteral("Zrušit"), QDialogButtonBox::RejectRole)
                ->setMinimumSize(160, 56);
        } else {
            // When the plan cannot be applied, the note says whether refused lines or a lack of
            // changes is the reason. Only Zavřít is offered, so the dialog cannot be accepted.
            note->setText(plan.refused.empty()
                              ? QStringLiteral("Soubor nepřináší nic nového; nic nebude zapsáno.")
                              : QStringLiteral("Soubor obsahuje chybné řádky, proto nebude zapsáno nic."));
            buttons->addButton(QStringLiteral("Zavřít"), QDialogButtonBox::RejectRole)
                ->setMinimumSize(160, 56);
        }
    };
    show();
    // Each toggle reruns the whole check while the dialog stays open, and the new plan is shown at
    // once.
    QObject::connect(overwrite, &QCheckBox::toggled, &dialog, [&](bool on) {
        options.overwriteStock = on;
        plan = check(options);
        show();
    });
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(summary);
    layout->addWidget(details, 1);
    layout->addWidget(overwrite);
    layout->addWidget(note);
    layout->addWidget(buttons);
    // canApply is tested again on the last plan, the one returned. A rejected or closed dialog
    // gives nullopt.
    if (dialog.exec() != QDialog::Accepted || !plan.canApply())
        return std::nullopt;
    return plan;
}

}  // namespace vendaro::ui
