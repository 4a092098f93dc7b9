#pragma once
// "Nová prodejna": the set-up of a new shop on a few large pages with an on-screen keyboard —
// the shop and its receipt header, VAT and EET, the receipt printer, the e-mail relay. What the
// answers mean and how they are saved is core's (core/config/first_run.h); this window asks and
// hands them over. "Dokončit" saves; "Přeskočit" saves the values of an empty folder when the
// folder has no Kasomat.cfg yet and otherwise changes nothing.
#include <QDialog>

#include <vector>

#include "core/config/config_file.h"
#include "core/config/first_run.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStackedWidget;

namespace vendaro {
class CashRegister;
}

namespace vendaro::ui {

class TextKeyboard;

class FirstRunWindow : public QDialog {
    Q_OBJECT
  public:
    explicit FirstRunWindow(CashRegister& cashRegister, QWidget* parent = nullptr);

    // The answers as the pages hold them now.
    FirstRunAnswers answers() const;

    void DokoncitClick();
    void PreskocitClick();
    void ZkusebniTiskClick();

  private:
    QCheckBox* PouzitSazbu[3] = {};
    QLineEdit* Sazba[3] = {};
    QLabel* Nadpis = nullptr;  // the page's number and title
    QStackedWidget* Stranky = nullptr;
    QLineEdit* Nazev = nullptr;
    QLineEdit* Ulice = nullptr;
    QLineEdit* Obec = nullptr;
    QLineEdit* Ico = nullptr;
    QLineEdit* Dic = nullptr;
    QCheckBox* PlatceDph = nullptr;
    QCheckBox* PouzivatEet = nullptr;
    QListWidget* Tiskarny = nullptr;
    QPushButton* ZkusebniTisk = nullptr;
    QCheckBox* TisknoutUctenky = nullptr;
    QCheckBox* PotvrzovatZruseni = nullptr;
    QLineEdit* SmtpServer = nullptr;
    QLineEdit* SmtpPort = nullptr;
    QLineEdit* SmtpUzivatel = nullptr;
    QLineEdit* SmtpHeslo = nullptr;
    QPushButton* Preskocit = nullptr;
    QPushButton* Zpet = nullptr;
    QPushButton* Dalsi = nullptr;
    QPushButton* Dokoncit = nullptr;
    TextKeyboard* Klavesnice = nullptr;

    QWidget* buildShopPage();
    QWidget* buildVatPage();
    QWidget* buildPrinterPage();
    QWidget* buildEmailPage();
    void showPage(int index);
    void fill(const FirstRunAnswers& answers);

    CashRegister& register_;
    PrinterChoice printers_;
};

}  // namespace vendaro::ui
