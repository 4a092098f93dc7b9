#pragma once
// Closing screen ("Uzávěrka"): the goods movement, goods and sales reports on three tabs, the
// summary of the journal (receipts, lines, takings, VAT per rate), generation, reset and the
// closing itself with its small report, which stays printable and sendable until a reset.
#include <QWidget>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "core/reports/closing.h"

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;

namespace vendaro {
class CashRegister;
}

namespace vendaro::ui {

class Navigator;
class ReportPanel;

class ClosingScreen : public QWidget {
    Q_OBJECT
  public:
    ClosingScreen(CashRegister& cashRegister, Navigator& navigator);
    ~ClosingScreen() override;

    void VygenerovatButClick();
    void ResetButClick();
    void UzavritButClick();
    void TiskMalyReportButClick();
    void EMailMalyReportButClick();
    void ZrusitUcetClick();

    bool closingRuns() const { return closing_; }

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    std::array<QLabel*, 5> DPHLabel{};
    QTabWidget* PageControl = nullptr;
    QWidget* PohybZboziTab = nullptr;
    QWidget* ReportZboziTab = nullptr;
    QWidget* ReportTrzebTab = nullptr;
    ReportPanel* PohybZbozi = nullptr;   // Grid2.csv
    ReportPanel* ReportZbozi = nullptr;  // Grid.csv
    ReportPanel* ReportTrzeb = nullptr;  // Grid3.csv
    QWidget* CelkovaPanel = nullptr;
    QLabel* Uctenky = nullptr;
    QLabel* Polozky = nullptr;
    QLabel* CelkovaCena = nullptr;
    QLabel* CelkovaZbozi = nullptr;         // the goods part of the money taken
    QLabel* CelkovaZaokrouhleni = nullptr;  // the cash roundings part
    QProgressBar* Prubeh = nullptr;
    QLabel* Stav = nullptr;  // whether the last closing was done
    QPlainTextEdit* MalyReport = nullptr;
    QPushButton* VygenerovatBut = nullptr;
    QPushButton* ResetBut = nullptr;
    QPushButton* UzavritBut = nullptr;
    QPushButton* ZrusitUcet = nullptr;
    QPushButton* TiskMalyReportBut = nullptr;
    QPushButton* EMailMalyReportBut = nullptr;

    void showReports(const GeneratedReports& reports);
    void clearReports();
    GenerationProgress progress();

    CashRegister& register_;
    Navigator& navigator_;
    std::optional<GeneratedReports> reports_;
    std::vector<std::string> smallReport_;
    std::optional<MailJob> closingMail_;
    bool closing_ = false;
};

}  // namespace vendaro::ui
