#pragma once
// "Report obchodu": the whole shop from the shop database for a day or a range of days (every
// till's takings, the VAT per rate, the goods movement and the stock), shown as a grid, printed
// and exported as the other reports are.
#include <QDialog>
#include <QString>
#include <functional>

class QDateEdit;
class QPushButton;
class QTableView;

namespace vendaro {
class CashRegister;
}

namespace vendaro::ui {

class GridModel;

class ShopReportWindow : public QDialog {
    Q_OBJECT
  public:
    ShopReportWindow(CashRegister& cashRegister, QWidget* parent = nullptr);

    // "Vytvořit": the report of the chosen days from the database; a failure is told.
    void VytvoritButClick();
    void PrintButClick();
    void ExportExcelButClick();
    void ExportCSVButClick();
    void WordExportButClick();

    // The save dialog: (title, filter, default suffix) -> the chosen file, empty when cancelled.
    std::function<QString(const QString&, const QString&, const QString&)> chooseSaveFile;

  private:
    QDateEdit* Od = nullptr;
    QDateEdit* Do = nullptr;
    QPushButton* VytvoritBut = nullptr;
    QPushButton* PrintBut = nullptr;
    QPushButton* ExportExcelBut = nullptr;
    QPushButton* ExportCSVBut = nullptr;
    QPushButton* WordExportBut = nullptr;
    QTableView* View = nullptr;

    template <typename Write>
    void exportTo(const QString& caption, const QString& filter, const QString& suffix, Write write);
    void setButtonsEnabled(bool enabled);

    CashRegister& register_;
    GridModel* model_ = nullptr;
};

}  // namespace vendaro::ui
