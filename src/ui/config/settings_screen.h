#pragma once
// The settings screen: its fields show and edit the live settings. For now it carries the page
// control, the EET page, the e-mail page and the receipt mail choice; the other pages are empty.
// Its hidden EET controls drive the register's EET step (InitPoplatnikaClick, OdeslatPrimoClick)
// and show the step's working fields.
#include <QWidget>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;

namespace vendaro {
class CashRegister;
class RegisterEetStep;
}  // namespace vendaro

namespace vendaro::ui {

class Navigator;

class TForm6 : public QWidget {
    Q_OBJECT
  public:
    TForm6(CashRegister& cashRegister, Navigator& navigator);
    ~TForm6() override;

    QTabWidget* TABPager = nullptr;
    QWidget* ZakladniNastaveniTab = nullptr;
    QWidget* EETTab = nullptr;
    QWidget* TiskTAB = nullptr;
    QWidget* EmailTAB = nullptr;
    QWidget* AdvSmoothTabPage1 = nullptr;

    // Page "Elektronická Evidence Tržeb".
    QCheckBox* PouzivatEET = nullptr;
    QLineEdit* EETCertUser = nullptr;
    QPushButton* EETCertUserBrowse = nullptr;
    QLineEdit* EETCertUserPass = nullptr;
    QLineEdit* EETDic = nullptr;
    QLineEdit* EETDICPoverujiciho = nullptr;
    QSpinBox* EETIDProvozovny = nullptr;
    QLineEdit* EETIDPokladny = nullptr;
    QLineEdit* EETAdresaTestovaci = nullptr;
    QLineEdit* EETAdresaOstry = nullptr;
    QLineEdit* EETCertifikatServeru = nullptr;
    QGroupBox* Rezim = nullptr;
    QRadioButton* Testovaci = nullptr;
    QRadioButton* Ostry = nullptr;
    QCheckBox* BezDPH = nullptr;
    // Hidden working fields and entry points of the EET step.
    QCheckBox* BeznyRezim = nullptr;
    QCheckBox* Prvni_zaslani = nullptr;
    QCheckBox* Overeni = nullptr;
    QCheckBox* OFFLine = nullptr;
    QPushButton* InitPoplatnika = nullptr;
    QPushButton* OdeslatPrimo = nullptr;
    QLabel* lRes = nullptr;
    QLabel* FIK = nullptr;
    QLabel* BKP = nullptr;
    QLabel* PKP = nullptr;

    QLineEdit* EMail = nullptr;
    QLineEdit* SMTPServerUser = nullptr;
    QLineEdit* SMTPUserNameUser = nullptr;
    QLineEdit* SMTPPortUser = nullptr;
    QLineEdit* SMTPPasswordUser = nullptr;
    QPushButton* TestEmailuBut = nullptr;

    // Page "Chování": the receipt e-mail after each sale.
    QCheckBox* PosilatUctenkyEmailem = nullptr;
    QLineEdit* AdresaEmailemUctenky = nullptr;
    QPushButton* OdeslatUcetEmailemBut = nullptr;

    QPlainTextEdit* mInfo = nullptr;  // working memo of the EET page, never shown
    QLabel* HTMLabel1 = nullptr;
    QPushButton* UlozitKonfiguraci = nullptr;

    // The fields redrawn from the live settings.
    void showSettings();

    // lRes, mInfo and the code labels from the register's EET step.
    void showEetStep(const RegisterEetStep& step);
    // The two EET handlers on the live settings and the sales session's receipt sums.
    void InitPoplatnikaClick();
    void OdeslatPrimoClick();
    // The browse button of EETCertUser: a *.p12 file.
    void EETCertUserBrowseClick();

    // "Test" of the e-mail page: a test message with the SMTP fields as typed.
    void TestEmailuButClick();
    // "Test" of the receipt e-mail: LastReceipt.txt to AdresaEmailemUctenky; the outcome becomes
    // the button's caption.
    void OdeslatUcetEmailemButClick();
    // The receipt address is editable only while receipts are e-mailed.
    void PosilatUctenkyEmailemClick();

  protected:
    // FormClose: back to the sales screen; the edits stay in the live settings.
    void closeEvent(QCloseEvent* event) override;

  private:
    QWidget* buildEmailPage();
    void buildReceiptMailGroup(QWidget* page);
    void bindEdits();
    QWidget* buildEetPage();
    void bindEetEdits();
    void showEetSettings();

    CashRegister& register_;
    Navigator& navigator_;
};

}  // namespace vendaro::ui
