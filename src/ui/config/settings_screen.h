#pragma once
// The settings screen "Nastavení systému": its five pages edit a copy of the live settings as the
// operator types; the register takes the copy only when it is saved. Every control that holds a key of
// Kasomat.cfg is bound through the key table (core/config/config_keys.h), so one list decides what is shown,
// edited, saved and reloaded. Showing the screen loads the file again (unsaved edits are dropped); "Uložit a
// zavřít" saves, reloads and returns to the sales screen; closing the window drops the edits. Its hidden EET
// controls drive the register's EET step (InitPoplatnikaClick, OdeslatPrimoClick) and show the step's working
// fields.
#include <QWidget>

#include <optional>
#include <string>
#include <vector>

#include "core/app/register_changes.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QSpinBox;
class QTabWidget;

namespace vendaro {
class CashRegister;
struct ConfigKey;
}  // namespace vendaro

namespace vendaro::ui {

class Navigator;

class SettingsScreen : public QWidget, private RegisterChanges {
    Q_OBJECT
  public:
    SettingsScreen(CashRegister& cashRegister, Navigator& navigator);
    ~SettingsScreen() override;

    // Every control redrawn from the edited copy.
    void showSettings();
    // The settings as the operator has edited them (unsaved); the screen's tests and buttons use them.
    const Settings& edited() const { return draft_; }
    // The control that holds the key of this name; null for the keys that live elsewhere (the
    // sales screen's printing sliders).
    QWidget* controlFor(const char* keyName) const;

    // FormShow: the load runs again and the page "Tiskárna a Účtenky" is selected.
    void FormShow();
    // "Uložit a zavřít": a field that is not a whole number, or a receipt number that was already
    // used, is refused with a message and nothing is written; otherwise the settings are saved,
    // loaded again, and the sales screen comes back.
    void UlozitKonfiguraciClick();
    // "Nová prodejna": the set-up of a new shop over this screen; once it saved, the screen shows
    // the saved settings (edits not saved before are dropped, as at every showing).
    void NovaProdejnaClick();

    // lRes, mInfo and the code labels from the register's EET step.
    void showEetStep(const RegisterEetStep& step);
    // The e-mail page is chosen (the start on a folder whose mail is not set up yet).
    void showEmailPage();
    // The two EET handlers on the live settings and the sales session's receipt sums.
    void InitPoplatnikaClick();
    void OdeslatPrimoClick();
    // The browse button of EETCertUser: a *.p12 file.
    void EETCertUserBrowseClick();

    // Coefficient boxes and values are editable only without the mathematical method.
    void MatematickyOdpocetClick();
    // The Czech rates and coefficients, not saved yet.
    void DefaultniKoeficientyClick();
    // The characters-per-line test page on the receipt printer.
    void lineWidthTestClick();
    // The chosen receipt printer / system printer becomes the default printer.
    void NastavTiskarnuClick();
    void VratTiskarnuClick();
    // The ESC/POS controls are editable only for an ESC/POS printer.
    void TypTiskarnyChange();
    // A code page chosen by the operator brings the number most printers know it by.
    void EscPosKodovaniChange();
    // The code-page test: the Czech alphabet, the page and a cut, on the receipt printer.
    void ZkusebniTiskButClick();
    // "Otevřít zásuvku": a pulse to the cash drawer through the receipt printer.
    void OtevritZasuvkuButClick();

    // "Test" of the e-mail page: a test message with the SMTP fields as typed.
    void TestEmailuButClick();
    // "Talvora server": the maker's mail account into the four SMTP fields.
    void fillMakerMailAccount();
    // "Test" of the receipt e-mail: LastReceipt.txt to AdresaEmailemUctenky; the outcome becomes
    // the button's caption.
    void OdeslatUcetEmailemButClick();
    // The receipt address is editable only while receipts are e-mailed.
    void PosilatUctenkyEmailemClick();
    // The folder of the slide-show pictures.
    void ZakaznickyDisplejSlozkaBrowseClick();
    // "Vyzkoušet spojení": the shop database with the fields as typed (the schema is applied).
    void VyzkousetSpojeniButClick();

  protected:
    void showEvent(QShowEvent* event) override;
    // FormClose: back to the sales screen; the edits are dropped.
    void closeEvent(QCloseEvent* event) override;

  private:
    QTabWidget* TABPager = nullptr;
    // The pages (each scrolls its content when taller than the window).
    QWidget* ZakladniNastaveniTab = nullptr;
    QWidget* EETTab = nullptr;
    QWidget* TiskTAB = nullptr;
    QWidget* EmailTAB = nullptr;
    QWidget* behaviourPage = nullptr;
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
    // Page "Tiskárna a Účtenky".
    QLineEdit* Mena = nullptr;
    QSpinBox* CharsPerLine = nullptr;  // the edit CharsPerLineEdit with its up-down
    QPushButton* lineWidthTestButton = nullptr;
    QLineEdit* OddelujiciZnak = nullptr;
    QSpinBox* OddZnaku = nullptr;
    QCheckBox* PouzitDPH = nullptr;
    QCheckBox* MatematickyOdpocet = nullptr;
    QCheckBox* Zaokrouhlovat = nullptr;
    QLineEdit* ePor = nullptr;
    QPushButton* DefaultniKoeficienty = nullptr;
    QComboBox* tiskarny = nullptr;
    QComboBox* VychoziTiskarna = nullptr;
    QPushButton* NastavTiskarnu = nullptr;
    QPushButton* VratTiskarnu = nullptr;
    // The receipt printer's language and what an ESC/POS printer does besides printing.
    QComboBox* TypTiskarny = nullptr;
    QComboBox* EscPosKodovani = nullptr;
    QSpinBox* EscPosCisloStranky = nullptr;
    QComboBox* EscPosOrez = nullptr;
    QCheckBox* EscPosZasuvka = nullptr;
    QCheckBox* EscPosQRPlatba = nullptr;
    QLineEdit* EscPosLogo = nullptr;
    QSpinBox* EscPosSirkaBodu = nullptr;
    QPushButton* ZkusebniTiskBut = nullptr;
    QPushButton* OtevritZasuvkuBut = nullptr;
    // Page "E-Mail".
    QLineEdit* EMail = nullptr;
    QLineEdit* SMTPServerUser = nullptr;
    QLineEdit* SMTPUserNameUser = nullptr;
    QLineEdit* SMTPPortUser = nullptr;
    QLineEdit* SMTPPasswordUser = nullptr;
    QLineEdit* SMTPCertifikatCA = nullptr;
    QPushButton* TestEmailuBut = nullptr;
    QPushButton* makerMailButton = nullptr;
    // Page "Chování".
    QCheckBox* EANCheck = nullptr;
    QCheckBox* ProdejMinus = nullptr;
    QCheckBox* PoProdejiVracetMnozstvi = nullptr;
    QCheckBox* PosilatUctenkyEmailem = nullptr;
    QLineEdit* AdresaEmailemUctenky = nullptr;
    QPushButton* OdeslatUcetEmailemBut = nullptr;
    QCheckBox* ZobrazitStavSkladu = nullptr;
    QCheckBox* ZadavatPrijatouCastku = nullptr;
    QCheckBox* PotvrzovatZruseni = nullptr;
    QSpinBox* NejvyssiMnozstvi = nullptr;
    QLineEdit* PocatecniHotovost = nullptr;
    // Codes of a shop scale.
    QCheckBox* VahoveKody = nullptr;
    QLineEdit* VahovyPrefixHmotnost = nullptr;
    QLineEdit* VahovyPrefixCena = nullptr;
    QSpinBox* VahovyPocetPLU = nullptr;
    QSpinBox* VahovyPocetHodnoty = nullptr;
    QCheckBox* VahovePLUBezNul = nullptr;
    QLabel* VahoveKodyProblem = nullptr;  // why the scale code settings cannot be used, in red
    QCheckBox* QRPlatba = nullptr;
    QLineEdit* QRUcet = nullptr;
    QCheckBox* QROkamzitaPlatba = nullptr;
    QLineEdit* QRText = nullptr;
    QSpinBox* QRVelikostKodu = nullptr;
    QLineEdit* AdresaQRSluzby = nullptr;
    QCheckBox* PouzitZakaznickyDisplej = nullptr;
    QSpinBox* ZakaznickyDisplejVlevo = nullptr;
    QSpinBox* ZakaznickyDisplejShora = nullptr;
    QSpinBox* VyskaOkna = nullptr;
    QSpinBox* SirkaOkna = nullptr;
    QCheckBox* ZakaznickyDisplejObrazky = nullptr;
    QLineEdit* ZakaznickyDisplejSlozka = nullptr;
    QPushButton* ZakaznickyDisplejSlozkaBrowse = nullptr;
    QLineEdit* AdresaAktualizaci = nullptr;
    // "Klávesnice na obrazovce": automaticky / vždy / nikdy.
    QComboBox* KlavesniceNaObrazovce = nullptr;
    QPlainTextEdit* mInfo = nullptr;  // working memo of the EET page, never shown
    QLabel* supportLabel = nullptr;
    QPushButton* NovaProdejna = nullptr;
    QPushButton* UlozitKonfiguraci = nullptr;

    QLineEdit* UcetHlavickaRadek[4] = {};  // UcetHlavickaRadek1 … 4
    QLineEdit* UcetPatickaRadek[4] = {};   // UcetPatickaRadek1 … 4
    QCheckBox* UseD[5] = {};               // UseD1 … 5
    QLineEdit* DPHSazba[5] = {};           // DPHSazba1 … 5
    QComboBox* DPHDruh[5] = {};            // DPHDruh1 … 5: the rate's kind (EET fields)
    QCheckBox* K[5] = {};                  // K1 … 5
    QLineEdit* Koef[5] = {};               // Koef1 … 5

    // RegisterChanges: the fields follow the live settings, the EET step and the receipt mail.
    void settingsChanged() override { followLive(); }
    void loaded(const Settings&) override { followLive(); }
    // What changed in the live settings beside the screen (the customer display moved, a load)
    // lands in the edited copy; the operator's own edits of other keys stay.
    void followLive();
    // The copy starts again from the live settings (a showing, a save).
    void startEditing();
    void eetProgress(const RegisterEetStep& step) override { showEetStep(step); }
    void receiptMailed(bool sent) override;
    void runEnded() override;

    struct Binding {
        const ConfigKey* key;
        QWidget* control;
    };
    // Ties the control to the key of that name: showSettings draws it, an edit sets it.
    void bind(const char* keyName, QWidget* control);
    void drawBinding(const Binding& binding);

    QWidget* buildEetPage();
    QWidget* buildPrintPage();
    QGroupBox* buildEscPosBox(QWidget* page);
    QWidget* buildEmailPage();
    QWidget* buildBehaviourPage();
    QWidget* buildShopPage();
    void bindEetWorkingFields();
    void fillPrinterLists();
    // A page whose content scrolls (with a finger too) when it is taller than the window.
    // The page is the scroll area of that name; the content is named name + "Obsah".
    QScrollArea* scrolling(const char* name, QWidget* content);
    // The text of an integer field that does not convert, with the field's caption, or empty.
    std::string integerFieldProblem() const;

    CashRegister& register_;
    Navigator& navigator_;
    std::vector<Binding> bindings_;
    bool drawing_ = false;     // showSettings is setting the controls: no edits to apply
    bool ePorEdited_ = false;  // the operator changed the receipt number since the last load
    Settings draft_;           // the settings as edited on the screen
    Settings draftBase_;       // the live settings the copy was last brought up to
    std::optional<ChangeSubscription> subscription_;
};

}  // namespace vendaro::ui
