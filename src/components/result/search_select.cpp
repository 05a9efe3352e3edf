#include "components/result/search_select.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "components/common/controls.h"
#include "components/common/data_age.h"
#include "components/common/icons.h"
#include "components/common/name_detail.h"
#include "components/common/navigation.h"
#include "components/common/theme.h"
#include "components/result/drop.h"
#include "functions/search.h"
#include "functions/text.h"
#include "models/box_watch.h"
#include "models/db.h"
#include "models/records.h"

namespace {
constexpr int kFieldHeight = 48;    // the participant field's box
constexpr int kMessageHeight = 20;  // its message line, as the outlined fields have it
constexpr int kListHeight = 320;
constexpr int kPickerWidth = 440;
constexpr int kRowIcon = 20;
constexpr int kRowBatch = 24;  // rows measured at a time: more than the list area shows
}  // namespace

// The rows of the picker: the displayed entries, each the kind's icon, the entry's label with,
// at the end of its line, the result that stands recorded for the participant, and under it, in
// smaller grey text, the student's team and Morvane ID.
class ParticipantListModel : public QAbstractListModel {
public:
    static constexpr int DetailRole = Qt::UserRole + 1;
    static constexpr int ResultRole = Qt::UserRole + 2;
    static constexpr int CurrentIconRole = Qt::UserRole + 3;  // the icon on the highlighted row

    ParticipantListModel(const QString& kind, QObject* parent)
        : QAbstractListModel(parent),
          icon_(iconOf(iconForKind(kind), theme::primary, kRowIcon)),
          currentIcon_(iconOf(iconForKind(kind), Qt::white, kRowIcon)) {}

    // `full` and `details` are borrowed, so they must outlive their use here, and `rows` holds
    // indexes into both. With rows {2, 5}, view row 1 shows entry 5. The change sits between
    // beginResetModel() and endResetModel() because the view has to drop its old indexes, the
    // current one included.
    void reset(const std::vector<ParticipantEntry>* full, const QStringList* details,
               std::vector<int> rows) {
        beginResetModel();
        full_ = full;
        details_ = details;
        rows_ = std::move(rows);
        endResetModel();
    }
    // Does no range check: `row` must lie between 0 and rowCount() - 1, which data() and choose()
    // test before they call it.
    const ParticipantEntry& entry(int row) const { return (*full_)[rows_[row]]; }

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= rowCount()) return {};
        const ParticipantEntry& e = entry(index.row());
        switch (role) {
            case Qt::DisplayRole:
                return e.label;
            case Qt::AccessibleTextRole:
                return participantLine(e);
            case DetailRole:
                return details_->at(rows_[index.row()]);
            case ResultRole:
                return resultText(e.grade, e.rank);
            case Qt::DecorationRole:
                return icon_;
            case CurrentIconRole:
                return currentIcon_;
            default:
                return {};
        }
    }

private:
    QIcon icon_;
    QIcon currentIcon_;
    const std::vector<ParticipantEntry>* full_ = nullptr;
    const QStringList* details_ = nullptr;
    std::vector<int> rows_;
};

namespace {

constexpr int kRowPadX = 10;
constexpr int kRowPadY = 7;
constexpr int kRowGap = 8;   // between the name and the result beside it
constexpr int kLineGap = 2;  // between the name and the line under it

// A picker row, whole at the list's width: the kind's icon; the name, with the recorded result at
// the end of its first line; the team and Morvane ID under it in smaller grey text. A text too
// long for its line wraps onto the next rather than being cut, so rows are as tall as their
// texts need; their heights are kept per width.
class ParticipantRowDelegate : public QStyledItemDelegate {
public:
    explicit ParticipantRowDelegate(QListView* list) : QStyledItemDelegate(list), list_(list) {}

    void paint(QPainter* p, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem plain = option;
        initStyleOption(&plain, index);
        plain.text.clear();
        plain.icon = QIcon();  // drawn at the first line, not centred on a tall row
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &plain, p, widget);

        const Texts t = textsOf(option, index);
        const Geometry g = geometryOf(option.font, t, option.rect.width());
        const QPoint at = option.rect.topLeft();
        const QFontMetrics nameMetrics(option.font);
        const int iconY = kRowPadY + (nameMetrics.height() - kRowIcon) / 2;
        // On the highlighted row's primary-coloured ground the icon is white.
        const bool lit = option.state & QStyle::State_Selected;
        const QIcon icon =
            index.data(lit ? ParticipantListModel::CurrentIconRole : Qt::DecorationRole)
                .value<QIcon>();
        icon.paint(p, QRect(at + QPoint(kRowPadX, iconY), QSize(kRowIcon, kRowIcon)));

        const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::AlignAbsolute | g.wrap;
        p->save();
        p->setFont(option.font);
        p->setPen(theme::onBackground);
        p->drawText(g.name.translated(at), flags, t.name);
        const QFont small = detailFont(option.font);
        p->setFont(small);
        p->setPen(theme::secondaryText);
        if (!t.aside.isEmpty())
            p->drawText(
                g.aside.translated(at),
                Qt::AlignRight | Qt::AlignTop | Qt::AlignAbsolute | Qt::TextForceLeftToRight,
                t.aside);
        if (!t.detail.isEmpty()) p->drawText(g.detail.translated(at), flags, t.detail);
        p->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const int width = list_->viewport()->width() - 2 * list_->spacing();
        const Texts t = textsOf(option, index);
        if (width != heightsWidth_) {
            heights_.clear();
            heightsWidth_ = width;
        }
        const QString key = t.name + QChar(0) + t.detail + QChar(0) + t.aside;
        auto known = heights_.constFind(key);
        if (known == heights_.cend())
            known = heights_.insert(key, geometryOf(option.font, t, width).height);
        return {width, *known};
    }

private:
    struct Texts {
        QString name, detail, aside;
    };
    struct Geometry {
        QRect name, aside, detail;
        int height = 0;
        int wrap = Qt::TextWordWrap;
    };

    static Texts textsOf(const QStyleOptionViewItem&, const QModelIndex& index) {
        return {index.data(Qt::DisplayRole).toString(),
                index.data(ParticipantListModel::DetailRole).toString(),
                index.data(ParticipantListModel::ResultRole).toString()};
    }
    // The height of `text` in `font` wrapped at `width`: one line when it fits, which most do.
    static int wrappedHeight(const QFontMetrics& metrics, const QString& text, int width,
                             int& wrap) {
        if (text.isEmpty()) return 0;
        if (metrics.horizontalAdvance(text) <= width) return metrics.height();
        QRect r = metrics.boundingRect(QRect(0, 0, width, 1 << 20), Qt::TextWordWrap, text);
        if (r.width() > width) {
            // A word longer than the line (an id) breaks where it must.
            wrap = Qt::TextWrapAnywhere;
            r = metrics.boundingRect(QRect(0, 0, width, 1 << 20), Qt::TextWrapAnywhere, text);
        }
        return r.height();
    }
    static Geometry geometryOf(const QFont& font, const Texts& t, int rowWidth) {
        Geometry g;
        const QFontMetrics nameMetrics(font);
        const QFontMetrics smallMetrics(detailFont(font));
        const int x = kRowPadX + kRowIcon + 12;
        const int textWidth = std::max(40, rowWidth - x - kRowPadX);
        const int asideWidth =
            t.aside.isEmpty()
                ? 0
                : std::min(
                      textWidth / 3,
                      int(std::ceil(QFontMetricsF(detailFont(font)).horizontalAdvance(t.aside))));
        const int nameWidth = textWidth - (asideWidth ? asideWidth + kRowGap : 0);
        int wrap = Qt::TextWordWrap;
        const int nameHeight =
            std::max(nameMetrics.height(), wrappedHeight(nameMetrics, t.name, nameWidth, wrap));
        g.name = QRect(x, kRowPadY, nameWidth, nameHeight);
        // The result sits on the name's first line, its baseline with the name's.
        const int asideTop = kRowPadY + nameMetrics.ascent() - smallMetrics.ascent();
        g.aside =
            QRect(x + textWidth - asideWidth, asideTop, asideWidth + 1, smallMetrics.height());
        const int detailHeight = wrappedHeight(smallMetrics, t.detail, textWidth, wrap);
        g.detail = QRect(x, g.name.bottom() + 1 + kLineGap, textWidth, detailHeight);
        g.wrap = wrap;
        g.height = kRowPadY + nameHeight + (detailHeight ? kLineGap + detailHeight : 0) + kRowPadY;
        return g;
    }

    QListView* list_;
    mutable QHash<QString, int> heights_;  // by the row's texts, at heightsWidth_
    mutable int heightsWidth_ = -1;
};

}  // namespace

QString iconForKind(const QString& kind) {
    if (kind == QLatin1String("book")) return QStringLiteral("book");
    if (kind == QLatin1String("author")) return QStringLiteral("history_edu");
    if (kind == QLatin1String("publisher")) return QStringLiteral("open_in_full");
    if (kind == QLatin1String("category")) return QStringLiteral("format_list_bulleted");
    if (kind == QLatin1String("member")) return QStringLiteral("person");
    return QStringLiteral("chevron_right");
}

// ---- SearchSelect ----

SearchSelect::SearchSelect(ParticipantCallback onSelect, const QString& programId,
                           const QString& title, const QString& kind, QWidget* parent)
    : QWidget(parent),
      onSelect_(std::move(onSelect)),
      programId_(programId),
      title_(title),
      kind_(kind),
      search_(new QLineEdit),
      list_(new QListView),
      nothing_(new QLabel(QStringLiteral("Nothing Found"))),
      area_(new QStackedWidget),
      model_(new ParticipantListModel(kind, this)) {
    setObjectName(QStringLiteral("searchSelect"));
    setAccessibleName(title_);
    setFixedWidth(kPickerWidth);

    auto* heading = text(title_, {.size = 20, .weight = 700});
    heading->setObjectName(QStringLiteral("searchSelectTitle"));
    // The program the participants are of, under the title: the picker covers the entry dialog
    // that names it. Its id follows the name when another program shares name and section.
    QLabel* programLine = nullptr;
    if (DB::program && !programId_.isEmpty() && programId_.size() <= 255) {
        if (const auto program =
                readRecord<ProgramObj>(*DB::program, boxstore::Key(programId_.toStdString()))) {
            programLine =
                text(QString(), {.color = theme::onBackground, .size = 15, .weight = 600});
            programLine->setObjectName(QStringLiteral("searchSelectProgram"));
            programLine->setWordWrap(true);
            const bool shared =
                programsSharingName(*DB::program, {program->id}).contains(program->id);
            setTitleWithDetail(programLine, program->name,
                               shared ? programIdTag(program->id) : QString());
        }
    }

    search_->setObjectName(QStringLiteral("searchSelectSearch"));
    search_->setPlaceholderText(QStringLiteral("Search"));
    search_->setAccessibleName(QStringLiteral("Search"));
    decorateSearchField(search_, QIcon(), true);
    search_->setMinimumHeight(44);
    search_->setStyleSheet(QStringLiteral("QLineEdit { border: 2px solid %1; border-radius: 4px; "
                                          "padding: 0 10px; background: white; }")
                               .arg(theme::primary.name()));
    search_->installEventFilter(this);
    connect(search_, &QLineEdit::textChanged, this, &SearchSelect::search);

    list_->setObjectName(QStringLiteral("searchSelectList"));
    list_->setAccessibleName(QStringLiteral("Participants"));
    list_->setModel(model_);
    // Rows are as tall as their texts need at the list's width, measured a batch at a time so
    // that a long list opens as fast as a short one; a new width measures them again.
    list_->setUniformItemSizes(false);
    list_->setLayoutMode(QListView::Batched);
    list_->setBatchSize(kRowBatch);
    list_->setResizeMode(QListView::Adjust);
    list_->setIconSize(QSize(kRowIcon, kRowIcon));
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setSpacing(2);
    list_->setItemDelegate(new ParticipantRowDelegate(list_));
    connect(list_, &QListView::clicked, this,
            [this](const QModelIndex& index) { choose(index.row()); });
    connect(list_, &QListView::activated, this,
            [this](const QModelIndex& index) { choose(index.row()); });

    nothing_->setObjectName(QStringLiteral("searchSelectNothing"));
    nothing_->setAlignment(Qt::AlignCenter);
    nothing_->setAccessibleName(nothing_->text());
    area_->addWidget(list_);
    area_->addWidget(nothing_);
    area_->setFixedHeight(kListHeight);

    auto* done =
        new FxButtonLarge([this] { Navigator::closeDialogOf(this); }, QStringLiteral("Done"));
    done->setObjectName(QStringLiteral("searchSelectDone"));
    done->setAccessibleName(QStringLiteral("Done"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 16);
    layout->setSpacing(12);
    layout->addWidget(heading);
    if (programLine) {
        layout->addSpacing(-8);  // the line belongs with the title above it
        layout->addWidget(programLine);
    }
    layout->addWidget(new DataAgeLine);
    layout->addWidget(search_);
    layout->addWidget(area_);
    layout->addWidget(done, 0, Qt::AlignRight);

    setFocusProxy(search_);
    // The entries read the participations, the students and the teams' names.
    watch_ = new BoxWatch({DB::programList, DB::students, DB::campus}, this);
    connect(watch_, &BoxWatch::changed, this, &SearchSelect::rebuild);
    rebuild();
}

SearchSelect::~SearchSelect() = default;

void SearchSelect::rebuild() {
    const QModelIndex current = list_->currentIndex();
    const QString currentId = current.isValid() ? model_->entry(current.row()).id : QString();
    full_.clear();
    details_.clear();
    if (DB::programList && DB::students)
        full_ = participantEntries(programId_, *DB::programList, *DB::students, DB::campus);
    // The record's text form and the Morvane ID are what the search looks in. They are made on
    // the folding worker, from records it holds (values and texts share their data, so holding
    // them copies nothing), rather than here while the picker opens.
    using Searched = std::vector<std::pair<boxstore::Value, QString>>;  // record, Morvane ID
    auto searched = std::make_shared<Searched>();
    searched->reserve(full_.size());
    details_.reserve(static_cast<qsizetype>(full_.size()));
    for (const ParticipantEntry& e : full_) {
        searched->emplace_back(e.record, e.morvaneId);
        details_ << joinNameParts({e.teamName, e.morvaneId});
    }
    // The search text stays: the rows are its matches among the new entries.
    const auto count = static_cast<qsizetype>(searched->size());
    texts_.reset(count,
                 [searched = std::shared_ptr<const Searched>(std::move(searched))](qsizetype i) {
                     const auto& [record, morvaneId] = (*searched)[static_cast<std::size_t>(i)];
                     return entryText(record) + QLatin1Char('\n') + morvaneId;
                 });
    showDisplayed(texts_.matches(search_->text()));
    for (int row = 0; !currentId.isEmpty() && row < model_->rowCount(); ++row) {
        if (model_->entry(row).id == currentId) {
            list_->setCurrentIndex(model_->index(row));
            break;
        }
    }
}

void SearchSelect::search(const QString& text) { showDisplayed(texts_.matches(text)); }

void SearchSelect::showDisplayed(std::vector<int> rows) {
    // The model takes the new rows before anything asks for its row count, which decides between
    // the list and the "Nothing Found" label.
    model_->reset(&full_, &details_, std::move(rows));
    const bool empty = model_->rowCount() == 0;
    area_->setCurrentWidget(empty ? static_cast<QWidget*>(nothing_) : list_);
    // The reset has cleared the current row. Making the first one current lets Enter choose the
    // top match without an arrow key.
    if (!empty) list_->setCurrentIndex(model_->index(0));
}

// Returns copies, so the result stays valid after a later rebuild() refills full_.
std::vector<ParticipantEntry> SearchSelect::displayed() const {
    std::vector<ParticipantEntry> out;
    for (int r = 0; r < model_->rowCount(); ++r) out.push_back(model_->entry(r));
    return out;
}

void SearchSelect::choose(int displayedRow) {
    if (displayedRow < 0 || displayedRow >= model_->rowCount()) return;
    // A copy, because a reference into full_ would dangle if the callback led to a rebuild or
    // deleted the picker.
    const ParticipantEntry chosen = model_->entry(displayedRow);
    // Becomes null if the callback deletes the picker, in which case no member may be touched and
    // no dialog is left to close.
    QPointer<SearchSelect> self(this);
    if (onSelect_) onSelect_(chosen);
    if (self) Navigator::closeDialogOf(this);
}

bool SearchSelect::eventFilter(QObject* watched, QEvent* event) {
    if (watched == search_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const int rows = model_->rowCount();
        // -1 stands for no current row, so Down then leads to row 0 and Enter chooses nothing.
        const int current = list_->currentIndex().isValid() ? list_->currentIndex().row() : -1;
        switch (key->key()) {
            case Qt::Key_Down:
            case Qt::Key_Up: {
                if (rows == 0) return true;
                int next = key->key() == Qt::Key_Down ? current + 1 : current - 1;
                // Stops at both ends without wrapping: of 5 rows, Down on row 4 gives 5 and is
                // brought back to 4, and Up on row 0 gives -1 and stays at 0.
                next = std::clamp(next, 0, rows - 1);
                list_->setCurrentIndex(model_->index(next));
                list_->scrollTo(model_->index(next));
                return true;
            }
            case Qt::Key_Return:
            case Qt::Key_Enter:
                if (current >= 0) choose(current);
                // Enter is consumed even when nothing matches, so it goes no further than the
                // search field.
                return true;
            default:
                break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- SearchSelectFormField ----

namespace {

// `shown` from the left of `rect`, centred in its height, in as many lines as it needs up to two;
// the second line is elided when the text would go on.
void drawInTwoLines(QPainter* p, const QRect& rect, const QFont& font, const QString& shown) {
    QTextLayout layout(shown, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(Qt::LeftToRight);
    layout.setTextOption(option);
    layout.beginLayout();
    std::vector<QTextLine> lines;
    bool more = false;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        if (lines.size() == 2) {
            more = true;
            break;
        }
        line.setLineWidth(rect.width());
        lines.push_back(line);
    }
    layout.endLayout();
    const QFontMetrics metrics(font);
    const int height = int(lines.size()) * metrics.lineSpacing();
    int y = rect.top() + (rect.height() - height) / 2;
    for (std::size_t i = 0; i < lines.size(); ++i, y += metrics.lineSpacing()) {
        if (i == 1 && more) {
            const QString rest = shown.mid(lines[i].textStart());
            p->setFont(font);
            p->drawText(QRect(rect.left(), y, rect.width(), metrics.lineSpacing()),
                        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextForceLeftToRight,
                        metrics.elidedText(rest, Qt::ElideRight, rect.width()));
            break;
        }
        lines[i].draw(p, QPointF(rect.left(), y - lines[i].y()));
    }
}

}  // namespace

SearchSelectFormField::SearchSelectFormField(ParticipantCallback onSelect, const QString& programId,
                                             const QString& hint, const QString& kind,
                                             QWidget* parent)
    : QAbstractButton(parent),
      onSelect_(std::move(onSelect)),
      hint_(hint),
      kind_(kind),
      programId_(programId) {
    setObjectName(QStringLiteral("searchSelectField"));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("Participant"));
    setAccessibleDescription(hint_);
    // The mouse and Space both arrive through clicked(), so they share one way to the picker.
    connect(this, &QAbstractButton::clicked, this, &SearchSelectFormField::openPicker);
}

// Changes the display without running onSelect_, so a form can fill or clear the field itself.
void SearchSelectFormField::setShownText(const QString& shown) {
    setText(shown);
    // Read after setText(), so an empty text brings the hint back as the description.
    setAccessibleDescription(shownText());
    update();
}

void SearchSelectFormField::setErrorText(const QString& message) {
    if (message == error_) return;
    error_ = message;
    // The height may change with the message, so the layout has to ask sizeHint() again. The
    // repaint is needed even when the line is reserved and the size stays the same, because the
    // outline changes colour.
    updateGeometry();
    update();
}

// Works one way: nothing in this class gives the reserved line back.
void SearchSelectFormField::reserveMessageLine() {
    lineReserved_ = true;
    updateGeometry();
}

int SearchSelectFormField::boxHeight() const {
    // Room for two lines: who is chosen, with team, Morvane ID and result, wraps rather than
    // being cut; the box keeps its height whatever it shows, so nothing below it moves.
    return std::max(kFieldHeight, 2 * fontMetrics().lineSpacing() + 12);
}

QSize SearchSelectFormField::sizeHint() const {
    const bool line = lineReserved_ || !error_.isEmpty();
    return {240, boxHeight() + (line ? kMessageHeight : 0)};
}

QRect SearchSelectFormField::boxRect() const { return QRect(0, 0, width(), boxHeight()); }

bool SearchSelectFormField::hitButton(const QPoint& pos) const { return boxRect().contains(pos); }

void SearchSelectFormField::openPicker() {
    // The navigator gives the keyboard back to this field when the picker closes, so the
    // keyboard carries on in the form.
    QPointer<SearchSelectFormField> self(this);
    searchDropDown(
        this,
        [self](const ParticipantEntry& entry) {
            if (!self) return;
            self->setShownText(participantLine(entry));
            if (self->onSelect_) self->onSelect_(entry);
        },
        programId_);
}

void SearchSelectFormField::keyPressEvent(QKeyEvent* event) {
    // F4 and Alt+Down open the picker as they open a combo box. Other keys go to the base class,
    // which turns Space into a click.
    if (event->key() == Qt::Key_F4 ||
        (event->key() == Qt::Key_Down && event->modifiers() & Qt::AltModifier)) {
        openPicker();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void SearchSelectFormField::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool focused = hasFocus();
    const bool error = !error_.isEmpty();
    const QRect frame = boxRect();
    QPainterPath box;
    const qreal w = focused || error ? 2.0 : 1.0;
    box.addRoundedRect(QRectF(frame).adjusted(w / 2, w / 2, -w / 2, -w / 2), 4, 4);
    const QColor line = error ? theme::failure : (focused ? theme::primary : QColor(Qt::black));
    p.strokePath(box, QPen(line, w));
    p.setPen(text().isEmpty() ? theme::secondaryText : theme::onBackground);
    drawInTwoLines(&p, frame.adjusted(12, 0, -40, 0), font(), shownText());
    p.drawPixmap(width() - 36, (frame.height() - 24) / 2,
                 iconPixmap(QStringLiteral("arrow_drop_down"), theme::secondaryText, 24));
    if (error) {
        // In the outlined fields' message style: 12 px, red, under the box.
        QFont small = font();
        small.setPixelSize(12);
        p.setFont(small);
        p.setPen(theme::failure);
        p.drawText(QRect(12, frame.bottom() + 4, width() - 24, kMessageHeight - 4),
                   Qt::AlignLeft | Qt::AlignVCenter, error_);
    }
}
