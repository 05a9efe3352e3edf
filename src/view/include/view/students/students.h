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
// the current student and the scroll position.
//
// Object names: "studentSearch" (the search field), "studentList" (the list), "noStudentFound",
// "fetchPrograms".

#include <QAbstractListModel>
#include <QHash>
#include <QWidget>
#include <memory>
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

    // Takes a new list of all students (and the team names by campusId) and shows those that
    // match the search.
    void setStudents(std::vector<StudentObj> students, QHash<QString, QString> teamNames = {});
    // Shows the students whose name or Morvane ID matches `needle` (matchesSearch); the empty
    // text shows every student. The search stays for later lists.
    void setSearch(const QString& needle);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    const StudentObj& studentAt(int row) const { return (*all_)[shown_[std::size_t(row)]]; }
    std::size_t totalCount() const { return all_->size(); }

private:
    void applySearch();
    QString detailOf(const StudentObj& student) const;

    // Shared with the worker that folds the search texts; replaced whole, never changed.
    std::shared_ptr<const std::vector<StudentObj>> all_ =
        std::make_shared<const std::vector<StudentObj>>();
    QHash<QString, QString> teamNames_;
    QString search_;
    SearchTexts texts_;       // name and Morvane ID of each of all_, for the search
    std::vector<int> shown_;  // indices into all_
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
