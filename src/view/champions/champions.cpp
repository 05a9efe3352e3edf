#include "view/champions/champions.h"

#include <QAbstractListModel>
#include <QListView>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "api/api.h"
#include "components/common/common_layout.h"
#include "components/common/controls.h"
#include "components/common/snack.h"
#include "functions/scoring/ranked_index.h"
#include "functions/text.h"
#include "models/db.h"
#include "view/teams/list_rows.h"
#include "view/teams/section_bar.h"
#include "view/teams/student_dialog.h"

// The champion rows of one drawing: the student's name and, at the right end, the points.
class ChampionsModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    void reset(std::vector<ChampionRow> rows) {
        beginResetModel();
        rows_ = std::move(rows);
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
            case rowrole::Trailing:
                return QString::number(r.point);
            case Qt::AccessibleTextRole:
                return QStringLiteral("%1, %2 points").arg(r.name()).arg(r.point);
            default:
                return {};
        }
    }

private:
    std::vector<ChampionRow> rows_;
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

Champions::Champions(QWidget* parent) : QWidget(parent), model_(new ChampionsModel(this)) {
    setObjectName(QStringLiteral("champions"));
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 20, 8, 0);
    column->setSpacing(0);
    sections_ = new SectionBar(sectionButtons(), filter_);
    column->addWidget(sections_, 0, Qt::AlignLeft);
    column->addWidget(br(16));

    list_ = browsingList(model_, new ListRowDelegate(ListRowDelegate::Trailing::Text, 56, 24),
                         [this](int row) { openStudent(row); });
    list_->setObjectName(QStringLiteral("championsList"));
    // The same download as "Fetch Programs" on the results and students screens.
    empty_ = emptyState(QStringLiteral("No Student Found"), QStringLiteral("Fetch Programs"), [] {
        snack(QStringLiteral("Fetching Programs..."));
        getPrograms();
    });
    empty_->setObjectName(QStringLiteral("championsEmpty"));
    stack_ = new QStackedWidget;
    stack_->addWidget(list_);
    stack_->addWidget(empty_);
    column->addWidget(stack_, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(commonLayout(content, QStringLiteral("champions")));

    connect(sections_, &SectionBar::selectedChanged, this, [this](const QString& key) {
        filter_ = key;
        redraw();
    });
    redraw();
}

void Champions::redraw() {
    std::vector<ChampionRow> rows;
    if (const auto index = RankedIndex::ofDb(); index && DB::students)
        rows = index->championRows(*DB::students, filter_);
    const bool none = rows.empty();
    model_->reset(std::move(rows));
    stack_->setCurrentWidget(none ? empty_ : static_cast<QWidget*>(list_));
}

void Champions::openStudent(int row) {
    if (row < 0 || row >= model_->rowCount()) return;
    const ChampionRow& r = model_->row(row);
    if (r.student) {
        openStudentView(*r.student);
        return;
    }
    // A student id without a readable record: the view still lists the id's programs.
    using boxstore::Value;
    openStudentView(StudentObj(Value::map(
        {{Value("id"), toValue(r.id)}, {Value("name"), Value(r.name().toStdString())}})));
}
