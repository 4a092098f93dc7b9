#pragma once
// What a stock card import would do, shown before anything is written: the summary, the refused
// lines with their reasons, the cards it creates and what it changes on each existing card. Only a plan
// without refused lines can be confirmed.
#include <functional>
#include <optional>

#include <QString>

#include "core/stock/card_csv.h"

class QWidget;

namespace vendaro::ui {

// The plan line by line, for the operator to read; each changed card with its values old → new.
QString CardImportPlanText(const CardImportPlan& plan);
// A modal dialog (object name "ImportDialog") with the plan `check` makes; the operator's
// "Přepsat stav skladu" makes it again with the stock levels of existing cards replaced. The plan
// the operator confirmed with "Zapsat"; nothing otherwise.
using CardImportCheck = std::function<CardImportPlan(const CardImportOptions&)>;
std::optional<CardImportPlan> ConfirmCardImport(const CardImportCheck& check, QWidget* parent);

}  // namespace vendaro::ui
