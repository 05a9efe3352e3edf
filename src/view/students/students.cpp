/*
 * Shows a searchable list of students and opens one in a dialog by click or Enter. A change in the
 * student or team box makes the page read both again and hand them to the model, which prepares
 * the search texts and swaps the list in, at once or when the texts are ready. The page's callback
 * then picks the list or the empty page and restores the current student and scroll position.
 * Rows, search texts and students have to belong to the same list, so a search typed while a new
 * list waits shows that list first.
 */
#include "view/students/students.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "api/api.h"
#include "components/common/common_layout.h"
#include "components/common/controls.h"
#include "components/common/icons.h"
#include "components/common/input_deco.h"
#include "components/common/snack.h"
#include "components/common/view_item.h"
#include "functions/search.h"
#include "functions/text.h"
#include "models/box_watch.h"
#include "models/db.h"
#include "student_delegate.h"
#include "view/students/single_view.h"
#include "view/teams/list_rows.h"

// ---- StudentListModel ----

void StudentListModel::setStudents(std::vector<StudentObj> students,
                                   QHash<QString, QString> teamNames, std::function<void()> shown) {
    // The students are shared and constant, so the worker's copy of the pointer keeps them alive
    // even if another list replaces this one meanwhile.
    List list{std::make_shared<const std::vector<StudentObj>>(std::move(students)),
              std::move(teamNames), std::move(shown)};
    // The name, then the Morvane ID, made and folded on a worker that shares the list.
    texts_.reset(qsizetype(list.students->size()), [all = list.students](qsizetype i) {
        const StudentObj& s = (*all)[std::size_t(i)];
        // The line break keeps the end of the name and the start of the ID from reading as one run
        // of text.
        return s.name + QLatin1Char('\n') + s.morvaneId;
    });
    // Numbers this call so that a late callback can tell whether its list is still the newest. A
    // list still waiting is dropped here together with its callback.
    const int refill = ++refills_;
    pending_.reset();
    // Waiting is worthwhile only for a long list under an active search. Without a search, with
    // few students or with finished texts the list is shown immediately.
    if (search_.isEmpty() || list.students->size() < kShownAtOnce || texts_.ready()) {
        show(std::move(list));
        return;
    }
    pending_ = std::move(list);
    texts_.whenReady(this, [this, refill] {
        // If list 4 waits and list 5 arrives, the callback for 4 sees refills_ at 5 and leaves. An
        // empty pending_ means that setSearch has already shown the list.
        if (refill != refills_ || !pending_) return;
        List ready = std::move(*pending_);
        pending_.reset();
        show(std::move(ready));
    });
}

void StudentListModel::show(List list) {
    // Students, team names and matches change within one reset, so a view never asks for rows of a
    // half-replaced list.
    beginResetModel();
    all_ = std::move(list.students);
    teamNames_ = std::move(list.teamNames);
    applySearch();
    endResetModel();
    // Runs after the reset has ended, when row counts and indexes are valid again for the
    // callback.
    if (list.shown) list.shown();
}

void StudentListModel::setSearch(const QString& needle) {
    // Stored first, because show applies the search from this field.
    search_ = needle;
    // A list still being folded is shown now, with this search (the search waits for it).
    if (pending_) {
        List list = std::move(*pending_);
        pending_.reset();
        show(std::move(list));
        return;
    }
    beginResetModel();
    applySearch();
    endResetModel();
}

// texts_ already belongs to the newest list while one is pending, so this may run only once all_
// holds that list too.
void StudentListModel::applySearch() { shown_ = texts_.matches(search_); }

QString StudentListModel::detailOf(const StudentObj& student) const {
    // A team without a known name appears as its id in capitals, "t7" as "T7".
    return joinNameParts(
        {teamNames_.value(student.team, student.team.toUpper()), student.morvaneId});
}

int StudentListModel::rowCount(const QModelIndex& parent) const {
    // The list is flat: a row has no children of its own.
    return parent.isValid() ? 0 : int(shown_.size());
}

QVariant StudentListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(shown_.size())) return {};
    const StudentObj& student = studentAt(index.row());
    switch (role) {
        case Qt::DisplayRole:
            return student.name;
        case DetailRole:
            return detailOf(student);
        case Qt::AccessibleTextRole: {
            const QString detail = detailOf(student);
            // One sentence for screen readers, with no trailing comma when the detail is empty.
            return detail.isEmpty() ? student.name : student.name + QStringLiteral(", ") + detail;
        }
        default:
            return {};
    }
}

// ---- Students ----

Students::Students(QWidget* parent) : QWidget(parent), model_(new StudentListModel(this)) {
    setObjectName(QStringLiteral("students"));

    search_ = new QLineEdit;
    search_->setObjectName(QStringLiteral("studentSearch"));
    search_->setPlaceholderText(QStringLiteral("Search Student"));
    search_->setAccessibleName(QStringLiteral("Search Student"));
    decorateSearchField(search_, iconOf(QStringLiteral("search"), QColor(0, 0, 0, 138), 20), true);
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
    // Scrolling is by pixel, so one step is set to half a row, 26 of 52 pixels.
    list_->verticalScrollBar()->setSingleStep(StudentDelegate::kRowHeight / 2);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setMouseTracking(true);
    list_->setCursor(Qt::PointingHandCursor);
    // The filter sees Enter before the list does.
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
    // The order matters: rebuild selects the list as page 0 and the empty page as page 1.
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

    // The rows show the students and their teams' names.
    watch_ = new BoxWatch({DB::students, DB::campus}, this);
    connect(watch_, &BoxWatch::changed, this, &Students::rebuild);
    // The watch reports later changes; the first fill has to be asked for, once the list and the
    // stack exist.
    rebuild();
}

void Students::rebuild() {
    // The current student is remembered by id, since new data can put the same student in another
    // row.
    const QString current = list_->currentIndex().isValid()
                                ? model_->studentAt(list_->currentIndex().row()).id
                                : QString();
    const int scroll = list_->verticalScrollBar()->value();
    // Taken from the box, not from the matches: a search without hits shows an empty list rather
    // than the page that offers to fetch.
    const bool any = DB::students && DB::students->count() > 0;
    QHash<QString, QString> teamNames;
    if (DB::campus)
        for (const TeamObj& team : readRecords<TeamObj>(*DB::campus))
            teamNames.insert(team.campusId, team.name);
    model_->setStudents(
        DB::students ? readRecords<StudentObj>(*DB::students) : std::vector<StudentObj>{},
        std::move(teamNames), [this, current, scroll, any] {
            stack_->setCurrentIndex(any ? 0 : 1);
            // The search text stays and the list keeps its place: the current student, the
            // scroll.
            QModelIndex again;
            // With no student current before, or one now deleted or filtered out, the index stays
            // invalid.
            for (int row = 0; !current.isEmpty() && row < model_->rowCount(); ++row) {
                if (model_->studentAt(row).id == current) {
                    again = model_->index(row);
                    break;
                }
            }
            keepPlace(list_, again, scroll);
        });
}

void Students::openRow(const QModelIndex& index) {
    // Enter can arrive while no row is current.
    if (!index.isValid()) return;
    const StudentObj& student = model_->studentAt(index.row());
    viewItem(new SingleStudentView(student), student.name);
}

bool Students::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            openRow(list_->currentIndex());
            // Consumed, so the list does not handle Enter as well; other keys, such as the arrows,
            // go on to it.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
