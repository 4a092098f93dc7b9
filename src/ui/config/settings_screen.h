#pragma once
// The settings screen: its fields show and edit the live settings. For now it carries the page
// control and the e-mail page; the other pages are empty.
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace vendaro::ui {

class Shell;

class TForm6 : public QWidget {
    Q_OBJECT
public:
    explicit TForm6(Shell& shell);

    QTabWidget* TABPager = nullptr;
    QWidget* ZakladniNastaveniTab = nullptr;
    QWidget* EETTab = nullptr;
    QWidget* TiskTAB = nullptr;
    QWidget* EmailTAB = nullptr;
    QWidget* AdvSmoothTabPage1 = nullptr;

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

    Shell& shell_;
};

}  // namespace vendaro::ui
