#pragma once
// What a stock card import would do, shown before anything is written: the summary, the refused
// lines with their reasons, the cards it creates and changes. Only a plan without refused lines
// can be confirmed.
#include <QString>

class QWidget;

namespace vendaro {
struct CardImportPlan;
}

namespace vendaro::ui {

// The plan line by line, for the operator to read.
QString CardImportPlanText(const CardImportPlan& plan);
// A modal dialog (object name "ImportDialog"); true when the operator chose "Zapsat".
bool ConfirmCardImport(const CardImportPlan& plan, QWidget* parent);

}  // namespace vendaro::ui
