#include "view/students/students.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <numeric>

#include "api/api.h"
#include "components/common/common_layout.h"
#include "components/common/controls.h"
#include "components/common/icons.h"
#include "components/common/input_deco.h"
#include "components/common/snack.h"
#include "components/common/view_item.h"
#include "models/box_watch.h"
#include "models/db.h"
#include "student_delegate.h"
#include "view/students/single_view.h"

// ---- StudentListModel ----

void StudentListModel::setStudents(std::vector<StudentObj> students) {
    beginResetModel();
    all_ = std::move(students);
    lowerNames_.clear();
    shown_.resize(all_.size());
    std::iota(shown_.begin(), shown_.end(), 0);
    endResetModel();
}

void StudentListModel::setSearch(const QString& needle) {
    const QString lower = needle.toLower();
    std::vector<int> shown;
    if (lower.isEmpty()) {
        shown.resize(all_.size());
        std::iota(shown.begin(), shown.end(), 0);
    } else {
        // Lower-cased once per list rather than once per keystroke.
        if (lowerNames_.size() != all_.size()) {
            lowerNames_.clear();
            lowerNames_.reserve(all_.size());
            for (const StudentObj& s : all_) lowerNames_.push_back(s.name.toLower());
        }
        for (int i = 0; i < int(all_.size()); ++i)
            if (lowerNames_[std::size_t(i)].contains(lower)) shown.push_back(i);
    }
    beginResetModel();
    shown_ = std::move(shown);
    endResetModel();
}

int StudentListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(shown_.size());
}

QVariant StudentListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(shown_.size())) return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return studentAt(index.row()).name;
    return {};
}

// ---- Students ----

Students::Students(QWidget* parent) : QWidget(parent), model_(new StudentListModel(this)) {
    setObjectName(QStringLiteral("students"));

    search_ = new QLineEdit;
    search_->setObjectName(QStringLiteral("studentSearch"));
    search_->setPlaceholderText(QStringLiteral("Search Student"));
    search_->setAccessibleName(QStringLiteral("Search Student"));
    search_->addAction(iconOf(QStringLiteral("search"), QColor(0, 0, 0, 138), 20),
                       QLineEdit::LeadingPosition);
    search_->setClearButtonEnabled(true);
    connect(search_, &QLineEdit::textChanged, model_, &StudentListModel::setSearch);

    list_ = new QListView;
    list_->setObjectName(QStringLiteral("studentList"));
    list_->setAccessibleName(QStringLiteral("Students"));
    list_->setModel(model_);
    list_->setItemDelegate(new StudentDelegate(list_));
    // Every row has the delegate's height: the view then lays out only the rows in sight.
    list_->setUniformItemSizes(true);
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->verticalScrollBar()->setSingleStep(StudentDelegate::kRowHeight / 2);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setMouseTracking(true);
    list_->setCursor(Qt::PointingHandCursor);
    list_->installEventFilter(this);
    connect(list_, &QListView::clicked, this, &Students::openRow);

    auto* empty = new QWidget;
    auto* emptyColumn = new QVBoxLayout(empty);
    emptyColumn->addStretch(1);
    auto* none = text(QStringLiteral("No Student Found"), {.size = 18, .weight = 600});
    none->setObjectName(QStringLiteral("noStudentFound"));
    emptyColumn->addWidget(none, 0, Qt::AlignHCenter);
    emptyColumn->addWidget(br(16));
    auto* fetch = new FxButtonLarge(
        [] {
            snack(QStringLiteral("Fetching Programs..."));
            getPrograms();
        },
        QStringLiteral("Fetch Programs"));
    fetch->setObjectName(QStringLiteral("fetchPrograms"));
    emptyColumn->addWidget(fetch, 0, Qt::AlignHCenter);
    emptyColumn->addStretch(1);

    stack_ = new QStackedWidget;
    stack_->addWidget(list_);
    stack_->addWidget(empty);

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 16, 20, 0);
    column->setSpacing(12);
    column->addWidget(inputDeco(QString(), search_));
    column->addWidget(stack_, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(commonLayout(content, QStringLiteral("students")));
    setTabOrder(search_, list_);

    if (DB::students) {
        watch_ = new BoxWatch(*DB::students, this);
        connect(watch_, &BoxWatch::changed, this, &Students::rebuild);
    }
    rebuild();
}

void Students::rebuild() {
    // The list shows every student again, so the field is emptied too.
    search_->clear();
    const bool any = DB::students && DB::students->count() > 0;
    model_->setStudents(DB::students ? readRecords<StudentObj>(*DB::students)
                                     : std::vector<StudentObj>{});
    stack_->setCurrentIndex(any ? 0 : 1);
}

void Students::openRow(const QModelIndex& index) {
    if (!index.isValid()) return;
    const StudentObj& student = model_->studentAt(index.row());
    viewItem(new SingleStudentView(student), student.name);
}

bool Students::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            openRow(list_->currentIndex());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
