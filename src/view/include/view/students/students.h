#pragma once
// The student list screen behind the menu entry "Students": a search field and the students of
// the student box in box order, or "No Student Found" with "Fetch Programs" while the box is
// empty. A row (tapped, or Enter on the keyboard) opens the student's view in the detail dialog.
//
// The list is a model/view list, so that rows are laid out and painted only as they scroll into
// view; the screen watches the student box and rebuilds its list once per box change.
//
// Object names: "studentSearch" (the search field), "studentList" (the list), "noStudentFound",
// "fetchPrograms".

#include <QAbstractListModel>
#include <QWidget>
#include <vector>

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

    // Takes a new list of all students and shows them all.
    void setStudents(std::vector<StudentObj> students);
    // Shows the students whose name, lower-cased, contains `needle` lower-cased; the empty text
    // shows every student.
    void setSearch(const QString& needle);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    const StudentObj& studentAt(int row) const { return all_[shown_[std::size_t(row)]]; }
    std::size_t totalCount() const { return all_.size(); }

private:
    std::vector<StudentObj> all_;
    std::vector<QString> lowerNames_;  // filled on the first search after a rebuild
    std::vector<int> shown_;           // indices into all_
};

class Students : public QWidget {
    Q_OBJECT
public:
    explicit Students(QWidget* parent = nullptr);

    StudentListModel* model() const { return model_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Reads the student box again and shows every student.
    void rebuild();
    void openRow(const QModelIndex& index);

    StudentListModel* model_;
    QLineEdit* search_;
    QListView* list_;
    QStackedWidget* stack_;
    BoxWatch* watch_ = nullptr;
};
