#include "untMain.h"

#include "brimwick/busy_display.h"

#include <QCloseEvent>
#include <QFont>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>

#if defined(BRIMWICK_HAVE_XCB)
#include <QGuiApplication>
#include <cstdlib>
#include <xcb/xcb.h>
#endif

namespace brimwick {

namespace {

// The whole layout in one table: left, top, width and height in pixels at
// 96 dots per inch, each relative to the control's parent. Qt scales them
// on high-density screens.
struct Place {
    int left, top, width, height;
};
constexpr Place kForm{0, 0, 375, 324}; // client area
constexpr Place kPanel1{0, 0, 375, 57};
constexpr Place kBtnRun{44, 15, 86, 24};
constexpr Place kBtnClose{199, 15, 81, 25};
constexpr Place kPanel2{0, 57, 375, 267};
constexpr Place kGroupBox1{44, 8, 239, 62};
constexpr Place kRbInstal{17, 24, 65, 17};
constexpr Place kRbUnInstal{139, 25, 66, 17};
constexpr Place kGroupBox2{44, 76, 240, 66};
constexpr Place kRbXP{16, 20, 191, 17};
constexpr Place kRbWin7{18, 41, 191, 17};
constexpr Place kGroupBox3{44, 151, 239, 64};
constexpr Place kRb32Bit{17, 24, 69, 17};
constexpr Place kRb64Bit{145, 25, 53, 17};
constexpr Place kLabel1{7, 226, 319, 35};

// The window's font and the busy text's, by their pixel heights at 96 dpi
// (8 and 12 points), so that they keep their proportion to the pixel layout.
constexpr int kFormFontPixels = 11;
constexpr int kLabelFontPixels = 16;
const QString kFontFamily = QStringLiteral("MS Sans Serif");

// Where the family is missing (anywhere but Windows), Qt falls back. Its
// usual choice elsewhere is a wide sans serif in which "Uninstall" no longer
// fits its 66-pixel button, so narrower faces of about the same width as
// the original are named first; Qt still picks its own if none is there.
void preferNarrowFallbacks() {
    static const bool once = [] {
        QFont::insertSubstitutions(kFontFamily, {QStringLiteral("Microsoft Sans Serif"),
                                                 QStringLiteral("Tahoma"),
                                                 QStringLiteral("DejaVu Sans Condensed"),
                                                 QStringLiteral("WenQuanYi Micro Hei")});
        return true;
    }();
    (void)once;
}

QFont installerFont(int pixels) {
    preferNarrowFallbacks();
    QFont font(kFontFamily);
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixels);
    return font;
}

template <typename Control> Control* make(QWidget* parent, const char* name, const Place& place) {
    auto* control = new Control(parent);
    control->setObjectName(QLatin1String(name));
    control->setGeometry(place.left, place.top, place.width, place.height);
    return control;
}

QFrame* makePanel(QWidget* parent, const char* name, const Place& place) {
    auto* panel = make<QFrame>(parent, name, place);
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setLineWidth(1);
    return panel;
}

QRadioButton* makeRadio(QGroupBox* group, const char* name, const Place& place,
                        const QString& caption, bool checked) {
    auto* radio = make<QRadioButton>(group, name, place);
    radio->setText(caption);
    radio->setChecked(checked);
    return radio;
}

// The window has no border icons: no system menu, no minimise, maximise or
// close box. On Windows the window flags alone say so. Under X11 Qt turns
// the same flags into Motif hints that list the decorations but leave the
// functions at "all", and window managers that go by the functions (openbox
// among them) still draw minimise, maximise and close buttons. So the
// window states both itself: a border and a title bar, and moving as the
// only function.
void askForNoBorderIcons([[maybe_unused]] QWidget& window) {
#if defined(BRIMWICK_HAVE_XCB)
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || x11->connection() == nullptr) {
        return; // not on an X server (offscreen, Wayland): nothing to say
    }
    xcb_connection_t* connection = x11->connection();
    static constexpr char kName[] = "_MOTIF_WM_HINTS";
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, sizeof kName - 1, kName), nullptr);
    if (reply == nullptr) {
        return;
    }
    const xcb_atom_t atom = reply->atom;
    std::free(reply);

    // The property's five 32-bit fields, as the Motif window manager reads them.
    constexpr std::uint32_t kHintsFunctions = 1U << 0;
    constexpr std::uint32_t kHintsDecorations = 1U << 1;
    constexpr std::uint32_t kFunctionMove = 1U << 2;
    constexpr std::uint32_t kDecorationBorder = 1U << 1;
    constexpr std::uint32_t kDecorationTitle = 1U << 3;
    const std::uint32_t hints[5] = {kHintsFunctions | kHintsDecorations, kFunctionMove,
                                    kDecorationBorder | kDecorationTitle, 0, 0};
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE,
                        static_cast<xcb_window_t>(window.winId()), atom, atom, 32, 5, hints);
    xcb_flush(connection);
#endif
}

} // namespace

TfrmMain::TfrmMain(Services services, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      installer_(*this, services) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Manual Install/Uninstall dirvers"));
    setFont(installerFont(kFormFontPixels));
    setFixedSize(kForm.width, kForm.height);

    Panel1 = makePanel(this, "Panel1", kPanel1);
    btnRun = make<QPushButton>(Panel1, "btnRun", kBtnRun);
    btnRun->setText(QStringLiteral("Run"));
    btnClose = make<QPushButton>(Panel1, "btnClose", kBtnClose);
    btnClose->setText(QStringLiteral("Close(&X)"));

    Panel2 = makePanel(this, "Panel2", kPanel2);
    GroupBox1 = make<QGroupBox>(Panel2, "GroupBox1", kGroupBox1);
    GroupBox1->setTitle(QStringLiteral("Operation types"));
    rbInstal = makeRadio(GroupBox1, "rbInstal", kRbInstal, QStringLiteral("Install"), true);
    rbUnInstal =
        makeRadio(GroupBox1, "rbUnInstal", kRbUnInstal, QStringLiteral("Uninstall"), false);

    GroupBox2 = make<QGroupBox>(Panel2, "GroupBox2", kGroupBox2);
    GroupBox2->setTitle(QStringLiteral("operating system"));
    rbXP = makeRadio(GroupBox2, "rbXP", kRbXP, QStringLiteral("Windows 2000 /XP/2003"), true);
    rbWin7 =
        makeRadio(GroupBox2, "rbWin7", kRbWin7, QStringLiteral("Windows2008/Vista/Win7"), false);

    GroupBox3 = make<QGroupBox>(Panel2, "GroupBox3", kGroupBox3);
    GroupBox3->setTitle(QStringLiteral("Bits of operating system"));
    rb32Bit = makeRadio(GroupBox3, "rb32Bit", kRb32Bit, QStringLiteral("32-bit"), true);
    rb64Bit = makeRadio(GroupBox3, "rb64Bit", kRb64Bit, QStringLiteral("64-bit"), false);

    Label1 = make<QLabel>(Panel2, "Label1", kLabel1);
    Label1->setText(QStringLiteral("timWait"));
    Label1->setFont(installerFont(kLabelFontPixels));
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The busy text shows while its panel is disabled; it must read as
    // plainly as ever rather than in the greyed colour of disabled controls.
    QPalette labelPalette = Label1->palette();
    labelPalette.setColor(QPalette::Disabled, QPalette::WindowText,
                          labelPalette.color(QPalette::Active, QPalette::WindowText));
    Label1->setPalette(labelPalette);
    Label1->hide();

    timWait = new QTimer(this);
    timWait->setObjectName(QStringLiteral("timWait"));
    timWait->setInterval(kBusyTickMilliseconds);

    setTabOrder(btnRun, btnClose);
    setTabOrder(btnClose, rbInstal);
    setTabOrder(rbInstal, rbUnInstal);
    setTabOrder(rbUnInstal, rbXP);
    setTabOrder(rbXP, rbWin7);
    setTabOrder(rbWin7, rb32Bit);
    setTabOrder(rb32Bit, rb64Bit);

    connect(btnRun, &QPushButton::clicked, this, &TfrmMain::btnRunClick);
    connect(btnClose, &QPushButton::clicked, this, &TfrmMain::btnCloseClick);
    connect(timWait, &QTimer::timeout, this, &TfrmMain::timWaitTimer);
}

void TfrmMain::btnRunClick() {
    installer_.run();
}

void TfrmMain::btnCloseClick() {
    close();
}

void TfrmMain::timWaitTimer() {
    installer_.timerTick();
}

void TfrmMain::closeEvent(QCloseEvent* event) {
    FormClose(event);
}

void TfrmMain::FormClose(QCloseEvent* event) {
    if (timWait->isActive()) {
        event->ignore();
        return;
    }
    event->accept();
}

void TfrmMain::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Before the window is first mapped, so that the window manager frames
    // it right from the start.
    if (!centred_) {
        askForNoBorderIcons(*this);
    }
    if (!centred_ && screen() != nullptr) {
        centred_ = true;
        // Centre the whole window, frame included, where the frame is known.
        const QRect frame = frameGeometry();
        move(pos() + screen()->geometry().center() - frame.center());
    }
}

void TfrmMain::SetControlsEnabled(bool value) {
    btnRun->setEnabled(value);
    btnClose->setEnabled(value);
    Panel2->setEnabled(value);
    Label1->setVisible(!value);
}

Choices TfrmMain::CurrentChoices() {
    return Choices{rbInstal->isChecked(), rbXP->isChecked(), rb64Bit->isChecked()};
}

WindowHandle TfrmMain::OwnerWindow() {
    return static_cast<WindowHandle>(winId());
}

void TfrmMain::SetTimerEnabled(bool value) {
    if (value) {
        timWait->start();
    } else {
        timWait->stop();
    }
}

void TfrmMain::SetBusyText(const std::string& text) {
    Label1->setText(QString::fromStdString(text));
}

} // namespace brimwick
