// The settings screen's pages "E-Mail" (the SMTP account) and "Chování" (sales options, the
// receipt e-mail, the QR payment, the customer display and the update server).
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QVBoxLayout>

#include "core/app/cash_register.h"
#include "core/mail/mail_job.h"
#include "core/mail/settings_mail_tests.h"
#include "core/register/scale_code.h"
#include "ui/base/touch_style.h"
#include "ui/config/settings_screen.h"
#include "ui/config/settings_widgets.h"

namespace vendaro::ui {

namespace {

// Room for the largest position or size the display takes.
QSpinBox* Number(const char* name, QWidget* parent) {
    // Made by SettingsSpin under the given object name; only the minimum width of 170 px is added
    // here.
    QSpinBox* spin = SettingsSpin(QString::fromLatin1(name), parent);
    spin->setMinimumWidth(170);
    return spin;
}

QFrame* Bevel(QWidget* parent) {
    // A sunken horizontal line that separates the groups of the behaviour page.
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

}  // namespace

QWidget* SettingsScreen::buildEmailPage() {
    auto* page = new QWidget;
    // The fields are created first; their captions, layout and bindings follow below.
    EMail = SettingsEdit("EMail", page);
    SMTPServerUser = SettingsEdit("SMTPServerUser", page);
    SMTPUserNameUser = SettingsEdit("SMTPUserNameUser", page);
    SMTPPortUser = SettingsEdit("SMTPPortUser", page);
    // The port field accepts only whole numbers from 0 to 65535. The validator is a child of the
    // field and is destroyed with it.
    SMTPPortUser->setValidator(new QIntValidator(0, 65535, SMTPPortUser));
    SMTPPasswordUser = SettingsEdit("SMTPPasswordUser", page);
    SMTPPasswordUser->setEchoMode(QLineEdit::Password);
    SMTPCertifikatCA = SettingsEdit("SMTPCertifikatCA", page);
    SMTPCertifikatCA->setPlaceholderText(QStringLiteral("prázdné: certifikáty systému"));
    TestEmailuBut = SettingsButton("TestEmailuBut", QStringLiteral("Test"), page);
    TestEmailuBut->setMinimumWidth(160);
    TestEmailuBut->setAccessibleName(QStringLiteral("Test odeslání e-mailu"));
    connect(TestEmailuBut, &QPushButton::clicked, this, &SettingsScreen::TestEmailuButClick);
    // This button's object name is SpeedButton2, and anything that looks it up by name must use
    // that name.
    makerMailButton = SettingsButton("SpeedButton2", QStringLiteral("Talvora server"), page);
    connect(makerMailButton, &QPushButton::clicked, this, &SettingsScreen::fillMakerMailAccount);

    // Captions and fields are passed as pairs in display order, followed by the two buttons.
    LayOutFieldPage(page,
                    {
                        {"E-Mail:", EMail},
                        {"SMTP server:", SMTPServerUser},
                        {"SMTP uživatel:", SMTPUserNameUser},
                        {"SMTP Port:", SMTPPortUser},
                        {"SMTP heslo:", SMTPPasswordUser},
                        {"Certifikát CA serveru:", SMTPCertifikatCA},
                    },
                    {TestEmailuBut, makerMailButton});

    // The first argument is the settings key, which differs here from some object names. For
    // example, SMTPServer is shown in SMTPServerUser and SMTPPassWord in SMTPPasswordUser.
    bind("EMail", EMail);
    bind("SMTPServer", SMTPServerUser);
    bind("SMTPUserName", SMTPUserNameUser);
    bind("SMTPPort", SMTPPortUser);
    bind("SMTPPassWord", SMTPPasswordUser);
    bind("SMTPCertifikatCA", SMTPCertifikatCA);
    return page;
}

// Creates the widgets, arranges them in six groups separated by bevels, binds them to their
// settings keys, and finally connects the scale-code check.
QWidget* SettingsScreen::buildBehaviourPage() {
    auto* page = new QWidget;

    EANCheck = SettingsCheck("EANCheck", QStringLiteral("Kontrolovat platnost EAN"), page);
    ProdejMinus = SettingsCheck("ProdejMinus", QStringLiteral("Povolit prodej do mínusu"), page);
    PoProdejiVracetMnozstvi =
        SettingsCheck("PoProdejiVracetMnozstvi", QStringLiteral("Po prodeji vrátit počet kusů na 1ks"), page);
    ZobrazitStavSkladu = SettingsCheck("ZobrazitStavSkladu",
                                       QStringLiteral("Zobrazovat stav skladu na prodejním tlačítku"), page);
    PotvrzovatZruseni =
        SettingsCheck("PotvrzovatZruseni", QStringLiteral("Před zrušením účtu se zeptat"), page);
    // A spin box with the standard look of the settings screen, widened to 160 px.
    NejvyssiMnozstvi = SettingsSpin(QStringLiteral("NejvyssiMnozstvi"), page);
    NejvyssiMnozstvi->setMinimumWidth(160);
    NejvyssiMnozstvi->setToolTip(QStringLiteral(
        "Větší množství jedné položky pokladna odmítne (například kód načtený do pole Množství)."));
    ZadavatPrijatouCastku =
        SettingsCheck("ZadavatPrijatouCastku", QStringLiteral("Zadávat přijatou částku"), page);
    ZadavatPrijatouCastku->setToolTip(
        QStringLiteral("ZAPLACENO otevře okno Platba: hotově s přijatou částkou a vrácením, kartou nebo QR "
                       "platbou; uzávěrka spočítá hotovost v pokladně."));
    PocatecniHotovost = SettingsEdit("PocatecniHotovost", page);
    // The starting cash accepts up to 12 whole digits and an optional comma or point with up to 2
    // decimals. "1500", "1500,5" and "1500.50" pass; "1500,505" and "12a" do not.
    PocatecniHotovost->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,12}([,.][0-9]{0,2})?")), PocatecniHotovost));
    PocatecniHotovost->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    PocatecniHotovost->setMaximumWidth(200);

    VahoveKody = SettingsCheck("VahoveKody", QStringLiteral("Číst váhové kódy EAN-13"), page);
    VahovyPrefixHmotnost = SettingsEdit("VahovyPrefixHmotnost", page);
    VahovyPrefixCena = SettingsEdit("VahovyPrefixCena", page);
    for (QLineEdit* prefix : {VahovyPrefixHmotnost, VahovyPrefixCena}) {
        // Each prefix takes at most six digits and no other characters.
        prefix->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,6}")), prefix));
        prefix->setFixedWidth(130);
        prefix->setPlaceholderText(QStringLiteral("vypnuto"));
    }
    // The digit counts of the PLU and of the value are plain spin boxes from the settings helpers.
    VahovyPocetPLU = SettingsSpin(QStringLiteral("VahovyPocetPLU"), page);
    VahovyPocetHodnoty = SettingsSpin(QStringLiteral("VahovyPocetHodnoty"), page);
    for (QSpinBox* digits : {VahovyPocetPLU, VahovyPocetHodnoty})
        digits->setMinimumWidth(130);  // the number between its two finger-sized arrows
    VahovePLUBezNul = SettingsCheck("VahovePLUBezNul", QStringLiteral("PLU bez úvodních nul"), page);
    // Shown in red only while the scale layout check reports a problem. It stays hidden until the
    // first check runs.
    VahoveKodyProblem = new QLabel(page);
    VahoveKodyProblem->setObjectName(QStringLiteral("VahoveKodyProblem"));
    VahoveKodyProblem->setStyleSheet(QStringLiteral("color: #B71C1C; font-weight: bold;"));
    VahoveKodyProblem->hide();

    PosilatUctenkyEmailem =
        SettingsCheck("PosilatUctenkyEmailem", QStringLiteral("Posílat všechny účtenky e-mailem na: "), page);
    AdresaEmailemUctenky = SettingsEdit("AdresaEmailemUctenky", page);
    // The visible caption is "Test" until a test run replaces it with the outcome.
    OdeslatUcetEmailemBut = SettingsButton("OdeslatUcetEmailemBut", QStringLiteral("Test KO!!"), page);
    OdeslatUcetEmailemBut->setText(QStringLiteral("Test"));
    OdeslatUcetEmailemBut->setAccessibleName(QStringLiteral("Test odeslání účtenky e-mailem"));
    connect(OdeslatUcetEmailemBut, &QPushButton::clicked, this, &SettingsScreen::OdeslatUcetEmailemButClick);
    // Toggling the check box enables or disables the address field through
    // PosilatUctenkyEmailemClick.
    connect(PosilatUctenkyEmailem, &QCheckBox::toggled, this, &SettingsScreen::PosilatUctenkyEmailemClick);

    QRPlatba = SettingsCheck("QRPlatba", QStringLiteral("QR Platba:"), page);
    QRUcet = SettingsEdit("QRUcet", page);
    QRUcet->setPlaceholderText(QStringLiteral("123456789"));
    QROkamzitaPlatba = SettingsCheck("QROkamzitaPlatba", QStringLiteral("Okamžitá platba"), page);
    QRText = SettingsEdit("QRText", page);
    QRText->setPlaceholderText(QStringLiteral("Vendaro"));
    // The QR code size and the four display geometry values use the wider Number spin boxes.
    QRVelikostKodu = Number("QRVelikostKoduText", page);
    AdresaQRSluzby = SettingsEdit("AdresaQRSluzby", page);
    AdresaQRSluzby->setPlaceholderText(QStringLiteral("prázdné: kód se kreslí v pokladně"));

    PouzitZakaznickyDisplej =
        SettingsCheck("PouzitZakaznickyDisplej", QStringLiteral("Zobrazovat zákaznický displej"), page);
    ZakaznickyDisplejVlevo = Number("ZakaznickyDisplejVlevoText", page);
    ZakaznickyDisplejShora = Number("ZakaznickyDisplejShoraText", page);
    VyskaOkna = Number("VyskaOknaText", page);
    SirkaOkna = Number("SirkaOknaText", page);
    ZakaznickyDisplejObrazky =
        SettingsCheck("ZakaznickyDisplejObrazky", QStringLiteral("Zobrazit obrázky ze složky:"), page);
    ZakaznickyDisplejSlozka = SettingsEdit("ZakaznickyDisplejSlozka", page);
    ZakaznickyDisplejSlozka->setAccessibleName(QStringLiteral("Složka obrázků zákaznického displeje"));
    ZakaznickyDisplejSlozkaBrowse =
        SettingsButton("ZakaznickyDisplejSlozkaBrowse", QStringLiteral("…"), page);
    // The "…" button is widened to the touch target, so its one-character caption still gives a
    // finger-sized button.
    ZakaznickyDisplejSlozkaBrowse->setMinimumWidth(kTouchTarget);
    ZakaznickyDisplejSlozkaBrowse->setAccessibleName(QStringLiteral("Vybrat složku obrázků"));
    connect(ZakaznickyDisplejSlozkaBrowse, &QPushButton::clicked, this,
            &SettingsScreen::ZakaznickyDisplejSlozkaBrowseClick);

    AdresaAktualizaci = SettingsEdit("AdresaAktualizaci", page);
    AdresaAktualizaci->setPlaceholderText(QStringLiteral("prázdné: aktualizace se nehledají"));

    // The combo box is given the touch target height like the buttons.
    KlavesniceNaObrazovce = new QComboBox(page);
    KlavesniceNaObrazovce->setObjectName(QStringLiteral("KlavesniceNaObrazovce"));
    KlavesniceNaObrazovce->setMinimumHeight(kTouchTarget);
    KlavesniceNaObrazovce->setAccessibleName(QStringLiteral("Klávesnice na obrazovce"));
    // Three modes in a fixed order, each explained by the tooltip below.
    KlavesniceNaObrazovce->addItems(
        {QStringLiteral("automaticky"), QStringLiteral("vždy"), QStringLiteral("nikdy")});
    KlavesniceNaObrazovce->setToolTip(
        QStringLiteral("automaticky: klávesnice se otevře po klepnutí do pole; vždy: i když pole dostane "
                       "fokus z klávesnice; nikdy: jen klávesnice a čtečka"));

    // Sales options in two columns.
    auto* options = new QGridLayout;
    // Columns are 24 px apart with no vertical gap, so the options take little height.
    options->setHorizontalSpacing(24);
    options->setVerticalSpacing(0);
    options->addWidget(EANCheck, 0, 0);
    options->addWidget(ProdejMinus, 0, 1);
    options->addWidget(PoProdejiVracetMnozstvi, 1, 0);
    options->addWidget(ZobrazitStavSkladu, 1, 1);
    auto* cashRow = new QHBoxLayout;
    cashRow->setSpacing(12);
    cashRow->addWidget(SettingsCaption(QStringLiteral("Počáteční hotovost:"), PocatecniHotovost, page));
    cashRow->addWidget(PocatecniHotovost);
    cashRow->addStretch(1);
    // Row 2 pairs entering the received amount with the starting cash. Row 3 pairs the cancel
    // confirmation with the quantity limit, and row 4 holds only the keyboard mode.
    options->addWidget(ZadavatPrijatouCastku, 2, 0);
    options->addLayout(cashRow, 2, 1);
    auto* keyboardRow = new QHBoxLayout;
    keyboardRow->setSpacing(12);
    keyboardRow->addWidget(
        SettingsCaption(QStringLiteral("Klávesnice na obrazovce:"), KlavesniceNaObrazovce, page));
    keyboardRow->addWidget(KlavesniceNaObrazovce);
    keyboardRow->addStretch(1);
    auto* limitRow = new QHBoxLayout;
    limitRow->setSpacing(12);
    limitRow->addWidget(SettingsCaption(QStringLiteral("Nejvyšší množství:"), NejvyssiMnozstvi, page));
    limitRow->addWidget(NejvyssiMnozstvi);
    limitRow->addStretch(1);
    options->addWidget(PotvrzovatZruseni, 3, 0);
    options->addLayout(limitRow, 3, 1);
    options->addLayout(keyboardRow, 4, 0);

    // Scale codes: prefix for a weight in grams, prefix for a price in hellers, the digits.
    auto* scale = new QGridLayout;
    scale->setHorizontalSpacing(10);
    scale->setVerticalSpacing(0);
    // Row 0 holds the switch and the two prefixes, and row 1 the PLU switch and the two digit
    // counts. Column 5 takes the spare width, so the fields stay at their fixed widths.
    scale->addWidget(VahoveKody, 0, 0);
    scale->addWidget(SettingsCaption(QStringLiteral("Hmotnost (g):"), VahovyPrefixHmotnost, page), 0, 1);
    scale->addWidget(VahovyPrefixHmotnost, 0, 2);
    scale->addWidget(SettingsCaption(QStringLiteral("Cena (hal.):"), VahovyPrefixCena, page), 0, 3);
    scale->addWidget(VahovyPrefixCena, 0, 4);
    scale->addWidget(VahovePLUBezNul, 1, 0);
    scale->addWidget(SettingsCaption(QStringLiteral("Číslic PLU:"), VahovyPocetPLU, page), 1, 1);
    scale->addWidget(VahovyPocetPLU, 1, 2);
    scale->addWidget(SettingsCaption(QStringLiteral("Číslic hodnoty:"), VahovyPocetHodnoty, page), 1, 3);
    scale->addWidget(VahovyPocetHodnoty, 1, 4);
    scale->setColumnStretch(5, 1);

    auto* mailRow = new QHBoxLayout;
    mailRow->setSpacing(12);
    mailRow->addWidget(PosilatUctenkyEmailem);
    mailRow->addWidget(SettingsCaption(QStringLiteral("E-Mail:"), AdresaEmailemUctenky, page));
    // The address field takes the spare width between the check box and the Test button.
    mailRow->addWidget(AdresaEmailemUctenky, 1);
    mailRow->addWidget(OdeslatUcetEmailemBut);

    auto* qr = new QGridLayout;
    qr->setHorizontalSpacing(12);
    qr->setVerticalSpacing(4);
    qr->addWidget(QRPlatba, 0, 0);
    qr->addWidget(SettingsCaption(QStringLiteral("IBAN účet:"), QRUcet, page), 0, 1);
    qr->addWidget(QRUcet, 0, 2);
    qr->addWidget(QROkamzitaPlatba, 0, 3, 1, 2);
    qr->addWidget(SettingsCaption(QStringLiteral("Identifikace platby:"), QRText, page), 1, 1);
    qr->addWidget(QRText, 1, 2);
    qr->addWidget(SettingsCaption(QStringLiteral("Velikost kódu:"), QRVelikostKodu, page), 1, 3);
    qr->addWidget(QRVelikostKodu, 1, 4);
    qr->addWidget(SettingsCaption(QStringLiteral("Služba QR obrázků:"), AdresaQRSluzby, page), 2, 1);
    // The QR service address spans columns 2 to 4, and column 2 takes the spare width.
    qr->addWidget(AdresaQRSluzby, 2, 2, 1, 3);
    qr->setColumnStretch(2, 1);

    auto* display = new QGridLayout;
    display->setHorizontalSpacing(12);
    display->setVerticalSpacing(4);
    // The display switch spans all four columns. Positions go in row 1, sizes in row 2 and the
    // picture folder in row 3.
    display->addWidget(PouzitZakaznickyDisplej, 0, 0, 1, 4);
    display->addWidget(SettingsCaption(QStringLiteral("Pozice vlevo:"), ZakaznickyDisplejVlevo, page), 1, 0);
    display->addWidget(ZakaznickyDisplejVlevo, 1, 1);
    display->addWidget(SettingsCaption(QStringLiteral("Pozice SHORA:"), ZakaznickyDisplejShora, page), 1, 2);
    display->addWidget(ZakaznickyDisplejShora, 1, 3);
    display->addWidget(SettingsCaption(QStringLiteral("Výška okna:"), VyskaOkna, page), 2, 0);
    display->addWidget(VyskaOkna, 2, 1);
    display->addWidget(SettingsCaption(QStringLiteral("Šířka okna:"), SirkaOkna, page), 2, 2);
    display->addWidget(SirkaOkna, 2, 3);
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(ZakaznickyDisplejObrazky);
    folderRow->addWidget(ZakaznickyDisplejSlozka, 1);
    folderRow->addWidget(ZakaznickyDisplejSlozkaBrowse);
    display->addLayout(folderRow, 3, 0, 1, 4);
    // Only the two spin-box columns stretch, so the captions keep their natural width.
    display->setColumnStretch(1, 1);
    display->setColumnStretch(3, 1);

    auto* updates = new QHBoxLayout;
    updates->setSpacing(12);
    updates->addWidget(SettingsCaption(QStringLiteral("Server aktualizací:"), AdresaAktualizaci, page));
    updates->addWidget(AdresaAktualizaci, 1);

    // The groups are stacked top to bottom with a bevel between each two, and the final stretch
    // keeps them at the top of the page.
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(18, 8, 18, 12);
    column->setSpacing(6);
    column->addLayout(options);
    column->addWidget(Bevel(page));
    column->addLayout(scale);
    column->addWidget(VahoveKodyProblem);
    column->addWidget(Bevel(page));
    column->addLayout(mailRow);
    column->addWidget(Bevel(page));
    column->addLayout(qr);
    column->addWidget(Bevel(page));
    column->addLayout(display);
    column->addWidget(Bevel(page));
    column->addLayout(updates);
    column->addStretch(1);

    // These binds must come before the scale-code connections below, which depend on being
    // connected after them.
    bind("ProdejMinus", ProdejMinus);
    bind("PoProdejiVracetMnozstvi", PoProdejiVracetMnozstvi);
    bind("EANCheck", EANCheck);
    bind("PosilatUctenkyEmailem", PosilatUctenkyEmailem);
    bind("AdresaEmailemUctenky", AdresaEmailemUctenky);
    bind("ZobrazitStavSkladu", ZobrazitStavSkladu);
    bind("ZadavatPrijatouCastku", ZadavatPrijatouCastku);
    bind("PotvrzovatZruseni", PotvrzovatZruseni);
    bind("NejvyssiMnozstvi", NejvyssiMnozstvi);
    bind("PocatecniHotovost", PocatecniHotovost);
    bind("VahoveKody", VahoveKody);
    bind("VahovyPrefixHmotnost", VahovyPrefixHmotnost);
    bind("VahovyPrefixCena", VahovyPrefixCena);
    bind("VahovyPocetPLU", VahovyPocetPLU);
    bind("VahovyPocetHodnoty", VahovyPocetHodnoty);
    bind("VahovePLUBezNul", VahovePLUBezNul);
    // The settings are read after the binding's own handler has stored the change.
    const auto checkScale = [this] {
        // The check reads draft_, not the widgets. It sees the new value only because bind
        // connected its own handler first, and Qt calls the slots of one signal in connection
        // order.
        const QString problem = QString::fromStdString(till::ScaleLayoutProblem(draft_));
        VahoveKodyProblem->setText(problem);
        // An empty problem text hides the label; any other text shows it.
        VahoveKodyProblem->setVisible(!problem.isEmpty());
    };
    // Each input of the scale layout re-runs the check: the switch, both prefixes and both digit
    // counts.
    connect(VahoveKody, &QCheckBox::toggled, this, checkScale);
    connect(VahovyPrefixHmotnost, &QLineEdit::textChanged, this, checkScale);
    connect(VahovyPrefixCena, &QLineEdit::textChanged, this, checkScale);
    connect(VahovyPocetPLU, &QSpinBox::valueChanged, this, checkScale);
    connect(VahovyPocetHodnoty, &QSpinBox::valueChanged, this, checkScale);
    bind("QRUcet", QRUcet);
    bind("QRText", QRText);
    bind("QROkamzitaPlatba", QROkamzitaPlatba);
    bind("QRPlatba", QRPlatba);
    bind("QRVelikostKodu", QRVelikostKodu);
    bind("AdresaQRSluzby", AdresaQRSluzby);
    bind("PouzitZakaznickyDisplej", PouzitZakaznickyDisplej);
    bind("ZakaznickyDisplejVlevo", ZakaznickyDisplejVlevo);
    bind("ZakaznickyDisplejShora", ZakaznickyDisplejShora);
    // The display spin boxes are bound under keys that differ from their object names. For
    // example, VyskaOknaText is bound as ZakaznickyDisplejVyskaOkna.
    bind("ZakaznickyDisplejVyskaOkna", VyskaOkna);
    bind("ZakaznickyDisplejSirkaOkna", SirkaOkna);
    bind("ZakaznickyDisplejObrazky", ZakaznickyDisplejObrazky);
    bind("ZakaznickyDisplejSlozka", ZakaznickyDisplejSlozka);
    bind("AdresaAktualizaci", AdresaAktualizaci);
    bind("KlavesniceNaObrazovce", KlavesniceNaObrazovce);
    return page;
}

void SettingsScreen::TestEmailuButClick() {
    // Sends with draft_, so the test uses the fields as they stand on the screen rather than the
    // last saved settings.
    SendTestMail(register_.email(), draft_, register_.op(), register_.waiting());
}

void SettingsScreen::fillMakerMailAccount() {
    // The maker's account is made of settings: the fields take them as if typed.
    SMTPServerUser->setText(QString::fromUtf8(kMakerSmtpHost));
    SMTPUserNameUser->setText(QString::fromUtf8(kMakerNoReplyAddress));
    SMTPPasswordUser->setText(QString::fromUtf8(kMakerSmtpPassword));
    SMTPPortUser->setText(QStringLiteral("25"));
    // The port is also put into draft_ directly, so a test run right after this uses port 25.
    draft_.SMTPPort = 25;
}

void SettingsScreen::OdeslatUcetEmailemButClick() {
    // Sends a test receipt with the draft settings and the data folder.
    const bool sent = SendReceiptMailTest(register_.email(), draft_, register_.op(), register_.waiting(),
                                          register_.dataDir());
    // ReceiptMailCaption turns the outcome into the button's caption, so the result stays visible
    // on the button after the test.
    OdeslatUcetEmailemBut->setText(QString::fromStdString(ReceiptMailCaption(sent)));
}

void SettingsScreen::PosilatUctenkyEmailemClick() {
    // The address can be edited only while receipts are to be mailed.
    AdresaEmailemUctenky->setEnabled(PosilatUctenkyEmailem->isChecked());
}

void SettingsScreen::ZakaznickyDisplejSlozkaBrowseClick() {
    // The folder dialog opens at the folder already in the field.
    const QString folder = QFileDialog::getExistingDirectory(this, QStringLiteral("Select Directory"),
                                                             ZakaznickyDisplejSlozka->text());
    // A cancelled dialog returns an empty string and leaves the field unchanged.
    if (!folder.isEmpty())
        ZakaznickyDisplejSlozka->setText(folder);
}

}  // namespace vendaro::ui
