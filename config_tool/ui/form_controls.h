// Small widget kinds that the form needs beyond Qt's stock behaviour.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <functional>

namespace quillon::ui {

// A label that reports a click (press and release on it with the left button).
class ClickLabel : public QLabel {
  public:
    using QLabel::QLabel;
    std::function<void()> onClick;

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    bool pressed_ = false;
};

// A caption that a text box sits in: "RX打包长度：         <=1024". The run of
// blanks marks where the box goes. The caption's text stays exactly as given;
// only the painting puts the part before the blanks just left of the box and
// the part after them just right of it, so that no font can make the box hide
// a character.
class GapLabel : public QLabel {
  public:
    using QLabel::QLabel;
    // The box's left and right edges in this label's coordinates.
    void setGap(int left, int right);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    int gapLeft_ = -1;
    int gapRight_ = -1;
};

// A push button that shows its background colour (the form's coloured,
// "graphical" buttons) in every style: a flat face in the colour, a darker
// face while pressed, grey text while disabled. Space and Enter press it
// while it has the focus, as in any dialog.
class ColourButton : public QPushButton {
  public:
    ColourButton(const QString& text, const QColor& colour, QWidget* parent);
    QColor colour() const { return colour_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    QColor colour_;
};

// A frame that draws its caption on its top border line, as the form's
// design has it, so that rows placed just under a frame's top edge lie
// inside the frame. Without a caption the border starts at the top edge,
// where the tab strip above Frame2 meets it.
class FrameBox : public QGroupBox {
  public:
    using QGroupBox::QGroupBox;

  protected:
    void paintEvent(QPaintEvent* event) override;
};

// A check box with the form's three states: 0 unchecked, 1 checked, 2 grayed.
// A user's click goes as checkStateAfterClick (interaction.h) says.
class StateCheckBox : public QCheckBox {
  public:
    using QCheckBox::QCheckBox;

  protected:
    void nextCheckState() override;
};

// The state as the form counts it (0, 1, 2) and back. Setting the state the
// box already has changes nothing and raises nothing.
int checkValue(const QCheckBox* box);
void setCheckValue(QCheckBox* box, int value);

// Makes a combo box behave as the form's editable lists: the user may type
// into the entry field; typing is no selection (it raises no choice) but it
// leaves no entry chosen (index -1) once the text differs from the chosen
// entry (listIndexAfterTyping of interaction.h), and then runs `typedAway`;
// ending the edit (Enter, Tab, a click elsewhere) chooses no entry either,
// not even one whose text was typed; typed texts are never added as entries.
// Only the open list and the arrow keys choose.
void makeEditableList(QComboBox* combo, std::function<void()> typedAway = {});

// An IPv4 box: "___.___.___.___" as the input mask "000.000.000.000;_"
// shows it, typing as the mask has it. A paste (Ctrl+V, Shift+Insert, the
// context menu, the middle button, a drop) and Delete edit through the
// form's address rules (MaskedAddress, masked_address.h), which the Win32
// window's box shares: a paste is one edit, whole or not at all.
class AddressEdit : public QLineEdit {
  public:
    explicit AddressEdit(QWidget* parent);
    // Pastes `text` over the selection (or at the cursor) as one edit.
    void pasteText(const QString& text);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    template <class Edit> void edit(Edit&& change);
};

} // namespace quillon::ui
