#include "view/champions/champions.h"

#include <QAbstractListModel>
#include <QListView>

#include "api/api.h"
#include "components/common/controls.h"
#include "components/common/snack.h"
#include "functions/scoring/ranked_index.h"
#include "functions/text.h"
#include "models/db.h"
#include "view/teams/list_rows.h"
#include "view/teams/student_dialog.h"

// The champion rows of one drawing: the student's name and, at the right end, the points.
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
            case rowrole::Key:
                return r.id;
            case rowrole::Trailing:
                return points_ ? QString::number(r.point) : QString();
            case Qt::AccessibleTextRole:
                if (!points_) return r.name();
                return QStringLiteral("%1, %2 points").arg(r.name()).arg(r.point);
            default:
                return {};
        }
    }

private:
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

}  // namespace

Champions::Champions(QWidget* parent)
    : SectionPage({.objectName = QStringLiteral("champions"),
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
                   .trailing = nullptr,
                   .watched = {DB::programList, DB::program, DB::students, DB::rankPoint}},
                  parent) {
    redraw();
}

ChampionsModel* Champions::model() const { return static_cast<ChampionsModel*>(list()->model()); }

bool Champions::recompute() {
    std::vector<ChampionRow> rows;
    if (const auto index = RankedIndex::ofDb(); index && DB::students)
        rows = index->championRows(*DB::students, sectionFilter());
    const bool any = !rows.empty();
    model()->reset(std::move(rows), pointsShown());
    return any;
}

void Champions::open(int row) { openStudent(row); }

void Champions::openStudent(int row) {
    if (row < 0 || row >= model()->rowCount()) return;
    const ChampionRow& r = model()->row(row);
    if (r.student) {
        openStudentView(*r.student);
        return;
    }
    // A student id without a readable record: the view still lists the id's programs.
    using boxstore::Value;
    openStudentView(StudentObj(Value::map(
        {{Value("id"), toValue(r.id)}, {Value("name"), Value(r.name().toStdString())}})));
}
