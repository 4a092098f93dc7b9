#pragma once
// The splash screen: the application's main window, the about window, and the host of the start
// state machine with its timer SystemovyTimer. Closing it (the HALT tick) ends the program.
#include <memory>
#include <string>

#include <QWidget>

#include "core/app/start_machine.h"
#include "core/eet/eet_comp.h"

class QLabel;
class QPushButton;
class QTimer;

namespace vendaro::ui {

class Shell;
class QtStartHost;

class TForm1 : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kWidth = 586;
    static constexpr int kHeight = 277;

    // FormCreate: the fields, the state START and the timer, kept disabled until every window exists.
    explicit TForm1(Shell& shell);
    ~TForm1() override;

    std::string SystemDir;  // the data folder, ending with "/"; also the current folder
    // Codes of the latest EET registration: the sales session's fields under their names here.
    std::string& FIK;
    std::string& BKP;
    std::string& PKP;
    // The EET client, owned for the whole run.
    std::unique_ptr<TEET_Comp> EET;

    QTimer* SystemovyTimer = nullptr;
    QLabel* Verze = nullptr;
    QPushButton* SpeedButton1 = nullptr;

    const std::string& StavSystemu() const { return machine_->StavSystemu(); }
    void setStavSystemu(const std::string& state) { machine_->setStavSystemu(state); }
    StartMachine& machine() { return *machine_; }

    // Program entry, last step: the first tick comes as the first event of the running program.
    void EnableTimer();
    void SystemovyTimerTimer();
    // A click on the window, the product name, the version or the picture: back to the sales screen.
    void FormClick();
    // "Pokračovat": back to the sales screen with open account 1 and the first category.
    void SpeedButton1Click();
    // The end that the menu item "Konec" starts, for SIGTERM and SIGINT. Open message boxes are
    // dismissed (as No or Cancel); during start-up the end waits until START is done.
    void requestOrderlyEnd();

    bool beingDestroyed() const { return destroying_; }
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
    void buildContent();
    void openSupportPage();

    Shell& shell_;
    std::unique_ptr<QtStartHost> host_;
    std::unique_ptr<StartMachine> machine_;
    bool destroying_ = false;
    bool closingByMachine_ = false;
    bool endAfterStart_ = false;
};

}  // namespace vendaro::ui
