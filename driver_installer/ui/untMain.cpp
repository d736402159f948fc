// frmMain in Qt: the controls built from the core's form description, their
// fonts, and the glue that turns them into choices for the core and back.
#include "untMain.h"

#include "brimwick/busy_display.h"
#include "brimwick/form_layout.h"

#include <QAbstractButton>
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
#include <string_view>
#include <type_traits>

#if defined(BRIMWICK_HAVE_XCB)
#include <QGuiApplication>
#include <cstdlib>
#include <xcb/xcb.h>
#endif

namespace brimwick {

namespace {

QString fromAscii(std::string_view text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

const QString kQtFontFamily = fromAscii(kFontFamily);

// Where the family is missing (anywhere but Windows), Qt falls back. Its
// usual choice elsewhere is a wide sans serif in which "Uninstall" no longer
// fits its 66-pixel button, so narrower faces of about the same width as
// the original are named first; Qt still picks its own if none is there.
void preferNarrowFallbacks() {
    static const bool once = [] {
        QFont::insertSubstitutions(kQtFontFamily, {QStringLiteral("Microsoft Sans Serif"),
                                                   QStringLiteral("Tahoma"),
                                                   QStringLiteral("DejaVu Sans Condensed"),
                                                   QStringLiteral("WenQuanYi Micro Hei")});
        return true;
    }();
    (void)once;
}

QFont installerFont(int pixels) {
    preferNarrowFallbacks();
    QFont font(kQtFontFamily);
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixels);
    return font;
}

// A control as the form's description gives it: name, place and caption
// (and for radio buttons whether they start checked). Qt scales the pixels
// on high-density screens.
template <typename Control> Control* make(QWidget* parent, std::string_view name) {
    const ControlEntry& entry = formControl(name);
    auto* control = new Control(parent);
    control->setObjectName(fromAscii(entry.name));
    const Place& place = entry.place;
    control->setGeometry(place.left, place.top, place.width, place.height);
    if constexpr (std::is_base_of_v<QAbstractButton, Control> || std::is_same_v<Control, QLabel>) {
        control->setText(fromAscii(entry.caption));
    } else if constexpr (std::is_same_v<Control, QGroupBox>) {
        control->setTitle(fromAscii(entry.caption));
    }
    if constexpr (std::is_same_v<Control, QRadioButton>) {
        control->setChecked(entry.checked);
    }
    return control;
}

QFrame* makePanel(QWidget* parent, std::string_view name) {
    auto* panel = make<QFrame>(parent, name);
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setLineWidth(1);
    return panel;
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
    setObjectName(fromAscii(kFormName));
    setWindowTitle(fromAscii(kFormCaption));
    setFont(installerFont(kFormFontPixels));
    setFixedSize(kFormClientWidth, kFormClientHeight);

    Panel1 = makePanel(this, "Panel1");
    btnRun = make<QPushButton>(Panel1, "btnRun");
    btnClose = make<QPushButton>(Panel1, "btnClose");

    Panel2 = makePanel(this, "Panel2");
    GroupBox1 = make<QGroupBox>(Panel2, "GroupBox1");
    rbInstal = make<QRadioButton>(GroupBox1, "rbInstal");
    rbUnInstal = make<QRadioButton>(GroupBox1, "rbUnInstal");

    GroupBox2 = make<QGroupBox>(Panel2, "GroupBox2");
    rbXP = make<QRadioButton>(GroupBox2, "rbXP");
    rbWin7 = make<QRadioButton>(GroupBox2, "rbWin7");

    GroupBox3 = make<QGroupBox>(Panel2, "GroupBox3");
    rb32Bit = make<QRadioButton>(GroupBox3, "rb32Bit");
    rb64Bit = make<QRadioButton>(GroupBox3, "rb64Bit");

    Label1 = make<QLabel>(Panel2, "Label1");
    Label1->setFont(installerFont(kLabelFontPixels));
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The busy text shows while its panel is disabled; it must read as
    // plainly as ever rather than in the greyed colour of disabled controls.
    QPalette labelPalette = Label1->palette();
    labelPalette.setColor(QPalette::Disabled, QPalette::WindowText,
                          labelPalette.color(QPalette::Active, QPalette::WindowText));
    Label1->setPalette(labelPalette);
    Label1->setVisible(formControl("Label1").visible);

    timWait = new QTimer(this);
    timWait->setObjectName(QStringLiteral("timWait"));
    timWait->setInterval(kBusyTickMilliseconds);

    // The description lists the controls in tab order.
    QWidget* previous = nullptr;
    for (const ControlEntry& entry : kFormControls) {
        if (entry.kind != ControlKind::PushButton && entry.kind != ControlKind::RadioButton) {
            continue;
        }
        auto* control = findChild<QWidget*>(fromAscii(entry.name));
        if (previous != nullptr) {
            setTabOrder(previous, control);
        }
        previous = control;
    }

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
    if (!installer_.mayClose()) {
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
