#pragma once
// Finding goods by name ("Hledat", F9): a search field with the on-screen text keyboard and the
// list of matching goods, which follows every key. A tap on a match, or Enter for the current
// one, sells it exactly as its goods button would (the card's quantity, or the quantity
// question), and the window closes onto the sales screen.
#include <QWidget>

#include "core/stock/goods_index.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace vendaro {
class CashRegister;
}

namespace vendaro::ui {

class Navigator;
class TextKeyboard;

class GoodsSearchWindow : public QWidget {
    Q_OBJECT
  public:
    GoodsSearchWindow(CashRegister& cashRegister, Navigator& navigator);

    // At most this many matches are listed; the count says how many there are.
    static constexpr std::size_t kShown = 200;

    // The list for the field's text.
    void HledatTextChange();
    // Sells the match of the item (the current one when null); nothing when there is none.
    void sell(QListWidgetItem* item);

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QLineEdit* HledatText = nullptr;
    QListWidget* Nalezene = nullptr;
    QLabel* PocetNalezenych = nullptr;
    QPushButton* ProdatBut = nullptr;
    QPushButton* ZavritBut = nullptr;
    TextKeyboard* Klavesnice = nullptr;

    CashRegister& register_;
    Navigator& navigator_;
    GoodsIndex index_;
};

}  // namespace vendaro::ui
