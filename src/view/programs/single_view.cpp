/*
 * Shows one program with its labels, its actions and its participants, and in a second view the
 * history of what this desk sent for it. participantRows() joins each participation with its
 * student, team, result and history line; build() uses those rows both to decide whether
 * certificates can be opened and to fill the list. The list's model hands the prepared texts to a
 * delegate that adds the history line under a row. Both views are filled through buildFollowing(),
 * which is given the boxes they depend on, so their contents have to be built from the boxes each
 * time.
 */
#include "view/programs/single_view.h"

#include <QAbstractListModel>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QStringListModel>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>

#include "components/common/certificate_preview.h"
#include "components/common/controls.h"
#include "components/common/data_age.h"
#include "components/common/flow_layout.h"
#include "components/common/icons.h"
#include "components/common/live_view.h"
#include "components/common/name_detail.h"
#include "components/common/navigation.h"
#include "components/common/print_preview.h"
#include "components/common/theme.h"
#include "components/common/view_item.h"
#include "components/result/history_text.h"
#include "components/result/participants.h"
#include "functions/text.h"
#include "models/db.h"
#include "models/skipped_records.h"
#include "view/programs/add_result.h"

namespace {

// Shared by the model, which answers it with the history text, and the delegate, which measures
// and paints by it.
constexpr int kHistoryRole = Qt::UserRole + 10;

// A participant row as NameDetailDelegate draws it, with its History line (when it has one)
// under it in the detail's smaller grey text.
class ParticipantRowDelegate : public NameDetailDelegate {
public:
    using NameDetailDelegate::NameDetailDelegate;
    // A row with history is taller by one small line and 4 pixels, so heights differ within the
    // list and uniform item sizes must not be switched on for it.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = NameDetailDelegate::sizeHint(option, index);
        if (!index.data(kHistoryRole).toString().isEmpty())
            size.rheight() += QFontMetrics(detailFont(option.font)).height() + 4;
        return size;
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const QString history = index.data(kHistoryRole).toString();
        if (history.isEmpty()) {
            NameDetailDelegate::paint(painter, option, index);
            return;
        }
        const QFont small = detailFont(option.font);
        // Must be the same sum as in sizeHint(), because paint() takes off what was added there.
        // With a small font 14 high the line is 18, and a row of 60 leaves 42 for the name and
        // detail.
        const int lineHeight = QFontMetrics(small).height() + 4;
        QStyleOptionViewItem top = option;
        top.rect.setHeight(option.rect.height() - lineHeight);
        NameDetailDelegate::paint(painter, top, index);
        // Starts to the right of the icon and ends 4 pixels before the row's edge: with a 22 pixel
        // icon and a row 500 wide it begins at 34 and is 462 wide, ending at 496.
        const QRect below(option.rect.left() + option.decorationSize.width() + 12,
                          top.rect.bottom(),
                          option.rect.width() - option.decorationSize.width() - 16, lineHeight);
        // The view uses one painter for all its rows, so the font and pen are put back afterwards.
        painter->save();
        painter->setFont(small);
        painter->setPen(theme::secondaryText);
        painter->drawText(below, Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(small).elidedText(history, Qt::ElideRight, below.width()));
        painter->restore();
    }
};

// One line per participant, each with the user icon and its recorded result at the end.
class ParticipantRowsModel : public QAbstractListModel {
public:
    // The rows are fixed for the life of the model; changed data is shown by building a new list.
    // The icon is made once here instead of at each paint.
    ParticipantRowsModel(std::vector<ParticipantRow> rows, QObject* parent)
        : QAbstractListModel(parent),
          rows_(std::move(rows)),
          icon_(iconOf(QStringLiteral("person"), theme::primary)) {}
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= rowCount()) return {};
        const ParticipantRow& row = rows_[std::size_t(index.row())];
        switch (role) {
            case Qt::DisplayRole:
                return row.name;
            case NameDetailDelegate::DetailRole:
                return joinNameParts({row.team, row.morvaneId});
            // The row is painted, so its parts reach a screen reader only through this text, the
            // history included.
            case Qt::AccessibleTextRole: {
                QString said = joinNameParts({row.name, row.team, row.morvaneId, row.result});
                if (!row.history.isEmpty()) said += QStringLiteral(". ") + row.history;
                return said;
            }
            // The painted line is cut with dots when it is too long, and the tooltip gives the
            // whole of it. A row without history returns no value, so no tooltip appears.
            case Qt::ToolTipRole:
                return row.history.isEmpty() ? QVariant() : QVariant(row.history);
            case kHistoryRole:
                return row.history;
            case NameDetailDelegate::AsideRole:
                return row.result;
            case Qt::DecorationRole:
                return icon_;
            default:
                return {};
        }
    }

private:
    std::vector<ParticipantRow> rows_;
    QIcon icon_;
};

// An outlined label that looks like a button and does nothing.
QLabel* outlined(const QString& shown) {
    auto* label = new QLabel(shown);
    label->setStyleSheet(QStringLiteral("QLabel { border: 1px solid %1; border-radius: 4px; "
                                        "color: %1; padding: 8px 16px; font-weight: 600; }")
                             .arg(theme::primary.name()));
    // Maximum keeps the label at the width of its text; the stretch added after the labels takes
    // the remaining space.
    label->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return label;
}

}  // namespace

// Gives one row for every participation of the program, in the order of its keys. A participant
// whose student cannot be found still gets a row, so that the count and the results stay complete.
std::vector<ParticipantRow> participantRows(const QString& programId,
                                            const boxstore::Box& programList,
                                            const boxstore::Box& students,
                                            const boxstore::Box* teams) {
    // The program's participations are found by "programid" alone, read in place; only theirs
    // have three more fields read, and only their students and teams are looked up.
    static constexpr std::string_view kFields[] = {"studentid", "grade", "rank"};
    // f[0], f[1] and f[2] in the readers below follow the order of these two arrays, so names and
    // indexes have to change together.
    static constexpr std::string_view kStudent[] = {"name", "team", "morvaneId"};
    // A field that is missing or not a text becomes an empty string, which the code below treats
    // as nothing recorded.
    const auto textOf = [](const boxstore::TextField& field) {
        const auto t = field.asText();
        return t ? QString::fromUtf8(t->data(), qsizetype(t->size())) : QString();
    };
    const std::vector<boxstore::Key> keys = participationKeysOf(programId, programList);
    TeamNames teamNames(teams);
    std::vector<ParticipantRow> rows;
    rows.reserve(keys.size());
    for (const boxstore::Key& key : keys) {
        ParticipantRow row;
        QString studentId;
        programList.readTextFields(key, kFields, [&](const boxstore::TextFields& f) {
            studentId = textOf(f[0]);
            row.grade = textOf(f[1]);
            row.rank = textOf(f[2]);
        });
        bool known = false;
        // An empty id, or one longer than 255 characters, is not looked up at all; known stays
        // false and the row is labelled as unknown.
        if (!studentId.isEmpty() && studentId.size() <= 255) {
            QString team, morvaneId;
            // Optional, so that a student whose name is an empty text can be told from one with no
            // name text at all.
            std::optional<QString> name;
            known = students.readTextFields(boxstore::Key(studentId.toStdString()), kStudent,
                                            [&](const boxstore::TextFields& f) {
                                                if (f[0].asText()) name = textOf(f[0]);
                                                team = textOf(f[1]);
                                                morvaneId = textOf(f[2]);
                                            });
            // The student record exists but has no readable name: it is noted as skipped, and the
            // row falls back to the unknown label just as if the student were missing.
            if (known && !name) {
                noteSkippedRecord(students.name(), boxstore::Key(studentId.toStdString()));
                known = false;
            }
            if (known) {
                row.name = *name;
                row.team = teamNames.of(team);
                row.morvaneId = morvaneId;
            }
        }
        // The stored id is kept in the label, so a participation with student id 57 reads "Unknown
        // (57)" and can still be traced.
        if (!known)
            row.name = studentId.isEmpty() ? QStringLiteral("Unknown")
                                           : QStringLiteral("Unknown (%1)").arg(studentId);
        row.result = resultText(row.grade, row.rank);
        // A participation stored under a number gets no id and no history line, and build() does
        // not count it towards certificates.
        row.textKey = !key.isInt();
        if (row.textKey) {
            row.id = QString::fromStdString(key.asText());
            // The history is looked up by the participation's key, not by the student's id, so it
            // covers this program only. An empty line leaves row.history empty, and the row keeps
            // its normal height.
            const QString line = historyLine(participantHistory(row.id, kHistoryShown));
            if (!line.isEmpty()) row.history = QStringLiteral("History: ") + line;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// The view keeps its own copy of the program, so the caller's object need not live on. build() is
// handed to buildFollowing() together with the boxes it reads from, not called directly here.
SingleProgramView::SingleProgramView(const ProgramObj& program, QWidget* parent)
    : QWidget(parent), program_(program) {
    setObjectName(QStringLiteral("singleProgramView"));
    buildFollowing(this,
                   {DB::program, DB::programList, DB::students, DB::certificateLayout, DB::history},
                   [this] { build(); });
}

void SingleProgramView::build() {
    // Comes first because the labels, buttons and rows below all take their values from program_.
    refreshRecord(DB::program, program_);

    auto* section = outlined(capitalize(program_.section));
    section->setObjectName(QStringLiteral("programViewSection"));
    // Only the type "s" is shown as Individual; every other value, an empty one included, reads as
    // Group.
    auto* kind = outlined(program_.type == QLatin1String("s") ? QStringLiteral("Individual")
                                                              : QStringLiteral("Group"));
    kind->setObjectName(QStringLiteral("programViewType"));
    auto* labels = new QHBoxLayout;
    labels->setSpacing(12);
    labels->addWidget(section);
    labels->addWidget(kind);
    labels->addStretch();

    // The buttons capture copies of what they need and not this view, so a press acts on the
    // program as it was when the buttons were built.
    const ProgramObj p = program_;
    auto* add = new FxIconLargeButton(
        QStringLiteral("add_task"), [p] { addResult(p); }, QStringLiteral("Add Result"));
    add->setObjectName(QStringLiteral("programViewAddResult"));
    auto* printParticipants = new FxIconLargeButton(
        QStringLiteral("print"), [p] { showPrintPreview(QStringLiteral("participant"), p); },
        QStringLiteral("Print Participants"));
    printParticipants->setObjectName(QStringLiteral("programViewPrintParticipants"));
    auto* printResults = new FxIconLargeButton(
        QStringLiteral("print"), [id = p.id] { showPrintPreview(QStringLiteral("result"), id); },
        QStringLiteral("Print Results"));
    printResults->setObjectName(QStringLiteral("programViewPrintResults"));
    // Enabled while somebody in the program earns a certificate by the office's rule, once the
    // result is announced.
    auto* certificates = new FxIconLargeButton(
        QStringLiteral("star"),
        [id = p.id, name = p.name] {
            showCertificatePreview({id}, QStringLiteral("Certificates – ") + name);
        },
        QStringLiteral("Certificates"));
    certificates->setObjectName(QStringLiteral("programViewCertificates"));
    // The participants are read once, for the list and for this.
    std::vector<ParticipantRow> rows;
    // With either box closed the rows stay empty, and the view ends with the text that no
    // participants were found.
    if (DB::programList && DB::students)
        rows = participantRows(program_.id, *DB::programList, *DB::students, DB::campus);
    // Certificates follow the announcement: until then the button says why it is off.
    const QString notYet = notAnnouncedYet(p);
    // The rule comes from the stored certificate layout, which is why that box is among those the
    // view follows.
    const CertificateRule rule = storedLayout(DB::certificateLayout).layout.rule;
    // Both conditions are needed: the result is announced and at least one row earns an award. A
    // program without participants fails the second, since any_of over no rows is false.
    certificates->setEnabled(
        notYet.isEmpty() && std::any_of(rows.begin(), rows.end(), [&](const ParticipantRow& r) {
            // A rank or grade is not enough by itself; the participation must also be stored under
            // a text key, as only those rows carry an id.
            return r.textKey && awardOf(rule, r.rank.toStdString(), r.grade.toStdString()).earned();
        }));
    // Only the missing announcement is explained on the button; when nobody has earned a
    // certificate it is off without a tooltip.
    if (!notYet.isEmpty()) {
        certificates->setToolTip(notYet);
        certificates->setAccessibleDescription(notYet);
    }
    auto* history = new FxIconLargeButton(
        QStringLiteral("history"),
        [id = p.id, name = p.name] {
            // Told apart by its id, as the program's view is, when another program shares the
            // name.
            const bool shared = DB::program && programsSharingName(*DB::program, {id}).contains(id);
            // Whether the name is shared is checked at the press, so a program added since the
            // view was built is taken into account.
            viewItem(new ProgramHistory(id), QStringLiteral("History – ") + name,
                     shared ? programIdTag(id) : QString());
        },
        QStringLiteral("History"));
    history->setObjectName(QStringLiteral("programViewHistory"));
    // The actions wrap onto a second line in a narrow dialog rather than run past its edge.
    auto* actionRow = new QWidget;
    auto* actions = new FlowLayout(actionRow, 12, 12);
    actions->setContentsMargins(0, 0, 0, 0);
    for (QAbstractButton* b :
         {static_cast<QAbstractButton*>(add), static_cast<QAbstractButton*>(printParticipants),
          static_cast<QAbstractButton*>(printResults), static_cast<QAbstractButton*>(certificates),
          static_cast<QAbstractButton*>(history)}) {
        // The accessible name repeats the visible text, and StrongFocus lets the keyboard reach
        // each button with Tab as well as a click.
        b->setAccessibleName(b->text());
        b->setFocusPolicy(Qt::StrongFocus);
        actions->addWidget(b);
    }

    auto* heading = text(QStringLiteral("Participants"), {.size = 18});

    // A widget accepts only one layout, so build() has to start on a view whose earlier contents
    // and layout have been cleared away.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new DataAgeLine);
    layout->addLayout(labels);
    layout->addWidget(br(16));
    layout->addWidget(actionRow);
    layout->addWidget(br(20));
    layout->addWidget(heading);
    layout->addWidget(br(10));

    // Ends the build here, so the heading and the action buttons stay while the list is left out.
    if (rows.empty()) {
        auto* none = text(QStringLiteral("No participants found. Add Participants through the "
                                         "web portal"),
                          {.color = QColor(0x75, 0x75, 0x75), .size = {}});
        none->setObjectName(QStringLiteral("programViewNoParticipants"));
        none->setWordWrap(true);
        layout->addWidget(none);
        return;
    }
    auto* list = new QListView;
    list->setObjectName(QStringLiteral("programViewParticipants"));
    list->setAccessibleName(QStringLiteral("Participants"));
    // The rows are moved, not copied, so nothing after this line may use them; the certificate
    // check above has already run. The list owns the model and the delegate, and they go with it
    // when the view is rebuilt.
    list->setModel(new ParticipantRowsModel(std::move(rows), list));
    list->setItemDelegate(new ParticipantRowDelegate(list));
    list->setSpacing(2);
    list->setIconSize(QSize(22, 22));
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const Navigator* nav = Navigator::instance();
    // Half the height of the window's host, but at least 160: a host of 900 gives 450, one of 300
    // gives 160. Without a navigator 760 is assumed, which gives 380.
    list->setFixedHeight(std::max(160, (nav ? nav->host()->height() : 760) / 2));
    layout->addWidget(list);
}

// Each line reads as time, subject, a colon and the change, in the order in which programHistory()
// returns them. An empty list means that nothing is recorded for the program.
QStringList programHistoryLines(const QString& programId) {
    QStringList lines;
    for (const HistoryChange& c : programHistory(programId))
        lines << historyTime(c.at) + QLatin1Char(' ') + historySubject(c) + QStringLiteral(": ") +
                     historyChangeBody(c);
    return lines;
}

// Only the id is kept, and the lines are read again at each build, so the view depends on the
// history box alone.
ProgramHistory::ProgramHistory(const QString& programId, QWidget* parent)
    : QWidget(parent), programId_(programId) {
    setObjectName(QStringLiteral("programHistory"));
    buildFollowing(this, {DB::history}, [this] {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        const QStringList lines = programHistoryLines(programId_);
        // Returns before the list is made, so the view holds either this text or the list, not
        // both.
        if (lines.isEmpty()) {
            auto* none = text(QStringLiteral("Nothing sent for this program from this desk yet"),
                              {.color = theme::secondaryText, .size = {}});
            none->setObjectName(QStringLiteral("programHistoryEmpty"));
            layout->addWidget(none);
            return;
        }
        auto* list = new QListView;
        list->setObjectName(QStringLiteral("programHistoryList"));
        list->setAccessibleName(QStringLiteral("History"));
        list->setModel(new QStringListModel(lines, list));
        list->setEditTriggers(QAbstractItemView::NoEditTriggers);
        // Long changes wrap onto further lines instead of running past the edge, and the minimum
        // width below keeps them from wrapping too often.
        list->setWordWrap(true);
        list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        const Navigator* nav = Navigator::instance();
        // A minimum and not a fixed height, so the list can grow with its dialog: a host of 760
        // gives at least 380, one of 300 gives the floor of 200.
        list->setMinimumHeight(std::max(200, (nav ? nav->host()->height() : 760) / 2));
        list->setMinimumWidth(560);
        layout->addWidget(list);
    });
}
