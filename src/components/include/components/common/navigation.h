#pragma once
// The application-wide navigation service: the one main page shown in the window, the dialogs
// opened over it and the message bars at its bottom. Screens reach it through
// Navigator::instance() and need no page context of their own.
//
// Pages are built by kind through a registry, so the navigation rules (menu key -> page kind,
// "already there: do nothing") are plain functions and later screens join by registering their
// constructor. A kind without a registered constructor is shown as the dashboard.

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <array>
#include <functional>
#include <map>
#include <optional>

#include "components/common/snack.h"

class Navigator;

enum class PageKind { Index, Home, Programs, Students, Teams, Results, Champions, Settings };

// The entries of the navigation menu, in display order.
struct MenuEntry {
    const char* label;
    const char* icon;  // Material icon name
    const char* key;   // menu key: decides the target page and the highlight
};
inline constexpr std::array<MenuEntry, 8> kMenuEntries{{
    {"Dashboard", "dashboard", "home"},
    {"Programs", "event_note", "programs"},
    {"Students", "people", "students"},
    {"Teams", "groups", "teams"},
    {"Results", "bar_chart", "results"},
    {"Champion", "emoji_events", "champions"},
    {"Cloud Sync", "cloud_upload", "cloud"},
    {"Configs", "settings", "settings"},
}};

// The page a menu key leads to: "programs" Programs, "students" Students, "teams" Teams,
// "results" Results, "champions" Champions, "settings" Settings; any other key ("home", "cloud")
// Home.
PageKind pageKindForMenuKey(const QString& key);

// A dialog shown over the current page: a dimming scrim over the whole window and the content on
// a white card in its middle. It closes through dismiss() (the content's own button calls
// Navigator::closeDialogOf(this)), a click on the scrim outside the card, or Escape. On closing it
// emits closed() and deletes itself with its content. Enter or Return presses the button that has
// the focus in it, as Space does, unless the content takes the key first.
//
// While it is the topmost dialog it holds the keyboard (the Navigator sees to it): Tab and
// Backtab cycle among its own controls, and the focus comes back into it whenever it would leave.
// A message bar shown over it with a button ("Saved …" Open folder) is part of that cycle: Tab
// from its last control reaches the bar's button, and Tab from there its first control again;
// Space or Enter presses the button, any other key on it is the dialog's (Escape closes it).
class DialogOverlay : public QWidget {
    Q_OBJECT
public:
    // Makes the content, with the card as its parent, through `makeContent(card)`.
    using ContentMaker = std::function<QWidget*(QWidget* card)>;
    DialogOverlay(const ContentMaker& makeContent, QWidget* host);
    QWidget* content() const { return content_; }
    QWidget* card() const { return card_; }
    void dismiss();
    bool isClosing() const { return closing_; }

    // The control that had the keyboard focus when the dialog opened (null when it is gone).
    QWidget* opener() const { return opener_; }
    // Its object name: a view that rebuilt its controls while the dialog was open (it follows
    // the data) has a new control of the same name, which takes the focus back instead.
    const QString& openerName() const { return openerName_; }
    // Puts the keyboard focus back into the dialog: on the control inside it that had it last,
    // else on the content (or its focus proxy), else on its first control, else on the dialog
    // itself. Returns the widget that has the focus.
    QWidget* focusInside();

signals:
    void closed();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    friend class Navigator;
    // Whether `w` can take the focus from the keyboard inside this dialog.
    bool isTabStop(const QWidget* w) const;

    QWidget* content_ = nullptr;
    QWidget* card_;
    QPointer<Navigator> navigator_;
    QPointer<QWidget> opener_;
    QString openerName_;
    QPointer<QWidget> lastFocus_;
    bool closing_ = false;
};

class Navigator : public QObject {
    Q_OBJECT
public:
    using PageFactory = std::function<QWidget*()>;

    // `host` is the window area that holds the page, the dialogs and the message bars (the main
    // window itself). The navigator becomes the instance() and the handler of showMessage()
    // requests until it is destroyed.
    explicit Navigator(QWidget* host);
    ~Navigator() override;
    static Navigator* instance();

    QWidget* host() const { return host_; }

    // Page registry.
    void registerPage(PageKind kind, PageFactory make);
    // The kind that will actually be built for `wanted`: itself when registered, else Home.
    PageKind resolveKind(PageKind wanted) const;
    // Builds a page of resolveKind(wanted) and tags it with that kind.
    QWidget* createPage(PageKind wanted);
    static std::optional<PageKind> kindOf(const QWidget* page);

    QWidget* currentPage() const { return page_; }
    std::optional<PageKind> currentKind() const;

    // Replaces the current page by `page`, which fades in; the old page is discarded. The page's
    // focus proxy, else its first control in the Tab chain, takes the keyboard focus, unless the
    // page gave it to a control of its own or a dialog is open.
    void replacePage(QWidget* page);
    // Removes every page and dialog and shows `page`, fading in like any page change.
    void showOnly(QWidget* page);

    // A menu entry was tapped: build the target page of `key`, unless the page shown is already
    // of that kind, in which case nothing happens. Returns true when the page was replaced.
    bool openMenuKey(const QString& key);
    // The menu title was tapped: remove every page and show a new first screen (Index).
    void restart();

    // Dialogs, most recent last. The topmost open dialog holds the keyboard: a key meant for a
    // control outside it (the page, a dialog below) is delivered inside it instead, and a control
    // outside it that takes the focus hands it back. When it closes, the focus returns to the
    // control that opened it, or else into the dialog below. A dialog opened by a click does not
    // receive the rest of that click (its release, the second click of a double-click).
    DialogOverlay* showDialog(QWidget* content);
    // The same with the content made in the card by `makeContent(card)`: a content built in its
    // place is styled once, where one built apart is styled again, all of it, when it moves in.
    DialogOverlay* buildDialog(const DialogOverlay::ContentMaker& makeContent);
    QList<DialogOverlay*> openDialogs() const;
    // The open dialog on top, null when none is open.
    DialogOverlay* topDialog() const;
    // Closes the dialog that holds `inside`; false when `inside` is in no dialog.
    static bool closeDialogOf(QWidget* inside);

    SnackQueue& snacks() { return *snacks_; }

signals:
    void pageShown(QWidget* page);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layoutHost();
    void showPage(QWidget* page);
    friend class DialogOverlay;
    // `overlay` is closing: when it was the topmost, the keyboard goes back to the control that
    // opened it or into the dialog below; a mouse click that closed it ends here.
    void dialogClosing(DialogOverlay* overlay);
    // The widget belongs to the window of the host (not to a popup or another window).
    bool inHostWindow(const QObject* object) const;
    // The buttons of message bars showing over `dialog` (stacked above it), in Tab order.
    QList<QPushButton*> barActionsOver(const DialogOverlay* dialog) const;
    // Keeps keys and focus inside the topmost dialog; true when the event was taken.
    bool holdKeyboard(QWidget* target, QEvent* event);
    // Swallows the rest of a click that opened or closed a dialog or closed a popup; true when
    // the event was taken.
    bool guardMouse(QWidget* target, QEvent* event);
    void armMouseGuard();

    QWidget* host_;
    QPointer<QWidget> page_;
    QList<QPointer<DialogOverlay>> dialogs_;
    SnackQueue* snacks_;
    std::map<PageKind, PageFactory> factories_;
    // A mouse press, release or double-click is being delivered in this turn of the event loop.
    bool inMouseEvent_ = false;
    // Until a new press, or for one double-click interval: the release and the double-click that
    // finish a click which opened or closed a dialog or closed a popup go nowhere.
    bool mouseGuard_ = false;
    QElapsedTimer mouseGuardSince_;
};

// Shows `content` in a dialog over the application's current screen (Navigator::showDialog);
// without a navigator the content is deleted and nothing opens (null).
DialogOverlay* showInDialog(QWidget* content);
