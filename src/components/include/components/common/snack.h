#pragma once
// Message bars: a short text on a coloured bar along the bottom of the current page. Bars asked
// for while one is showing wait their turn and appear one after another.
//
// A progress or success bar shows for one second and lets clicks through to the page beneath it.
// A failure bar (theme::failure) is there to be read: it stays eight seconds, longer for a long
// text (see snackDurationMs()), and a click on it closes it at once, showing the next bar. It takes
// no key: Escape stays with the dialog or field that has the focus.
//
// An offer is a bar with a button, for a change the office may want to take back at once
// ("Kolkali announced." Undo): see SnackQueue::offer().
//
// snack() reaches the window through the navigation service, so any code can call it without a
// page at hand; the layers below the widgets ask for bars through showMessage() of
// functions/message_bus.h, which the navigation service routes here.

#include <QColor>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <type_traits>

#include "components/common/theme.h"

// How long a bar of `message` in `color` stays: kDurationMs for any colour but theme::failure; a
// failure kFailureDurationMs, one second more for each started 20 characters (UTF-16 code units)
// beyond 80, and never more than kMaxFailureDurationMs.
int snackDurationMs(const QString& message, const QColor& color);

// The height of a bar whose text takes one line in `font`. A dialog keeps that much of the
// window's bottom free, so that a bar shown over it leaves its buttons in sight.
int oneLineSnackHeight(const QFont& font);

class QPushButton;

// One message bar. It is created when asked for, shown when its turn comes and deleted after it
// has been shown; hold it in a QPointer. Assistive technology sees it as an alert (AlertMessage,
// named by its text), and an Alert event is sent when it appears.
class SnackBar : public QWidget {
    Q_OBJECT
public:
    SnackBar(const QString& message, const QColor& color, QWidget* parent);
    QString message() const { return message_; }
    // Says `message` instead (its accessible name too, told again as an alert).
    void setMessage(const QString& message);
    // The bar's button, null for a bar without one. Object name "snackAction".
    QPushButton* action() const { return action_; }
    // Gives the bar a button labelled `label` at its right end; the bar then takes the mouse.
    QPushButton* addAction(const QString& label);
    QColor color() const { return color_; }
    int durationMs() const { return durationMs_; }
    // Keeps the bar `ms` in sight instead of its colour's time; set before the bar is queued
    // (see lastingSnack()).
    void setDurationMs(int ms) { durationMs_ = ms; }
    // A failure bar closes on a click; a bar with a button takes the mouse and does nothing with
    // it beside the button; any other bar is transparent for the mouse.
    bool closesOnClick() const { return closesOnClick_; }

signals:
    // A click on a bar that closesOnClick(): pressed and released on it with the left button.
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QString message_;
    QColor color_;
    int durationMs_;
    bool closesOnClick_;
    QPushButton* action_ = nullptr;
};

// The queue of message bars of one window area (`host`): one bar at a time, each for its
// durationMs() or until it is clicked away, in the order asked for.
class SnackQueue : public QObject {
    Q_OBJECT
public:
    explicit SnackQueue(QWidget* host);

    // `prepare`, when given, readies the bar (its time, its button) before it is queued.
    SnackBar* enqueue(const QString& message, const QColor& color,
                      const std::function<void(SnackBar&)>& prepare = {});
    SnackBar* current() const { return current_; }

    // Shows `message` at once with a button `actionLabel` for kOfferDurationMs, in place of an
    // earlier offer still showing (whose button is then gone), along the bottom of the host with
    // the queue's other bars above it. The button, or Ctrl+Z while the offer shows and no dialog
    // is open (a text field with the focus keeps Ctrl+Z for itself), runs `action` once; the bar
    // then says what `action` returned, without a button, for kDurationMs, so that the rest of a
    // double click lands on the bar and not on the page beneath it.
    SnackBar* offer(const QString& message, const QString& actionLabel,
                    std::function<QString()> action);
    SnackBar* currentOffer() const { return offer_; }
    // The buttons of the bars showing (the queue's bar, then the offer below it), for the keyboard
    // to reach them: a dialog open beneath a bar takes them into its Tab cycle.
    QList<QPushButton*> shownActions() const;
    qsizetype waiting() const { return waiting_.size(); }
    // Puts the bar showing (if any) at the bottom of the host; called when the host resizes.
    void place();

    static constexpr int kDurationMs = 1000;
    static constexpr int kFailureDurationMs = 8000;
    static constexpr int kMaxFailureDurationMs = 20000;
    static constexpr int kOfferDurationMs = 10000;
    // A bar reporting work done that must not be missed (a printing, a saved file).
    static constexpr int kLastingDurationMs = 8000;

signals:
    void shown(const QString& message, const QColor& color);

private:
    void showNext();
    // Ends `bar` when it is the one showing (its time is up, or it was clicked) and shows the next.
    void finish(SnackBar* bar);
    void endOffer(SnackBar* bar);
    // The height `bar` takes at the host's width.
    int heightOf(const SnackBar& bar) const;

    QWidget* host_;
    QPointer<SnackBar> current_;
    QPointer<SnackBar> offer_;
    QList<QPointer<SnackBar>> waiting_;
};

// Shows `message` as a message bar at the bottom of the current page (queued behind any bar
// already showing) and returns its handle. Without a window it shows nothing and returns null.
SnackBar* snack(const QString& message, const QColor& color = theme::progress);

// A bar reporting work done that must not be missed ("Sent to PRINTER: 2 pages", "Saved …"): it
// stays kLastingDurationMs and, with an `actionLabel`, has a button whose press runs `action` and
// closes the bar. Queued like any bar; null without a window.
SnackBar* lastingSnack(const QString& message, const QString& actionLabel = {},
                       std::function<void()> action = {});

// SnackQueue::offer() on the current page with the button "Undo"; `undo` takes the change back
// and returns what the bar says then. Without a window it shows nothing and returns null.
SnackBar* offerUndo(const QString& message, std::function<QString()> undo);

// Any other value is shown as its text form (numbers, dates, anything QVariant can convert).
template <class T>
requires(!std::is_convertible_v<T, QString>) SnackBar* snack(
    const T& message, const QColor& color = theme::progress) {
    return snack(QVariant::fromValue(message).toString(), color);
}
