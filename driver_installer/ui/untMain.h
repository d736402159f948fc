#pragma once

// frmMain, the installer's one window: three pairs of choices, Run and
// Close, and the busy text. The window only turns controls into choices and
// back; what a run does is the core's business.

#include "brimwick/installer.h"
#include "brimwick/platform.h"

#include <QWidget>
#include <cstdint>
#include <string>

class QCloseEvent;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QShowEvent;
class QTimer;

namespace brimwick {

class TfrmMain : public QWidget, private InstallerView {
    Q_OBJECT

  public:
    explicit TfrmMain(Services services, QWidget* parent = nullptr);

    // The controls, each named as the users' documentation names it.
    QFrame* Panel1;
    QPushButton* btnRun;
    QPushButton* btnClose;
    QFrame* Panel2;
    QGroupBox* GroupBox1;
    QRadioButton* rbInstal;
    QRadioButton* rbUnInstal;
    QGroupBox* GroupBox2;
    QRadioButton* rbXP;
    QRadioButton* rbWin7;
    QGroupBox* GroupBox3;
    QRadioButton* rb32Bit;
    QRadioButton* rb64Bit;
    QLabel* Label1;
    QTimer* timWait;

    // True when a kit folder is missing (and the user has been told).
    bool PrepareDriverFolder() { return installer_.prepareDriverFolder(); }
    // Enables or disables the buttons and the choices; the busy text shows
    // exactly while they are disabled.
    void SetControlsEnabled(bool Value) override;

    const std::string& DriverFolder() const { return installer_.driverFolder(); }
    double StartTime() const { return installer_.startTime(); }
    std::uint8_t DotCount() const { return installer_.dotCount(); }

  public slots:
    void btnRunClick();
    void btnCloseClick();
    void timWaitTimer();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    // The close guard: while the busy display runs the window stays open.
    void FormClose(QCloseEvent* event);

    Choices CurrentChoices() override;
    WindowHandle OwnerWindow() override;
    void SetTimerEnabled(bool value) override;
    void SetBusyText(const std::string& text) override;

    Installer installer_;
    bool centred_ = false;
};

} // namespace brimwick
