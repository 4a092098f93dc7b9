#pragma once
// Customer display: the second window, facing the customer. It mirrors the selected account (the
// total, the last item added, the account's lines), shows a slide show of the picture folder on
// the left and, with QR payment on, the QR code for paying the total over it. Made on first use
// (the configuration load with the display on, or the sales screen's menu) and kept.
//
// Everything is drawn large and in strong contrast: the customer reads it from a couple of metres.
#include <filesystem>
#include <functional>
#include <optional>

#include <QFrame>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QRect>
#include <QWidget>

#include "core/app/register_changes.h"
#include "ui/display/qr_fetcher.h"
#include "ui/display/slide_show.h"
#include "ui/register/receipt_list.h"

namespace vendaro {
class CashRegister;
}

namespace vendaro::ui {

class CustomerDisplay : public QWidget, private RegisterChanges {
    Q_OBJECT
  public:
    explicit CustomerDisplay(CashRegister& cashRegister, QWidget* parent = nullptr);

    // The display part of PouzitZakaznickyDisplejClick: place and size from the settings, the
    // slide show reloaded, the pictures shown when ZakaznickyDisplejObrazky is on. The window is
    // always put on a screen: on a screen of its own when there is one besides the sales screen's
    // (filling it), else at the stored place moved onto the nearest screen. Sharing the sales
    // screen's screen, it stays beneath the sales screen and never covers its buttons.
    void applySettings();

    // The window the cashier works in (the sales screen); its screen is the one the display
    // leaves to it. Unset: the primary screen.
    QPointer<QWidget> cashierWindow;
    // The place applySettings chose (frame included once the window manager framed the window).
    QRect chosenPlace() const { return chosen_; }
    bool sharesTheCashiersScreen() const { return sharing_; }

    // The Czech lines shown instead of a code while it is fetched and after a failed fetch.
    static QString qrPreparingText();
    static QString qrUnavailableText();
    // (Re)loads the slide show from ZakaznickyDisplejSlozka.
    void NacistSlideShow();
    // The selected account was shown: its lines and total (when the display is in use), the last
    // item added and the QR code for the total.
    void showAccount();
    // Shows or hides the QR code and makes (or fetches) a new one for the total.
    void ReloadQRButClick();

    // The payment window asks for a QR payment: the code (a picture file) over the left area,
    // large, with the amount above it, whatever the slide show and the account's code do.
    // endPaymentCode takes it away again.
    void showPaymentCode(const QString& pictureFile, const QString& caption);
    void endPaymentCode();

    // Trust anchors of the QR picture service; empty: the system's.
    std::filesystem::path qrServiceCaFile;
    // A fetch of the QR picture is under way.
    bool qrFetching() const { return fetcher_.busy(); }

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QFrame* CelkovaPanel = nullptr;
    QLabel* CelkovaNadpis = nullptr;  // "Celková cena:"
    QLabel* CelkovaCena = nullptr;
    QLabel* qrAddressLabel = nullptr;  // hidden: the QR request address (or the code's payload)
    QPushButton* ReloadQRBut = nullptr;
    QFrame* slidePanel = nullptr;
    vendaro::ui::SlideShow* SlideShow = nullptr;
    QLabel* QRKod = nullptr;
    QLabel* QRNapoveda = nullptr;  // why no code is shown
    QFrame* PlatbaQR = nullptr;    // the payment window's code, over slidePanel
    QLabel* PlatbaQRText = nullptr;
    QLabel* PlatbaQRKod = nullptr;
    QFrame* UctenkaPanel = nullptr;
    QLabel* UctenkaNadpis = nullptr;  // "Účtenka:"
    QFrame* lastItemPanel = nullptr;
    QLabel* PosledniNadpis = nullptr;  // "Poslední položka:"
    QLabel* PosledniPolozka = nullptr;
    ReceiptList* UctenkaViditelna = nullptr;

    // RegisterChanges: the display mirrors every showing of the selected account.
    void accountShown() override { showAccount(); }
    // A QR payment's code, large, while the payment window asks for it.
    void paymentCodeShown(const std::filesystem::path& picture, const std::string& caption) override {
        showPaymentCode(QString::fromStdString(picture.string()), QString::fromStdString(caption));
    }
    void paymentCodeEnded() override { endPaymentCode(); }

    // FormResize: the window's height, width, left and top into the live settings (the register
    // tells the settings screen).
    void FormResize();
    void scaleFonts();
    // The total at its full size, or smaller when it would be wider than its place: the window
    // never grows for a long amount.
    void fitTotal();
    void placeQr();
    void placePaymentCode();
    bool showQrPicture();
    void showNoCode(const QString& hint);
    // The chosen place once the window's frame is known: the frame kept within the screen.
    void fitFrame();
    void setHint(const QString& hint);
    void setLastItem(const QString& markup);

    CashRegister& register_;
    QrFetcher fetcher_;
    bool applying_ = false;  // the window is being placed from the settings
    bool fitting_ = false;   // the frame is not known yet: fitFrame runs when it is
    bool sharing_ = false;
    bool fillScreen_ = false;  // on a screen of its own, which it fills
    QRect wanted_;             // the stored place and size
    QRect chosen_;
    QRect screenArea_;
    QPixmap paymentPicture_;
    int totalPixels_ = 60;  // the total's full size for this height
    std::optional<ChangeSubscription> subscription_;
};

}  // namespace vendaro::ui
