#include "components/result/search_select.h"

#include <QAbstractListModel>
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
#include <QVBoxLayout>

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
}  // namespace

// The rows of the picker: the displayed entries, each the kind's icon, the entry's label and,
// in smaller grey text, the student's team and Morvane ID, and at the row's end the result that
// stands recorded for the participant.
class ParticipantListModel : public QAbstractListModel {
public:
    static constexpr int DetailRole = NameDetailDelegate::DetailRole;
    static constexpr int ResultRole = NameDetailDelegate::AsideRole;

    ParticipantListModel(const QString& kind, QObject* parent)
        : QAbstractListModel(parent), icon_(iconOf(iconForKind(kind), theme::primary, kRowIcon)) {}

    void reset(const std::vector<ParticipantEntry>* full, const QStringList* details,
               std::vector<int> rows) {
        beginResetModel();
        full_ = full;
        details_ = details;
        rows_ = std::move(rows);
        endResetModel();
    }
    const ParticipantEntry& entry(int row) const { return (*full_)[rows_[row]]; }

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= rowCount()) return {};
        const ParticipantEntry& e = entry(index.row());
        const QString& detail = details_->at(rows_[index.row()]);
        switch (role) {
            case Qt::DisplayRole:
                return e.label;
            case Qt::AccessibleTextRole: {
                QStringList said{e.label};
                if (!detail.isEmpty()) said << detail;
                const QString result = resultText(e.grade, e.rank);
                if (!result.isEmpty()) said << result;
                return said.join(QStringLiteral(", "));
            }
            case DetailRole:
                return detail;
            case ResultRole:
                return resultText(e.grade, e.rank);
            case Qt::DecorationRole:
                return icon_;
            default:
                return {};
        }
    }

private:
    QIcon icon_;
    const std::vector<ParticipantEntry>* full_ = nullptr;
    const QStringList* details_ = nullptr;
    std::vector<int> rows_;
};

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
            const bool shared = programsSharingName(*DB::program).contains(program->id);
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
    list_->setUniformItemSizes(true);
    list_->setIconSize(QSize(kRowIcon, kRowIcon));
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setSpacing(2);
    list_->setItemDelegate(new NameDetailDelegate(list_));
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
        full_ = participantEntries(programId_, *DB::programList, *DB::students);
    QStringList texts;
    texts.reserve(static_cast<qsizetype>(full_.size()));
    details_.reserve(static_cast<qsizetype>(full_.size()));
    QHash<QString, QString> teamNames;  // by campusId, looked up once each
    for (const ParticipantEntry& e : full_) {
        // The record's text form and the Morvane ID are what the search looks in.
        texts << entryText(e.record) + QLatin1Char('\n') + e.morvaneId;
        QString team = e.team;
        if (!team.isEmpty() && DB::campus && team.size() <= 255) {
            auto known = teamNames.find(team);
            if (known == teamNames.end()) {
                const auto record =
                    readRecord<TeamObj>(*DB::campus, boxstore::Key(team.toStdString()));
                known = teamNames.insert(team, record ? record->name : team.toUpper());
            }
            team = *known;
        }
        details_ << joinNameParts({team, e.morvaneId});
    }
    // The search text stays: the rows are its matches among the new entries.
    texts_.reset(std::move(texts));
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
    model_->reset(&full_, &details_, std::move(rows));
    const bool empty = model_->rowCount() == 0;
    area_->setCurrentWidget(empty ? static_cast<QWidget*>(nothing_) : list_);
    if (!empty) list_->setCurrentIndex(model_->index(0));
}

std::vector<ParticipantEntry> SearchSelect::displayed() const {
    std::vector<ParticipantEntry> out;
    for (int r = 0; r < model_->rowCount(); ++r) out.push_back(model_->entry(r));
    return out;
}

void SearchSelect::choose(int displayedRow) {
    if (displayedRow < 0 || displayedRow >= model_->rowCount()) return;
    const ParticipantEntry chosen = model_->entry(displayedRow);
    QPointer<SearchSelect> self(this);
    if (onSelect_) onSelect_(chosen);
    if (self) Navigator::closeDialogOf(this);
}

bool SearchSelect::eventFilter(QObject* watched, QEvent* event) {
    if (watched == search_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const int rows = model_->rowCount();
        const int current = list_->currentIndex().isValid() ? list_->currentIndex().row() : -1;
        switch (key->key()) {
            case Qt::Key_Down:
            case Qt::Key_Up: {
                if (rows == 0) return true;
                int next = key->key() == Qt::Key_Down ? current + 1 : current - 1;
                next = std::clamp(next, 0, rows - 1);
                list_->setCurrentIndex(model_->index(next));
                list_->scrollTo(model_->index(next));
                return true;
            }
            case Qt::Key_Return:
            case Qt::Key_Enter:
                if (current >= 0) choose(current);
                return true;
            default:
                break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- SearchSelectFormField ----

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
    connect(this, &QAbstractButton::clicked, this, &SearchSelectFormField::openPicker);
}

void SearchSelectFormField::setShownText(const QString& shown) {
    setText(shown);
    setAccessibleDescription(shownText());
    update();
}

void SearchSelectFormField::setErrorText(const QString& message) {
    if (message == error_) return;
    error_ = message;
    updateGeometry();
    update();
}

void SearchSelectFormField::reserveMessageLine() {
    lineReserved_ = true;
    updateGeometry();
}

QSize SearchSelectFormField::sizeHint() const {
    const bool line = lineReserved_ || !error_.isEmpty();
    return {240, kFieldHeight + (line ? kMessageHeight : 0)};
}

QRect SearchSelectFormField::boxRect() const { return QRect(0, 0, width(), kFieldHeight); }

bool SearchSelectFormField::hitButton(const QPoint& pos) const { return boxRect().contains(pos); }

void SearchSelectFormField::openPicker() {
    // The navigator gives the keyboard back to this field when the picker closes, so the
    // keyboard carries on in the form.
    QPointer<SearchSelectFormField> self(this);
    searchDropDown(
        this,
        [self](const ParticipantEntry& entry) {
            if (!self) return;
            self->setShownText(entry.label);
            if (self->onSelect_) self->onSelect_(entry);
        },
        programId_);
}

void SearchSelectFormField::keyPressEvent(QKeyEvent* event) {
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
    p.setFont(font());
    const QRect inner = frame.adjusted(12, 0, -40, 0);
    p.drawText(inner, Qt::AlignVCenter | Qt::AlignLeft,
               fontMetrics().elidedText(shownText(), Qt::ElideRight, inner.width()));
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
