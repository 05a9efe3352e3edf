/*
 * Shows the programs as a searchable list, each row with a button that switches its result between
 * synced and not synced. The model copies the few fields a row needs into full_, and rows_ holds
 * the indexes into it that pass the search and the section. Programs reloads the model when the
 * box changes and shows the list, the empty page or the no-match page. Taps and keys find a
 * program by its row, read its whole record from the box and then open it or switch its sync.
 * StillRows can hold the order of the rows while the pointer rests on them.
 */
#include "view/programs/programs.h"

#include <QAction>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolTip>
#include <QVBoxLayout>
#include <exception>

#include "api/api.h"
#include "api/outbox.h"
#include "components/common/common_layout.h"
#include "components/common/controls.h"
#include "components/common/icons.h"
#include "components/common/snack.h"
#include "components/common/still_rows.h"
#include "components/common/theme.h"
#include "components/common/view_item.h"
#include "functions/search.h"
#include "functions/text.h"
#include "models/box_watch.h"
#include "models/db.h"
#include "models/skipped_records.h"
#include "view/flag_press.h"
#include "view/programs/single_view.h"
#include "view/teams/list_rows.h"
#include "view/teams/section_bar.h"

namespace {

// The state, and what a press of the button does: the two are told apart.
const QString kSynced = QStringLiteral("Result Synced");
const QString kNotSynced = QStringLiteral("Result Not Synced");
const QString kMarkSynced = QStringLiteral("Mark the result synced");
const QString kMarkNotSynced = QStringLiteral("Mark the result not synced");

// Any text other than "1", an empty one included, counts as not synced; load() applies the same
// test to the field it reads in place.
bool isSynced(const ProgramObj& p) { return p.resultDeclared == QLatin1String("1"); }

}  // namespace

// ---- ProgramListModel ----

void ProgramListModel::load(const boxstore::Box& box) {
    using State = boxstore::TextField::State;
    // rows_ holds indexes into full_, so both are replaced within one reset; a view that read
    // between the two would follow old indexes into new rows.
    beginResetModel();
    // Only the address is kept, and program() reads through it later, so the box has to outlive
    // its use by this model.
    box_ = &box;
    full_.clear();
    full_.reserve(box.count());
    SharedProgramNames sharing;
    // Read in place: a record is checked as ProgramObj checks it (the "id" a text, every other
    // field a text, null or missing), and only the fields a row shows are converted.
    box.forEachTextFields(
        ProgramObj::fieldNames(),
        [this, &box, &sharing](const boxstore::Key& key, const boxstore::TextFields& f) {
            // The id must be a text, while the loop below lets the other fields be null or
            // missing. One field of another kind makes the whole record unreadable, and it is
            // noted as skipped instead of shown half filled.
            bool readable = f.isMap && f[0].state == State::Text;
            for (const boxstore::TextField& field : f.fields)
                readable = readable && field.state != State::Other;
            if (!readable) {
                noteSkippedRecord(box.name(), key);
                return;
            }
            const auto text = [](const boxstore::TextField& field) {
                return QString::fromUtf8(field.text.data(), qsizetype(field.text.size()));
            };
            // The numbers are positions in ProgramObj::fieldNames(), so a change of the order
            // there has to be carried over to this line and the next.
            full_.push_back({key, text(f[0]), text(f[1]), text(f[2]), f[6].asText() == "1"});
            sharing.add(f[0].text, f[1].text, f[2].text);
        });
    // Whether an id shares its name is known only after the last record has been added, so the
    // flags are set in a second pass.
    for (Row& row : full_) row.shared = sharing.ids().contains(row.id);
    // The name, the id and the section, folded on a worker for the search: programs of the same
    // name and section are told apart by their ids.
    QStringList texts;
    // One text for each row of full_, in the same order: applySearch() uses the positions of the
    // matches as indexes into full_.
    texts.reserve(static_cast<qsizetype>(full_.size()));
    for (const Row& r : full_) texts << programSearchText(r.name, r.id, r.section);
    texts_.reset(std::move(texts));
    applySearch();
    endResetModel();
}

void ProgramListModel::filter(const QString& search) {
    beginResetModel();
    search_ = search;
    applySearch();
    endResetModel();
}

// The key "all" lifts the section filter; any other key has to equal a program's stored section
// exactly, letter case included.
void ProgramListModel::setSection(const QString& key) {
    beginResetModel();
    section_ = key;
    applySearch();
    endResetModel();
}

// Rebuilds rows_ from the search, the section and any hold, in that order, so that a hold only
// rearranges rows that passed both filters. It changes what the view sees, so callers wrap it in a
// model reset.
void ProgramListModel::applySearch() {
    rows_ = texts_.programMatches(search_);
    if (section_ != QLatin1String("all"))
        std::erase_if(rows_, [this](int i) {
            return full_[static_cast<std::size_t>(i)].section != section_;
        });
    // still_ is null until setStillRows() is called, and the rows then keep the order of the
    // matches.
    if (!still_ || !still_->holding()) return;
    std::vector<QString> ids;
    ids.reserve(rows_.size());
    for (const int r : rows_) ids.push_back(full_[static_cast<std::size_t>(r)].id);
    std::vector<int> held;
    held.reserve(rows_.size());
    // arrange() answers with positions in ids, not with indexes into full_, so each goes through
    // rows_. If rows_ is 4, 7, 9 and the answer is 1, 0, 2, the result is 7, 4, 9.
    for (const std::size_t i : still_->arrange(ids)) held.push_back(rows_[i]);
    rows_ = std::move(held);
}

std::vector<QString> ProgramListModel::shownIds() const {
    std::vector<QString> ids;
    ids.reserve(rows_.size());
    for (const int r : rows_) ids.push_back(full_[static_cast<std::size_t>(r)].id);
    return ids;
}

// A row carries only the shown fields, so the whole record is read from the box at the moment it
// is needed and has its current values. The row must be one of those shown, as it is not checked
// here; an empty return means there is no record to act on.
std::optional<ProgramObj> ProgramListModel::program(int row) const {
    if (!box_) return std::nullopt;
    return readRecord<ProgramObj>(*box_, full_[rows_[row]].key);
}

// Looks among the shown rows only, so -1 also stands for a program that is loaded but filtered
// out.
int ProgramListModel::rowOf(const QString& id) const {
    for (std::size_t r = 0; r < rows_.size(); ++r)
        if (full_[rows_[r]].id == id) return static_cast<int>(r);
    return -1;
}

int ProgramListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant ProgramListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const Row& p = full_[rows_[index.row()]];
    switch (role) {
        case Qt::DisplayRole:
            return p.name;
        case SectionRole:
            return p.section.toUpper();
        case SyncedRole:
            return p.synced;
        case SyncActionRole:
            return p.synced ? kMarkNotSynced : kMarkSynced;
        case IdRole:
            return p.id;
        // The tag appears only where several programs would otherwise look alike; a name that is
        // not shared gets an empty text.
        case TagRole:
            return p.shared ? programIdTag(p.id) : QString();
        case Qt::AccessibleTextRole:
            return QStringLiteral("%1, %2, %3")
                .arg(programTitle(p.name, p.id, p.shared), p.section.toUpper(),
                     p.synced ? kSynced : kNotSynced);
        case Qt::AccessibleDescriptionRole:
            return QStringLiteral("Enter opens the program; Space: ") +
                   (p.synced ? kMarkNotSynced : kMarkSynced);
        default:
            return {};
    }
}

// ---- ProgramRowDelegate ----

QRect ProgramRowDelegate::syncButtonRect(const QRect& row) { return programRowButton(row); }

// The view may ask before it has given the option a width, and 400 stands in then. The height is
// the same for every row, which setUniformItemSizes() on the list relies on.
QSize ProgramRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    return {option.rect.width() > 0 ? option.rect.width() : 400, kRowHeight};
}

void ProgramRowDelegate::paint(QPainter* p, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const bool synced = index.data(ProgramListModel::SyncedRole).toBool();
    paintProgramRow(
        p, option,
        {.icon = QStringLiteral("palette"),
         .iconColor = theme::primary,
         .name = index.data().toString(),
         .tag = index.data(ProgramListModel::TagRole).toString(),
         .section = index.data(ProgramListModel::SectionRole).toString(),
         .mark = {},
         .markColor = {},
         .buttonIcon = synced ? QStringLiteral("sync") : QStringLiteral("sync_disabled"),
         .buttonColor = synced ? theme::confirmed : theme::failure,
         .buttonDisc = true,
         .state = synced ? QStringLiteral("Synced") : QStringLiteral("Not synced"),
         .stateColor = synced ? theme::confirmed : theme::failure});
    paintRowDivider(p, option.rect);
    p->restore();
}

bool ProgramRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                   const QStyleOptionViewItem& option, const QModelIndex& index) {
    // The button is painted, not a widget, so its tooltip has to be found from the pointer's
    // position within the row.
    if (event->type() == QEvent::ToolTip && syncButtonRect(option.rect).contains(event->pos())) {
        // The rectangle passed last makes Qt take the tooltip away once the pointer leaves the
        // button, even if it stays on the row.
        QToolTip::showText(event->globalPos(),
                           index.data(ProgramListModel::SyncActionRole).toString(), view,
                           syncButtonRect(option.rect));
        return true;
    }
    QToolTip::hideText();
    return true;
}

// ---- Programs ----

Programs::Programs(QWidget* parent)
    : QWidget(parent),
      search_(new QLineEdit),
      list_(new QListView),
      area_(new QStackedWidget),
      model_(new ProgramListModel(this)) {
    setObjectName(QStringLiteral("programs"));

    search_->setObjectName(QStringLiteral("programsSearch"));
    search_->setPlaceholderText(QStringLiteral("Search programs"));
    search_->setAccessibleName(search_->placeholderText());
    decorateSearchField(search_, iconOf(QStringLiteral("search"), theme::secondaryText), true);
    search_->setMinimumHeight(48);
    search_->setStyleSheet(
        QStringLiteral("QLineEdit { border: 1px solid black; border-radius: 4px; padding: 0 8px; "
                       "background: white; } QLineEdit:focus { border: 2px solid %1; }")
            .arg(theme::primary.name()));
    // The handler uses still_, which is created further down; that works because nothing changes
    // the search text before the constructor is through. The hold is cancelled first, since a new
    // search is meant to change the rows.
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& search) {
        still_->cancel();
        model_->filter(search);
        showArea();
    });
    // The bar starts on the model's own section, so the two agree before the first press.
    auto* sections = new SectionBar(programSectionChips(), model_->section());
    sections->setObjectName(QStringLiteral("programsSections"));
    sections->setAccessibleName(QStringLiteral("Sections"));
    connect(sections, &SectionBar::selectedChanged, this, [this](const QString& key) {
        still_->cancel();
        model_->setSection(key);
        showArea();
    });

    auto* delegate = new ProgramRowDelegate(list_);
    list_->setObjectName(QStringLiteral("programsList"));
    list_->setAccessibleName(QStringLiteral("Programs"));
    list_->setModel(model_);
    list_->setItemDelegate(delegate);
    list_->setUniformItemSizes(true);
    list_->setMouseTracking(true);
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Enter and Space are taken in eventFilter(), before the list view can handle them itself.
    list_->installEventFilter(this);
    // The list is in box order; a download that arrives just after a press could still put
    // other rows under the pointer, so the rows stay where they are for as long as it rests on
    // the list.
    still_ = new StillRows(
        list_, [this] { reload(); },
        [this](const QString& id) {
            // A program that was filtered out or deleted has no row, and an invalid index says so.
            const int row = model_->rowOf(id);
            return row >= 0 ? model_->index(row) : QModelIndex();
        });
    model_->setStillRows(still_);
    // A tap on the button switches the sync, elsewhere on the row opens the program; each acts
    // on the program it was pressed on, once per double click.
    actOnTaps(
        list_,
        [this](const QPoint& at) {
            // The target remembers the program's id and not its row number, because a reload
            // between press and release can move the rows. Part 1 is the sync button and part 0
            // the rest of the row.
            const QModelIndex index = list_->indexAt(at);
            if (!index.isValid()) return TapTarget{};
            const bool onButton =
                ProgramRowDelegate::syncButtonRect(list_->visualRect(index)).contains(at);
            return TapTarget{index.data(ProgramListModel::IdRole).toString(), onButton ? 1 : 0};
        },
        [this](const TapTarget& tap) {
            // The id is looked up again when the tap is carried out; if its row or record has gone
            // in the meantime, nothing happens.
            const int row = model_->rowOf(tap.row);
            if (row < 0) return;
            if (auto p = model_->program(row)) {
                if (tap.part == 1)
                    toggleSync(*p);
                else
                    openProgram(*p);
            }
        });

    auto* empty = new QWidget;
    empty->setObjectName(QStringLiteral("programsEmpty"));
    auto* emptyLayout = new QVBoxLayout(empty);
    emptyLayout->addStretch();
    auto* none = text(QStringLiteral("No Programs Found"), {.size = 18});
    none->setAlignment(Qt::AlignCenter);
    emptyLayout->addWidget(none);
    emptyLayout->addWidget(br(12));
    auto* fetch = new FxButtonLarge(
        [] {
            snack(QStringLiteral("Fetching Programs..."));
            getPrograms();
        },
        QStringLiteral("Fetch Programs"));
    fetch->setObjectName(QStringLiteral("programsFetch"));
    fetch->setAccessibleName(fetch->text());
    emptyLayout->addWidget(fetch, 0, Qt::AlignHCenter);
    emptyLayout->addStretch();

    // showArea() selects these pages by number: 0 is the list, 1 the empty page and 2 the no-match
    // page, so the order of the three calls matters.
    area_->addWidget(list_);
    area_->addWidget(empty);
    area_->addWidget(noMatchArea(QStringLiteral("programsNoMatch"), noMatch_));

    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 20, 0, 16);
    layout->setSpacing(16);
    layout->addWidget(search_);
    layout->addWidget(sections);
    layout->addWidget(area_, 1);

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->addWidget(commonLayout(content, QStringLiteral("programs")));

    // Without the box there is nothing to watch or load, and the page stays on "No Programs
    // Found".
    if (DB::program) {
        watch_ = new BoxWatch(*DB::program, this);
        connect(watch_, &BoxWatch::changed, this, &Programs::reload);
    }
    // The first fill; later ones come from watch_ and still_.
    reload();
}

// A model reset drops the current index and can move the scroll position. Both are noted before
// the load, the current row by its id since its number may change, and put back afterwards.
void Programs::reload() {
    const QModelIndex current = list_->currentIndex();
    const QString currentId =
        current.isValid() ? current.data(ProgramListModel::IdRole).toString() : QString();
    const int scroll = list_->verticalScrollBar() ? list_->verticalScrollBar()->value() : 0;

    if (DB::program) model_->load(*DB::program);
    showArea();

    // If the current program is gone or no longer shown, only the scroll position is left to
    // restore.
    const int row = currentId.isEmpty() ? -1 : model_->rowOf(currentId);
    keepPlace(list_, row >= 0 ? model_->index(row) : QModelIndex(), scroll);
}

void Programs::showArea() {
    // No match and nothing loaded are different states: 120 programs with no row left give page 2,
    // while an empty box gives page 1 with its fetch button.
    const bool none = model_->fullCount() > 0 && model_->rowCount() == 0;
    showNoMatch(noMatch_, none ? noProgramsMatch(model_->search(), model_->section()) : QString());
    area_->setCurrentIndex(model_->fullCount() == 0 ? 1 : none ? 2 : 0);
}

// The new state is the opposite of the one in the record just read from the box, not of the one
// painted. The callback passes the ids in their order on screen, so that the hold can keep that
// order through the reload that follows a change.
void Programs::toggleSync(const ProgramObj& program) {
    // Saved here and written to the outbox before the server is told; a press that cannot be
    // saved is not sent (the outbox shows why). A saved one offers Undo.
    pressResultSync(program.id, !isSynced(program), this,
                    [this](const QString& id) { still_->hold(id, model_->shownIds()); });
}

// Sharing is worked out afresh from the box, because the record itself does not say whether
// another program has the same name.
void Programs::openProgram(const ProgramObj& program) {
    const bool shared =
        DB::program && programsSharingName(*DB::program, {program.id}).contains(program.id);
    viewItem(new SingleProgramView(program), program.name,
             shared ? programIdTag(program.id) : QString());
}

bool Programs::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QModelIndex current = list_->currentIndex();
        // With no current row there is no program to act on, so the key goes on as usual.
        if (!current.isValid()) return QWidget::eventFilter(watched, event);
        switch (key->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
                // The key counts as handled even when the record cannot be read; returning true
                // keeps the list view from acting on it as well.
                if (auto p = model_->program(current.row())) openProgram(*p);
                return true;
            case Qt::Key_Space:
                if (auto p = model_->program(current.row())) toggleSync(*p);
                return true;
            default:
                break;
        }
    }
    return QWidget::eventFilter(watched, event);
}
