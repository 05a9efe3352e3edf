#pragma once
// The detail dialog every browsing screen opens: a title in bold primary colour, a "Close" text
// button in dark red on light red, and a body (a program, team or student view). Dialogs stack:
// Escape, "Close" or a click outside closes only the topmost.

#include <QPointer>
#include <QString>
#include <QWidget>

class DialogOverlay;
class QScrollArea;

// The dialog's content: 60 % of the window's width, inner margin 20, as tall as its content and
// never taller than the window (the body then scrolls). Object names: "viewItemTitle",
// "viewItemClose".
class ViewItem : public QWidget {
    Q_OBJECT
public:
    // `detail`, when given, follows the title in the secondary text colour (the id of a program
    // whose name another shares).
    ViewItem(QWidget* body, const QString& title, QWidget* parent = nullptr,
             const QString& detail = {});
    QWidget* body() const { return body_; }
    QString title() const { return title_; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The overlay whose size the dialog follows; null outside a dialog.
    QWidget* reference() const;
    // The dialog's width in the overlay `ref`.
    static int widthIn(const QWidget* ref);
    // Sizes the dialog to 60 % of the overlay's width and its content's height, capped by the
    // overlay's height.
    void fit();
    // It has fitted itself to its overlay at the overlay's present size.
    bool fitted() const;

    QWidget* body_;
    QString title_;
    QWidget* header_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QPointer<QWidget> watched_;
    QSize fittedTo_;  // the overlay's size at the last fit()
};

// Opens a ViewItem with `body` and `title` over the current page (and over any dialog already
// open) and returns its overlay; null without a window. The dialog takes ownership of `body`.
DialogOverlay* viewItem(QWidget* body, const QString& title, const QString& detail = {});
