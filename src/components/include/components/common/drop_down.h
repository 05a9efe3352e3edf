#pragma once
// The drop-down of the forms: a combo box whose list opens in a frame and, where the window has
// room, leaves one control of the form uncovered (the form's button), so that the button stays in
// sight while a choice is made. Its label is given to assistive technology by the outlined field
// that frames it (inputDeco), so a screen reader says "Grade, B".
//
// From the keyboard it answers the same every time: its list opened while nothing is chosen
// highlights nothing, so the first Down highlights the first item and Enter takes what is
// highlighted; Up or Down on the closed drop-down with nothing chosen takes the first item.

#include <QComboBox>
#include <QPointer>

class DropDown : public QComboBox {
    Q_OBJECT
public:
    explicit DropDown(QWidget* parent = nullptr);

    // The control the open list must not cover when it can go elsewhere in the window.
    void setKeepVisible(QWidget* control) { keepVisible_ = control; }
    void showPopup() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QPointer<QWidget> keepVisible_;
};
