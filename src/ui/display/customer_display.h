#pragma once
// Customer display: the second window, facing the customer. It mirrors the selected account (the
// total, the last item added, the account's lines), shows a slide show of the picture folder on
// the left and, with QR payment on, the QR code for paying the total over it. Made on first use
// (the configuration load with the display on, or the sales screen's menu) and kept.
//
// Everything is drawn large and in strong contrast: the customer reads it from a couple of metres.
#include <filesystem>
#include <functional>

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include "ui/display/qr_fetcher.h"
#include "ui/display/slide_show.h"
#include "ui/register/receipt_list.h"

namespace vendaro {
class CashRegister;
}

namespace vendaro::ui {

class TForm15 : public QWidget {
    Q_OBJECT
  public:
    explicit TForm15(CashRegister& cashRegister, QWidget* parent = nullptr);

    // The display part of PouzitZakaznickyDisplejClick: place and size from the settings, the
    // slide show reloaded, the pictures shown when ZakaznickyDisplejObrazky is on.
    void applySettings();
    // (Re)loads the slide show from ZakaznickyDisplejSlozka.
    void NacistSlideShow();
    // The selected account was shown: its lines and total (when the display is in use), the last
    // item added and the QR code for the total.
    void showAccount();
    // Shows or hides the QR code and makes (or fetches) a new one for the total.
    void ReloadQRButClick();

    // Trust anchors of the QR picture service; empty: the system's.
    std::filesystem::path qrServiceCaFile;
    // A fetch of the QR picture is under way.
    bool qrFetching() const { return fetcher_.busy(); }
    // Called after the window was moved or resized and the settings took its place and size.
    std::function<void()> placeChanged;

    QFrame* CelkovaPanel = nullptr;
    QLabel* CelkovaNadpis = nullptr;  // "Celková cena:"
    QLabel* CelkovaCena = nullptr;
    QLabel* Label1 = nullptr;  // hidden: the QR request address (or the code's payload)
    QPushButton* ReloadQRBut = nullptr;
    QFrame* AdvPanel1 = nullptr;
    vendaro::ui::SlideShow* SlideShow = nullptr;
    QLabel* QRKod = nullptr;
    QLabel* QRNapoveda = nullptr;  // why no code is shown
    QFrame* UctenkaPanel = nullptr;
    QLabel* UctenkaNadpis = nullptr;  // "Účtenka:"
    QFrame* AdvSmoothPanel2 = nullptr;
    QLabel* PosledniNadpis = nullptr;  // "Poslední položka:"
    QLabel* PosledniPolozka = nullptr;
    ReceiptList* UctenkaViditelna = nullptr;

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

  private:
    // FormResize: the window's height, width, left and top into the live settings.
    void FormResize();
    void scaleFonts();
    void placeQr();
    void showQrPicture();
    void setHint(const QString& hint);
    void setLastItem(const QString& markup);

    CashRegister& register_;
    QrFetcher fetcher_;
    bool applying_ = false;  // the window is being placed from the settings
};

}  // namespace vendaro::ui
