#pragma once
// The student list screen behind the menu entry "Students": a search field and the students of
// the student box in box order, or "No Student Found" with "Fetch Programs" while the box is
// empty. A row (tapped, or Enter on the keyboard) opens the student's view in the detail dialog.
//
// Each row shows the student's name and, after it in smaller grey text, the team's name and the
// Morvane ID, so that students of the same name can be told apart. The search (functions/search.h)
// matches the name or the Morvane ID.
//
// The list is a model/view list, so that rows are laid out and painted only as they scroll into
// view; the screen watches the student and team boxes and rebuilds its list once per event-loop
// turn after a change, keeping the search text (the rows are its matches among the new records),
// the current student and the scroll position. A long list read while a search is typed is shown
// once the worker has folded its search texts, a moment later (StudentListModel::setStudents).
//
// Object names: "studentSearch" (the search field), "studentList" (the list), "noStudentFound",
// "fetchPrograms".

#include <QAbstractListModel>
#include <QHash>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "functions/search.h"
#include "models/records.h"

class BoxWatch;
class QLineEdit;
class QListView;
class QStackedWidget;

// All students of the box and the ones the search shows, in box order.
class StudentListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    // The grey text after the name: "<team name> · <Morvane ID>" (the team's campusId in capitals
    // when the team box does not know it).
    static constexpr int DetailRole = Qt::UserRole + 1;

    // Lists of this many students or more, with a search typed, are shown once the worker has
    // folded their texts (see setStudents); a shorter list folds within a millisecond or two.
    static constexpr std::size_t kShownAtOnce = 5000;

    // Takes a new list of all students (and the team names by campusId) and shows those that
    // match the search, then calls `shown`. A long list that comes while a search is typed is
    // shown when the worker has folded its texts, from the event loop, a moment later (the last
    // list stays until then), so that reading the students never waits for the folding; a newer
    // list supersedes it, and `shown` is not called for a list that is never shown.
    void setStudents(std::vector<StudentObj> students, QHash<QString, QString> teamNames = {},
                     std::function<void()> shown = {});
    // Shows the students whose name or Morvane ID matches `needle` (matchesSearch); the empty
    // text shows every student. The search stays for later lists. A list still being folded is
    // shown now, with this search.
    void setSearch(const QString& needle);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    const StudentObj& studentAt(int row) const { return (*all_)[shown_[std::size_t(row)]]; }
    std::size_t totalCount() const { return all_->size(); }

private:
    // A list of students as setStudents takes it.
    struct List {
        std::shared_ptr<const std::vector<StudentObj>> students;
        QHash<QString, QString> teamNames;
        std::function<void()> shown;
    };
    void show(List list);
    void applySearch();
    QString detailOf(const StudentObj& student) const;

    // Shared with the worker that folds the search texts; replaced whole, never changed.
    std::shared_ptr<const std::vector<StudentObj>> all_ =
        std::make_shared<const std::vector<StudentObj>>();
    QHash<QString, QString> teamNames_;
    QString search_;
    SearchTexts texts_;            // name and Morvane ID of each student of the last list taken
    std::vector<int> shown_;       // indices into all_
    std::optional<List> pending_;  // the last list taken, while it waits for its folded texts
    int refills_ = 0;              // lists taken, so that a superseded fold shows nothing
};

class Students : public QWidget {
    Q_OBJECT
public:
    explicit Students(QWidget* parent = nullptr);

    StudentListModel* model() const { return model_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Reads the student and team boxes again and shows the students that match the search.
    void rebuild();
    void openRow(const QModelIndex& index);

    StudentListModel* model_;
    QLineEdit* search_;
    QListView* list_;
    QStackedWidget* stack_;
    BoxWatch* watch_ = nullptr;
};
