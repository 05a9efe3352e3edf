#pragma once
// A short question asked before a change that is hard to take back: its text and two buttons on
// a small card over the dialogs already open. While it shows it is the topmost dialog, so it
// holds the keyboard and nothing under it can be pressed.
//
// Enter (or the confirming button) answers yes; Escape, the other button or a click outside the
// card answers no. Enter on the focused "no" button answers no, as a button's own key does. It
// answers exactly once: also when it is closed in any other way (a new first screen closing every
// dialog), which counts as no.
//
// The press that opened it never answers it: the rest of the click that opened it (its release, a
// double-click's second click) goes nowhere (the Navigator sees to it), and Enter or Space
// pressed again within the keyboard's input interval (QStyleHints::keyboardInputInterval), or
// held down and repeating, is ignored.
//
// Its text is told to assistive technology as an alert when it shows. Object names: "question"
// (the card's content), "questionText", "questionYes", "questionNo".

#include <QElapsedTimer>
#include <QString>
#include <QWidget>
#include <functional>

class DialogOverlay;
class QPushButton;
class WrappedLabel;

class Question : public QWidget {
    Q_OBJECT
public:
    Question(const QString& text, const QString& yesLabel, const QString& noLabel,
             QWidget* parent = nullptr);
    QString text() const { return text_; }

    // Answers, closes the question's dialog and emits answered(); does nothing once answered.
    void answer(bool yes);
    bool isAnswered() const { return answered_; }

signals:
    void answered(bool yes);

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Whether a key press that would answer is a press of its own: not a repeat of a held key,
    // nor one that follows the press that opened the question too closely.
    bool isFreshPress(const QKeyEvent* event) const;

    QString text_;
    WrappedLabel* label_;
    QPushButton* yes_;
    QPushButton* no_;
    QElapsedTimer shownFor_;
    bool answered_ = false;
    bool announced_ = false;
};

// Asks `text` over the current window with the buttons `yesLabel` (confirms, has the keyboard
// focus) and `noLabel`; `answered` runs once with the answer, after the question has closed.
// Returns the question's overlay; null without a window (`answered` then never runs).
DialogOverlay* ask(const QString& text, const QString& yesLabel, const QString& noLabel,
                   std::function<void(bool)> answered);
