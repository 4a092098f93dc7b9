#pragma once
// The splash screen: the application's main window, the about window, and the host of the start
// state machine with its timer SystemovyTimer. Closing it (the HALT tick) ends the program.
#include <memory>
#include <string>

#include <QWidget>

#include "core/app/start_machine.h"

class QLabel;
class QPushButton;
class QTimer;

namespace vendaro {
class CashRegister;
}

namespace vendaro::ui {

class Navigator;

class SplashScreen : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kWidth = 586;
    static constexpr int kHeight = 277;

    // FormCreate: the fields and the timer, kept disabled until every window exists. The
    // register (and with it the start machine in the state START) is made before.
    SplashScreen(CashRegister& cashRegister, Navigator& navigator);
    ~SplashScreen() override;

    // The data folder, ending with "/"; also the current folder.
    const std::string& systemDir() const { return SystemDir; }
    const std::string& systemState() const { return machine_.systemState(); }

    // Program entry, last step: the first tick comes as the first event of the running program.
    void EnableTimer();
    void SystemovyTimerTimer();
    // A click on the window, the product name, the version or the picture: back to the sales screen.
    void FormClick();
    // "Pokračovat": back to the sales screen with open account 1 and the first category.
    void continueClick();
    // The end that the menu item "Konec" starts, for SIGTERM and SIGINT. Open message boxes are
    // dismissed (as No or Cancel); during start-up the end waits until START is done.
    void requestOrderlyEnd();

    bool beingDestroyed() const { return destroying_; }
    // The start machine's ticks: the timer (re)started at the interval, or stopped.
    void runMachineTimer(int intervalMs);
    void stopMachineTimer();
    // The HALT tick: the only close that the window accepts.
    void closeByMachine();

  signals:
    // The window was closed by the HALT tick: the program ends now.
    void halted();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    std::string SystemDir;  // the data folder, ending with "/"; also the current folder
    QTimer* SystemovyTimer = nullptr;
    QLabel* Verze = nullptr;
    QPushButton* continueButton = nullptr;

    void buildContent();
    void openSupportPage();

    CashRegister& register_;
    Navigator& navigator_;
    StartMachine& machine_;
    bool destroying_ = false;
    bool closingByMachine_ = false;
    bool endAfterStart_ = false;
};

}  // namespace vendaro::ui
