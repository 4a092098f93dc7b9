#pragma once
// One report with its buttons, as a tab of the closing screen, the body of the goods report
// screen or of the shop report: "Načti GRID", "Word Export", "Excel Export", "CSV Export" on the
// left, "Tisk" and "E-Mailem" on the right, the grid below them, sortable by any column.
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/reports/closing.h"

class QPushButton;
class QTableView;

namespace vendaro {
class CashRegister;
}

namespace vendaro::ui {

class GridModel;

// The object names of a panel's controls (the closing screen has three sets).
struct ReportPanelNames {
    const char* grid;
    const char* load;  // nullptr: the panel has no "Načti GRID"
    const char* print;
    const char* excel;
    const char* csv;
    const char* word;
    const char* mail;  // nullptr: the panel has no "E-Mailem"
};

class ReportPanel : public QWidget {
    Q_OBJECT
  public:
    ReportPanel(CashRegister& cashRegister, ReportKind kind, const ReportPanelNames& names,
                QWidget* parent = nullptr);
    // A report that is none of the closing's (no file to load it from, not mailed): its title.
    ReportPanel(CashRegister& cashRegister, const QString& title, const ReportPanelNames& names,
                QWidget* parent = nullptr);

    // The generated report: its grid and its semicolon text; the five buttons are enabled.
    void showReport(Grid grid, std::vector<std::string> text);
    // Reset: empty grid and text, the five buttons disabled.
    void clear();
    const Grid& grid() const;
    const std::vector<std::string>& text() const { return text_; }

    void NactiGridButClick();
    void PrintButClick();
    void ExportExcelButClick();
    void ExportCSVButClick();
    void WordExportButClick();
    void OdeslatEmailemButClick();

    // The save dialog: (title, filter, default suffix) -> the chosen file, empty when cancelled.
    // Replaceable so that the exports can be exercised without a dialog.
    std::function<QString(const QString&, const QString&, const QString&)> chooseSaveFile;

  private:
    QPushButton* NactiGridBut = nullptr;
    QPushButton* PrintBut = nullptr;
    QPushButton* ExportExcelBut = nullptr;
    QPushButton* ExportCSVBut = nullptr;
    QPushButton* WordExportBut = nullptr;
    QPushButton* OdeslatEmailemBut = nullptr;
    QTableView* View = nullptr;

    ReportPanel(CashRegister& cashRegister, std::optional<ReportKind> kind, QString title,
                const ReportPanelNames& names, QWidget* parent);
    void setButtonsEnabled(bool enabled);
    template <typename Write>
    void exportTo(const QString& caption, const QString& filter, const QString& suffix, Write write);

    CashRegister& register_;
    std::optional<ReportKind> kind_;
    QString title_;
    GridModel* model_ = nullptr;
    std::vector<std::string> text_;
};

// The report's file in the data folder (Grid.csv, Grid2.csv, Grid3.csv, Report.csv) and title.
const char* ReportFileName(ReportKind kind);
const char* ReportTitle(ReportKind kind);

}  // namespace vendaro::ui
