/*
 * Shows the ranked results as a two-level tree: a program row on top, and beneath it a "Print
 * Result" row followed by the ranked participants. A reset fills the model from the programs and a
 * shared ranking. The delegate then sizes and paints each row from what the model answers per
 * role, and the view turns taps and keys into expanding, or into the delegate's signals carrying a
 * program id. The hit tests use the same rectangles as the painting, so a control reacts where it
 * is drawn. Since a reset discards the tree's expanded and current rows, the owner of the view has
 * to restore them afterwards.
 */
#include "view/results/results_list.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QToolTip>

#include "components/common/icons.h"
#include "components/common/theme.h"
#include "functions/text.h"
#include "models/db.h"
#include "view/teams/list_rows.h"

namespace {

constexpr int kProgramHeight = 56;
constexpr int kPrintHeight = 64;
constexpr int kParticipantHeight = 44;
constexpr int kPadX = 16;
constexpr int kChildIndent = 56;
constexpr int kBadge = 28;
constexpr int kPrintWidth = 168;
constexpr int kPrintButtonHeight = 44;
// Internal id of a program row. A child row carries its program's row plus one instead, so the
// children of program 0 get id 1 and are not mistaken for top-level rows.
constexpr quintptr kTopLevel = 0;
const QColor kIconColor(0, 0, 0, 138);

// An index without data reads as the kind numbered 0, so the tap and key handlers check validity
// before they ask.
ResultsModel::RowKind kindOf(const QModelIndex& index) {
    return static_cast<ResultsModel::RowKind>(index.data(ResultsModel::KindRole).toInt());
}

// The painted widget is asked, since expansion is the tree's state and not the model's. Without a
// tree in the option the row counts as collapsed.
bool isExpanded(const QStyleOptionViewItem& option, const QModelIndex& index) {
    const auto* tree = qobject_cast<const QTreeView*>(option.widget);
    return tree && tree->isExpanded(index);
}

}  // namespace

// ---- ResultsModel ----

void ResultsModel::reset(const std::vector<ProgramObj>& programs,
                         std::shared_ptr<const RankedByProgram> ranked,
                         const QSet<QString>& entered, const QSet<QString>& sharedNames) {
    beginResetModel();
    rows_.clear();
    // Kept before the loop because the rows store pointers into this map; holding the shared
    // pointer keeps those entries alive as long as the rows. The old rows were cleared first, so
    // none is left pointing into the previous ranking.
    ranked_ = std::move(ranked);
    // Names are looked up again after each reset, so a changed student name appears with the next
    // one.
    names_.clear();
    if (ranked_) {
        for (const ProgramObj& program : programs) {
            const auto it = ranked_->find(program.id);
            // Programs with no ranked participants get no row. The model can thus be empty
            // although programs were passed in, and a program row that exists has at least two
            // children: the print row and one participant.
            if (it == ranked_->end() || it->second.empty()) continue;
            rows_.push_back({program, entered.contains(program.id),
                             sharedNames.contains(program.id), &it->second});
        }
    }
    endResetModel();
}

// The row is not checked here; callers must stay within 0 and rowCount() - 1.
const ProgramObj& ResultsModel::program(int row) const {
    return rows_[static_cast<std::size_t>(row)].program;
}

// Searches in display order and gives -1 when the program is not shown. Passing that -1 on to
// index() yields an invalid index, which the tap handler relies on.
int ResultsModel::rowOf(const QString& id) const {
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].program.id == id) return static_cast<int>(i);
    return -1;
}

QModelIndex ResultsModel::index(int row, int column, const QModelIndex& parent) const {
    if (column != 0 || row < 0 || row >= rowCount(parent)) return {};
    if (!parent.isValid()) return createIndex(row, 0, kTopLevel);
    // For example, the children of the program in row 2 carry id 3, and parent() gets back to row
    // 2 by subtracting one.
    return createIndex(row, 0, static_cast<quintptr>(parent.row()) + 1);
}

QModelIndex ResultsModel::parent(const QModelIndex& child) const {
    if (!child.isValid() || child.internalId() == kTopLevel) return {};
    return createIndex(static_cast<int>(child.internalId() - 1), 0, kTopLevel);
}

int ResultsModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) return static_cast<int>(rows_.size());
    // Print and participant rows are leaves, and a program row beyond the current rows has no
    // children.
    if (parent.internalId() != kTopLevel || parent.row() >= static_cast<int>(rows_.size()))
        return 0;
    // The extra one is the print row, so a program with 5 participants has 6 children.
    return 1 + static_cast<int>(rows_[static_cast<std::size_t>(parent.row())].ranked->size());
}

int ResultsModel::columnCount(const QModelIndex&) const { return 1; }

// Names are read from the box once per student and then kept until the next reset, since painting
// asks for them repeatedly. An "Unknown" found while the students box is absent is kept just as
// long.
QString ResultsModel::studentName(const QString& studentId) const {
    auto it = names_.find(studentId);
    if (it == names_.end()) {
        const QString name =
            DB::students ? getNameOrUnknown(*DB::students, studentId) : QStringLiteral("Unknown");
        it = names_.insert(studentId, name);
    }
    return *it;
}

QVariant ResultsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const bool top = index.internalId() == kTopLevel;
    // Both levels resolve to a program row first: a top-level row directly, a child through its
    // internal id.
    const std::size_t programRow = top ? index.row() : index.internalId() - 1;
    if (programRow >= rows_.size()) return {};
    const Row& row = rows_[programRow];
    const ProgramObj& program = row.program;
    // Answered before the kinds part, so child rows give their program's id too. Printing from a
    // child row depends on this, as does putting the keyboard back on the program after a reset.
    if (role == ProgramIdRole) return program.id;

    if (top) {
        const bool announced = program.resultAnnounced == QLatin1String("1");
        switch (role) {
            case KindRole:
                return static_cast<int>(RowKind::Program);
            case Qt::DisplayRole:
                return program.name;
            case SectionRole:
                return program.section.toUpper();
            case TagRole:
                // The id tag is filled only when another program shares the name; otherwise it is
                // empty.
                return row.shared ? programIdTag(program.id) : QString();
            case EnteredRole:
                return row.entered;
            case AnnouncedRole:
                return announced;
            case AnnounceIconRole:
                return announced ? QStringLiteral("volume_up") : QStringLiteral("volume_off");
            case AnnounceColorRole:
                return announced ? theme::confirmed : theme::failure;
            case AnnounceToolTipRole:
                return announced ? QStringLiteral("Announced") : QStringLiteral("Not Announced");
            case Qt::AccessibleTextRole:
                return QStringLiteral("%1, %2, %3")
                    .arg(programTitle(program.name, program.id, row.shared),
                         program.section.toUpper(),
                         announced ? QStringLiteral("Announced") : QStringLiteral("Not Announced"));
            case Qt::AccessibleDescriptionRole:
                return QStringLiteral(
                    "Space asks to announce or withdraw the result; Enter shows the "
                    "ranked participants");
            default:
                return {};
        }
    }
    // Child row 0 is the print row; the participants start at row 1.
    if (index.row() == 0) {
        switch (role) {
            case KindRole:
                return static_cast<int>(RowKind::Print);
            case Qt::DisplayRole:
            case Qt::AccessibleTextRole:
                return QStringLiteral("Print Result");
            default:
                return {};
        }
    }
    // Undoes the shift caused by the print row: child row 1 is ranked entry 0.
    const std::size_t entry = static_cast<std::size_t>(index.row()) - 1;
    if (entry >= row.ranked->size()) return {};
    const RankedEntry& ranked = (*row.ranked)[entry];
    switch (role) {
        case KindRole:
            return static_cast<int>(RowKind::Participant);
        case Qt::DisplayRole:
            return studentName(ranked.studentId);
        case RankRole:
            return ranked.rank;
        case Qt::AccessibleTextRole:
            return ranked.rank + QStringLiteral(": ") + studentName(ranked.studentId);
        default:
            return {};
    }
}

// ---- ResultsDelegate ----

QRect ResultsDelegate::announceRect(const QRect& row) { return programRowButton(row); }

// Used for both painting and hit testing. In a row 64 high the button of 44 starts 10 below the
// top, and it spans 168 pixels from the child indent of 56.
QRect ResultsDelegate::printButtonRect(const QRect& row) {
    return QRect(row.left() + kChildIndent, row.top() + (row.height() - kPrintButtonHeight) / 2,
                 kPrintWidth, kPrintButtonHeight);
}

QSize ResultsDelegate::sizeHint(const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    // Falls back to 300 when the option has no width yet.
    const int w = option.rect.width() > 0 ? option.rect.width() : 300;
    switch (kindOf(index)) {
        case ResultsModel::RowKind::Program:
            return {w, kProgramHeight};
        case ResultsModel::RowKind::Print:
            return {w, kPrintHeight};
        case ResultsModel::RowKind::Participant:
            return {w, kParticipantHeight};
    }
    return {w, kProgramHeight};
}

void ResultsDelegate::paint(QPainter* p, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    switch (kindOf(index)) {
        case ResultsModel::RowKind::Program:
            paintProgram(p, option, index);
            break;
        case ResultsModel::RowKind::Print:
            paintRowGround(p, option);
            paintPrint(p, option);
            break;
        case ResultsModel::RowKind::Participant:
            paintRowGround(p, option);
            paintParticipant(p, option, index);
            break;
    }
    // One divider under each program: under its row when collapsed, under its last line when
    // expanded.
    const bool last =
        index.parent().isValid() && index.row() == index.model()->rowCount(index.parent()) - 1;
    // With 3 participants a program has 4 children, so child row 3 draws the line. An expanded
    // program row draws none, which keeps the program and its children together as one block.
    if (last || (!index.parent().isValid() && !isExpanded(option, index)))
        paintRowDivider(p, option.rect);
    p->restore();
}

void ResultsDelegate::paintProgram(QPainter* p, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
    const bool entered = index.data(ResultsModel::EnteredRole).toBool();
    paintProgramRow(p, option,
                    {.icon = QStringLiteral("event_note"),
                     .iconColor = kIconColor,
                     .name = index.data(Qt::DisplayRole).toString(),
                     .tag = index.data(ResultsModel::TagRole).toString(),
                     .section = index.data(ResultsModel::SectionRole).toString(),
                     .mark = entered ? QStringLiteral("check_circle") : QString(),
                     .markColor = theme::confirmed,
                     .buttonIcon = index.data(ResultsModel::AnnounceIconRole).toString(),
                     .buttonColor = index.data(ResultsModel::AnnounceColorRole).value<QColor>(),
                     .buttonDisc = false,
                     .state = {},
                     .stateColor = {}});
}

void ResultsDelegate::paintPrint(QPainter* p, const QStyleOptionViewItem& option) const {
    const QRect button = printButtonRect(option.rect);
    p->setPen(Qt::NoPen);
    p->setBrush(QColor(0, 0, 0, 30));
    // The translucent shape one pixel lower is painted first, so that only its bottom edge shows
    // as a shadow under the button.
    p->drawRoundedRect(button.translated(0, 1), 4, 4);
    p->setBrush(theme::primary);
    p->drawRoundedRect(button, 4, 4);
    // The centre of a 44-high rectangle is 21 below its top, so the 24-pixel icon starts at 10 and
    // leaves 10 free below it.
    p->drawPixmap(QRect(button.left() + 16, button.center().y() - 11, 24, 24),
                  iconPixmap(QStringLiteral("print"), Qt::white));
    QFont f = option.font;
    f.setWeight(QFont::DemiBold);
    p->setFont(f);
    p->setPen(Qt::white);
    // The text starts after the 16 margin, the 24 icon and a 4 gap, and ends 8 before the right
    // edge: 116 of the 168 pixels remain.
    p->drawText(button.adjusted(16 + 24 + 4, 0, -8, 0), Qt::AlignCenter,
                QStringLiteral("Print Result"));
}

void ResultsDelegate::paintParticipant(QPainter* p, const QStyleOptionViewItem& option,
                                       const QModelIndex& index) const {
    const QRect r = option.rect;
    // QRect::center() rounds down for even heights, hence the added one: in a row of 44 the badge
    // starts at 21 - 14 + 1 = 8 and leaves 8 below.
    const QRect badge(r.left() + kChildIndent, r.center().y() - kBadge / 2 + 1, kBadge, kBadge);
    p->setPen(Qt::NoPen);
    p->setBrush(theme::confirmed);
    p->drawEllipse(badge);
    QFont f = option.font;
    f.setPixelSize(12);
    f.setWeight(QFont::Bold);
    p->setFont(f);
    p->setPen(Qt::white);
    const QString rank = index.data(ResultsModel::RankRole).toString();
    p->drawText(badge, Qt::AlignCenter, QFontMetrics(f).elidedText(rank, Qt::ElideRight, kBadge));

    // In a row 400 wide starting at 0, the badge ends at pixel 83, so the name starts at 99 and
    // gets 399 - 83 - 32 = 284 pixels before it is elided.
    const QRect nameRect(badge.right() + 16, r.top(), r.right() - badge.right() - 16 - kPadX,
                         r.height());
    p->setFont(option.font);
    p->setPen(theme::onBackground);
    p->drawText(nameRect, Qt::AlignVCenter,
                option.fontMetrics.elidedText(index.data(Qt::DisplayRole).toString(),
                                              Qt::ElideRight, nameRect.width()));
}

bool ResultsDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                const QStyleOptionViewItem& option, const QModelIndex& index) {
    // Only the announce control of a program row has a tooltip. Handing its rectangle to
    // showText() makes the tip go away once the pointer leaves the control.
    if (event->type() == QEvent::ToolTip && kindOf(index) == ResultsModel::RowKind::Program &&
        announceRect(option.rect).contains(event->pos())) {
        QToolTip::showText(event->globalPos(),
                           index.data(ResultsModel::AnnounceToolTipRole).toString(), view,
                           announceRect(option.rect));
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

// ---- ResultsView ----

ResultsView::ResultsView(QWidget* parent)
    : QTreeView(parent), delegate_(new ResultsDelegate(this)) {
    // The view does not take ownership through this call; the delegate lives as long as the view
    // because it was created as its child.
    setItemDelegate(delegate_);
    setHeaderHidden(true);
    setRootIsDecorated(false);
    // Rows span the full width, and the delegate applies the child indent itself when it paints.
    setIndentation(0);
    // Taps already toggle a program row, so the tree's own double-click expansion would toggle it
    // a second time.
    setExpandsOnDoubleClick(false);
    setItemsExpandable(true);
    setAnimated(false);
    // The three kinds of row have different heights, so the tree must ask for the size of each
    // row.
    setUniformRowHeights(false);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Nothing is highlighted as selected, but the current index still moves, and the keyboard
    // handling works on that.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setMouseTracking(true);
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex& program) {
        // A program opened by the user is scrolled into view; one reopened after a reset is not,
        // so the list keeps its place.
        if (!reopening_) reveal(program);
    });
    // Taps on a program row: the announce control or the rest of the row (expand or collapse);
    // on a "Print Result" row, its button. Each acts once, on the program it was pressed on.
    actOnTaps(
        this,
        [this](const QPoint& at) {
            const QModelIndex index = indexAt(at);
            if (!index.isValid()) return TapTarget{};
            const QRect r = visualRect(index);
            const QString id = index.data(ResultsModel::ProgramIdRole).toString();
            switch (kindOf(index)) {
                case ResultsModel::RowKind::Program:
                    // Part 1 is the announce control, 0 the rest of the program row, and 2 the
                    // button of a print row. An empty target means that the spot does nothing.
                    return TapTarget{id, ResultsDelegate::announceRect(r).contains(at) ? 1 : 0};
                case ResultsModel::RowKind::Print:
                    if (ResultsDelegate::printButtonRect(r).contains(at)) return TapTarget{id, 2};
                    break;
                case ResultsModel::RowKind::Participant:
                    break;
            }
            return TapTarget{};
        },
        [this](const TapTarget& tap) {
            if (tap.part == 1) {
                emit delegate_->announceRequested(tap.row);
            } else if (tap.part == 2) {
                emit delegate_->printRequested(tap.row);
            } else if (const auto* m = qobject_cast<const ResultsModel*>(model())) {
                // The row is looked up again by id, since the program may have moved since the
                // press. If it is no longer shown, the index is invalid and nothing happens.
                const QModelIndex row = m->index(m->rowOf(tap.row), 0);
                if (row.isValid()) setExpanded(row, !isExpanded(row));
            }
        });
}

// Expands a program without scrolling to it. The expanded signal is delivered during expand(), so
// the flag needs to be set only around that call; other listeners still hear the signal.
void ResultsView::reopen(const QModelIndex& program) {
    reopening_ = true;
    expand(program);
    reopening_ = false;
}

void ResultsView::reveal(const QModelIndex& program) {
    if (!program.isValid()) return;
    // The last participant first, then the program's own row, which wins when the whole does
    // not fit in the view.
    const int lines = model()->rowCount(program);
    // EnsureVisible scrolls only as far as needed, so when all the lines fit, the second call
    // moves nothing.
    if (lines > 0) scrollTo(model()->index(lines - 1, 0, program), EnsureVisible);
    scrollTo(program, EnsureVisible);
}

void ResultsView::keyPressEvent(QKeyEvent* event) {
    const QModelIndex current = currentIndex();
    const int key = event->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    // On a program row Enter toggles and Space asks to announce, while on a print row either key
    // prints. These cases return early so that the tree does not handle the key as well.
    if (current.isValid() && (enter || key == Qt::Key_Space)) {
        const QString id = current.data(ResultsModel::ProgramIdRole).toString();
        switch (kindOf(current)) {
            case ResultsModel::RowKind::Program:
                if (enter)
                    setExpanded(current, !isExpanded(current));
                else
                    emit delegate_->announceRequested(id);
                return;
            case ResultsModel::RowKind::Print:
                emit delegate_->printRequested(id);
                return;
            case ResultsModel::RowKind::Participant:
                break;
        }
    }
    // Arrow keys and other navigation, as well as Enter or Space on a participant, are left to the
    // tree.
    QTreeView::keyPressEvent(event);
}
