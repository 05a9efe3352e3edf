#pragma once
// The navigation menu along the left edge of every main page: the title (back to the first
// screen, downloading everything again), the eight entries with the page's own entry
// highlighted, and the maker's name at the bottom. Stateless: rebuilt with each page.
//
// The title and the entries are in the Tab chain after the page's own controls; the page keeps
// its first focus. Ctrl+1 … Ctrl+8 open the entries' pages in menu order while no dialog is open.
//
// Children carry object names for tests and tools: "navTitle", "navEntry_<menu key>" (a
// NavEntry), "navFooter".

#include <QAbstractButton>
#include <QString>
#include <QWidget>

// One entry row of the menu: icon and label in white on the panel's colour, or on white at 24 %
// opacity when it is the entry of the page being shown. It is reached with Tab (a click does not
// take the focus) and shows a white ring while it has it; Enter, Return or Space opens its page,
// Up and Down move to the entry above or below.
class NavEntry : public QAbstractButton {
    Q_OBJECT
public:
    NavEntry(const QString& label, const QString& icon, const QString& key, bool selected,
             QWidget* parent = nullptr);
    QString menuKey() const { return key_; }
    bool isSelected() const { return selected_; }
    QSize sizeHint() const override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QString icon_;
    QString key_;
    bool selected_;
};

class QPushButton;

class NavMenu : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 250;

    // `menuKey` is the key of the page that shows the menu; it decides the highlight. A key that
    // no entry has highlights nothing.
    explicit NavMenu(const QString& menuKey, QWidget* parent = nullptr);

    QString menuKey() const { return menuKey_; }

    // One entry row: icon and label in white, highlighted when `key` is the menu's key. A tap
    // asks the navigation service for the entry's page.
    NavEntry* singleItem(const QString& label, const QString& icon, const QString& key);

private:
    QString menuKey_;
};
