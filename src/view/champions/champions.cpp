#include "view/champions/champions.h"

#include <QAbstractListModel>
#include <QListView>

#include "api/api.h"
#include "components/common/controls.h"
#include "components/common/navigation.h"
#include "components/common/print_preview.h"
#include "components/common/snack.h"
#include "functions/print/documents.h"
#include "functions/scoring/ranked_index.h"
#include "functions/text.h"
#include "models/db.h"
#include "view/teams/list_rows.h"
#include "view/teams/student_dialog.h"

// The champion rows of one drawing: the place on a disc, the student's name with the team's name
// and the Morvane ID under it, and at the right end the points.
class ChampionsModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    // Without `points` the rows leave out their figures (no point table yet).
    void reset(std::vector<ChampionRow> rows, bool points) {
        beginResetModel();
        rows_ = std::move(rows);
        points_ = points;
        endResetModel();
    }
    const ChampionRow& row(int i) const { return rows_[static_cast<std::size_t>(i)]; }
    const std::vector<ChampionRow>& rows() const { return rows_; }

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= rowCount()) return {};
        const ChampionRow& r = row(index.row());
        switch (role) {
            case Qt::DisplayRole:
                return r.name();
            case rowrole::Icon:
                return QStringLiteral("person");
            case rowrole::Leading:
                // Without a point table every student would share the first place.
                return points_ ? QString::number(r.place) : QString();
            case rowrole::Subtitle:
                return teamAndId(r);
            case rowrole::Key:
                return r.id;
            case rowrole::Trailing:
                return points_ ? QString::number(r.point) : QString();
            case Qt::AccessibleTextRole: {
                QStringList parts;
                if (points_) parts << QStringLiteral("Place %1").arg(r.place);
                parts << r.name();
                if (!r.team.isEmpty()) parts << QStringLiteral("team ") + r.team;
                if (!r.morvaneId().isEmpty())
                    parts << QStringLiteral("Morvane ID ") + r.morvaneId();
                if (points_) parts << QStringLiteral("%1 points").arg(r.point);
                return parts.join(QStringLiteral(", "));
            }
            default:
                return {};
        }
    }

private:
    // "team · Morvane ID", each text's direction isolated, so that a right-to-left team name
    // keeps its number and the id stays after it.
    static QString teamAndId(const ChampionRow& r) {
        QStringList parts;
        for (const QString& part : {r.team, r.morvaneId()})
            if (!part.isEmpty()) parts << QChar(0x2068) + part + QChar(0x2069);
        return parts.join(QStringLiteral(" · "));
    }

    std::vector<ChampionRow> rows_;
    bool points_ = true;
};

namespace {

std::vector<std::pair<QString, QString>> sectionButtons() {
    std::vector<std::pair<QString, QString>> out;
    for (const char* key : kSectionKeys) {
        const QString k = QString::fromLatin1(key);
        out.emplace_back(k, getSection(k));
    }
    return out;
}

// "Print" at the right end of the section buttons.
QWidget* printButton(std::function<void()> print) {
    auto* button =
        new FxIconLargeButton(QStringLiteral("print"), std::move(print), QStringLiteral("Print"));
    button->setObjectName(QStringLiteral("printChampions"));
    button->setAccessibleName(QStringLiteral("Print the champions"));
    return button;
}

}  // namespace

Champions::Champions(QWidget* parent)
    : SectionPage(
          {.objectName = QStringLiteral("champions"),
           .menuKey = QStringLiteral("champions"),
           .sections = sectionButtons(),
           .selected = QStringLiteral("minor"),
           .model = new ChampionsModel,
           .delegate = new ListRowDelegate(ListRowDelegate::Trailing::Text, 56, 24),
           .listName = QStringLiteral("championsList"),
           .listLabel = QStringLiteral("Champions"),
           .emptyName = QStringLiteral("championsEmpty"),
           .emptyMessage = QStringLiteral("No Student Found"),
           // The same download as "Fetch Programs" on the results and students screens.
           .emptyButton = QStringLiteral("Fetch Programs"),
           .emptyAction =
               [] {
                   snack(QStringLiteral("Fetching Programs..."));
                   getPrograms();
               },
           .trailing = printButton([this] { showPrint(); }),
           .watched = {DB::programList, DB::program, DB::students, DB::campus, DB::rankPoint}},
          parent) {
    redraw();
}

// The cast relies on the list holding the ChampionsModel passed to the constructor; a proxy model
// set in between would break it.
ChampionsModel* Champions::model() const { return static_cast<ChampionsModel*>(list()->model()); }

bool Champions::recompute() {
    std::vector<ChampionRow> rows;
    if (const auto index = RankedIndex::ofDb(); index && DB::students)
        rows = index->championRows(*DB::students, sectionFilter());
    if (DB::campus) nameChampionTeams(rows, *DB::campus);
    const bool any = !rows.empty();
    model()->reset(std::move(rows), pointsShown());
    // Nothing to print for a section without champions.
    if (auto* print = findChild<QWidget*>(QStringLiteral("printChampions"))) print->setEnabled(any);
    return any;
}

void Champions::open(int row) { openStudent(row); }

DialogOverlay* Champions::showPrint() {
    // The rows on show, kept as they are: the paper says what the screen says.
    auto rows = std::make_shared<const std::vector<ChampionRow>>(model()->rows());
    auto* preview = new DocumentPreview(
        [rows, section = sectionFilter(), points = pointsShown()](const PageFormat& format) {
            return generateChampionsPrint(format, *rows, section, points);
        });
    preview->setObjectName(QStringLiteral("championsPrintPreview"));
    return showInDialog(preview);
}

void Champions::openStudent(int row) {
    // Ignores -1 as well as a row past the end of a list that has become shorter.
    if (row < 0 || row >= model()->rowCount()) return;
    const ChampionRow& r = model()->row(row);
    if (r.student) {
        openStudentView(*r.student);
        return;
    }
    // A student id without a readable record: the view still lists the id's programs.
    using boxstore::Value;
    // StudentObj requires only the id; team, morvaneId and section, left out here, become empty
    // texts.
    openStudentView(StudentObj(Value::map(
        {{Value("id"), toValue(r.id)}, {Value("name"), Value(r.name().toStdString())}})));
}
