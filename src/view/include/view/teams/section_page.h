#pragma once
// The page of the standings screens (team standings, champions): the row of section buttons (and
// what the screen puts at its right end), under it a browsing list of the screen's rows, and the
// empty state in the list's place while there is nothing to list, inside the page frame with the
// menu.
//
// The page follows the data: it redraws once per event-loop turn after any change of the boxes
// the screen reads, and whenever a section button is pressed, the selected one included. A redraw
// keeps the section, the list's scroll position and its current row (found again by the rows'
// rowrole::Key). Each redraw ends with redrawn().
//
// Until the point table gives any key points, a notice above the list ("noPointsNotice", an alert,
// with "openSettings") says so, and the rows leave out their figures, which would all be 0.
//
// Object names: "sectionBar" (its buttons "section_<key>"), the list and the empty state as the
// screen names them (the empty state holds "emptyMessage" and "emptyAction").

#include <boxstore/box.h>

#include <QString>
#include <QWidget>
#include <functional>
#include <utility>
#include <vector>

class BoxWatch;
class Notice;
class QAbstractItemDelegate;
class QAbstractItemModel;
class QListView;
class QStackedWidget;
class SectionBar;

class SectionPage : public QWidget {
    Q_OBJECT
public:
    QString sectionFilter() const { return filter_; }
    QListView* list() const { return list_; }
    // Whether the rows show their points: false while no key of the point table counts any.
    bool pointsShown() const { return pointsShown_; }

signals:
    // After each redraw, once the rows are in the list.
    void redrawn();

protected:
    struct Setup {
        QString objectName;
        QString menuKey;
        std::vector<std::pair<QString, QString>> sections;  // (key, label) in display order
        QString selected;                                   // the key selected at every visit
        QAbstractItemModel* model;                          // the rows; the page takes it
        QAbstractItemDelegate* delegate;                    // draws them; the list takes it
        QString listName;
        QString listLabel;  // the list's accessible name: what it lists
        QString emptyName;
        QString emptyMessage;
        QString emptyButton;
        std::function<void()> emptyAction;
        QWidget* trailing = nullptr;  // at the right end of the section buttons' row, or none
        std::vector<boxstore::Box*> watched;  // every box the rows are computed from
    };
    explicit SectionPage(Setup setup, QWidget* parent = nullptr);

    // Computes the rows of sectionFilter() into the model; answers whether there is anything to
    // list (the empty state is shown otherwise).
    virtual bool recompute() = 0;
    // A row was tapped or chosen with the keyboard.
    virtual void open(int row) = 0;

    // Recomputes and shows the rows, keeping the scroll position and the current row. Screens call
    // it once at the end of their constructor.
    void redraw();

private:
    QString filter_;
    SectionBar* sections_;
    QListView* list_;
    QWidget* empty_;
    QStackedWidget* stack_;
    Notice* noPoints_;
    bool pointsShown_ = true;
    BoxWatch* watch_;
};
