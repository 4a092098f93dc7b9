#pragma once
// The report screens and their print preview at the program's touch scale (as the warehouse
// screen): grid text and labels 13 pt, tabs and the category box 15 pt, buttons 14 pt, scroll
// bars a finger can hold.
#include <QString>

namespace vendaro::ui {

// Grid rows tall enough for 13 pt text and a finger.
inline constexpr int kReportRowHeight = 40;

QString ReportStyleSheet();

}  // namespace vendaro::ui
