#pragma once
// Goods report screen ("Report"): the goods report of one category, with its print, exports and
// mail. Made on first use; "Zrušit" brings the sales screen back.
#include <QWidget>
#include <string>
#include <vector>

class QComboBox;
class QPushButton;

namespace vendaro {
class CashRegister;
}

namespace vendaro::ui {

class Navigator;
class ReportPanel;

class GoodsReportScreen : public QWidget {
    Q_OBJECT
  public:
    GoodsReportScreen(CashRegister& cashRegister, Navigator& navigator);
    ~GoodsReportScreen() override;

    void NactiKategorieButClick();
    void KategorieChange();
    void VygenerovatButClick();
    // The goods report of every card at or below its minimum stock, whatever its category.
    void DochazejiciZboziButClick();
    void ZavritOknoButClick();
    // "Report obchodu": the shop across its tills from the shop database (shown while one is set).
    void ReportObchoduButClick();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    QComboBox* Kategorie = nullptr;
    QPushButton* NactiKategorieBut = nullptr;
    QPushButton* VygenerovatBut = nullptr;
    QPushButton* DochazejiciZboziBut = nullptr;
    QPushButton* ZavritOknoBut = nullptr;
    QPushButton* ReportObchoduBut = nullptr;
    ReportPanel* ReportZbozi = nullptr;
    // The codes of the chosen category, in its order.
    std::vector<std::string> KategorieObsah;

    CashRegister& register_;
    Navigator& navigator_;
};

}  // namespace vendaro::ui
