#include "ui/stock/card_import_dialog.h"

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

QString CardImportPlanText(const CardImportPlan& plan) {
    QString text;
    if (!plan.refused.empty()) {
        text += QStringLiteral("Odmítnuté řádky (opravte je v souboru a načtěte ho znovu):\n");
        text += Q(plan.refusalReport());
        text += QLatin1Char('\n');
    }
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
        }
        text += QLatin1Char('\n');
    };
    section(CardImportLine::Kind::Create, QStringLiteral("Nové karty:"));
    section(CardImportLine::Kind::Change, QStringLiteral("Změněné karty:"));
    if (!plan.newCategories.empty()) {
        text += QStringLiteral("Nové kategorie:\n");
        for (const std::string& name : plan.newCategories) text += Q(name) + QLatin1Char('\n');
    }
    return text;
}

bool ConfirmCardImport(const CardImportPlan& plan, QWidget* parent) {
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("ImportDialog"));
    dialog.setWindowTitle(QStringLiteral("Import skladových karet"));
    dialog.resize(820, 600);
    auto* summary = new QLabel(Q(plan.summary()), &dialog);
    summary->setObjectName(QStringLiteral("ImportSummary"));
    summary->setStyleSheet(QStringLiteral("font-size: 15pt; font-weight: bold;"));
    auto* details = new QPlainTextEdit(CardImportPlanText(plan), &dialog);
    details->setObjectName(QStringLiteral("ImportDetails"));
    details->setReadOnly(true);
    details->setAccessibleName(QStringLiteral("Podrobnosti importu"));
    details->setStyleSheet(QStringLiteral("font-size: 13pt;"));
    auto* note = new QLabel(&dialog);
    note->setStyleSheet(QStringLiteral("font-size: 14pt;"));
    auto* buttons = new QDialogButtonBox(&dialog);
    if (plan.canApply()) {
        note->setText(QStringLiteral("Nic zatím nebylo zapsáno. Zapsat karty?"));
        auto* write = buttons->addButton(QStringLiteral("Zapsat"), QDialogButtonBox::AcceptRole);
        write->setMinimumSize(160, 56);
        buttons->addButton(QStringLiteral("Zrušit"), QDialogButtonBox::RejectRole)->setMinimumSize(160, 56);
    } else {
        note->setText(plan.refused.empty()
                          ? QStringLiteral("Soubor nepřináší nic nového; nic nebude zapsáno.")
                          : QStringLiteral("Soubor obsahuje chybné řádky, proto nebude zapsáno nic."));
        buttons->addButton(QStringLiteral("Zavřít"), QDialogButtonBox::RejectRole)->setMinimumSize(160, 56);
    }
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(summary);
    layout->addWidget(details, 1);
    layout->addWidget(note);
    layout->addWidget(buttons);
    return dialog.exec() == QDialog::Accepted && plan.canApply();
}

}  // namespace vendaro::ui
