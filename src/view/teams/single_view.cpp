/*
 * Shows one team: its point total, a tile for each section and the list of its members. The
 * constructor hands build to buildFollowing together with the boxes the view depends on, and build
 * reads the sums and the members from the database each time it runs. A member's row opens that
 * student's view.
 */
#include "view/teams/single_view.h"

#include <QAbstractListModel>
#include <QHBoxLayout>
#include <QListView>
#include <QVBoxLayout>
#include <vector>

#include "components/common/controls.h"
#include "components/common/live_view.h"
#include "components/common/navigation.h"
#include "components/common/notice.h"
#include "components/common/theme.h"
#include "functions/scoring/points.h"
#include "functions/scoring/ranked_index.h"
#include "functions/text.h"
#include "models/db.h"
#include "view/teams/list_rows.h"
#include "view/teams/no_points_notice.h"
#include "view/teams/student_dialog.h"

namespace {

// The members of one team, in box order: "name - morvaneId".
class MembersModel : public QAbstractListModel {
public:
    MembersModel(std::vector<StudentObj> members, QObject* parent)
        : QAbstractListModel(parent), members_(std::move(members)) {}

    // A flat list: a valid parent is a row, and rows have no children.
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(members_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= rowCount()) return {};
        const StudentObj& s = members_[static_cast<std::size_t>(index.row())];
        switch (role) {
            case Qt::DisplayRole:
            case Qt::AccessibleTextRole:
                return s.name + QStringLiteral(" - ") + s.morvaneId;
            case rowrole::Icon:
                return QStringLiteral("person");
            // The other row roles come back empty, so ListRowDelegate draws neither disc, subtitle
            // nor trailing text and the title runs to the right padding.
            default:
                return {};
        }
    }
    // No bounds check: row must come from this model, as the rows passed on by browsingList do.
    const StudentObj& member(int row) const { return members_[static_cast<std::size_t>(row)]; }

private:
    std::vector<StudentObj> members_;
};

// The student records whose "team" is `campusId`, in box order; only those are converted.
std::vector<StudentObj> membersOf(const QString& campusId) {
    // Without a student box the team counts as having no members, and build shows the message for
    // that.
    if (!DB::students) return {};
    return readRecordsWhere<StudentObj>(*DB::students, "team", campusId.toStdString());
}

}  // namespace

SingleTeamView::SingleTeamView(const TeamObj& team, QWidget* parent)
    : QWidget(parent), team_(team) {
    setObjectName(QStringLiteral("singleTeamView"));
    buildFollowing(this, {DB::programList, DB::program, DB::rankPoint, DB::students},
                   [this] { build(); });
}

// Puts a new layout on the widget. A widget holds one layout at a time, so the previous one must
// be gone before this runs again.
void SingleTeamView::build() {
    TeamSums sums;
    // Without an index the sums stay as default-constructed.
    if (const auto index = RankedIndex::ofDb()) sums = index->teamViewSums(team_.campusId);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Until a point table is imported every figure would be 0: the view says why instead.
    const bool pointsShown = DB::rankPoint && pointsConfigured(*DB::rankPoint);
    QString title = QStringLiteral("Team Points");
    if (pointsShown) title += QStringLiteral(" - ") + QString::number(sums.total);
    QLabel* heading = text(title, {.color = theme::accent, .size = 26, .weight = 700});
    heading->setObjectName(QStringLiteral("teamPointsHeading"));
    layout->addWidget(heading);
    layout->addWidget(br(14));

    if (pointsShown) {
        auto* tiles = new QHBoxLayout;
        tiles->setContentsMargins(2, 0, 2, 0);
        tiles->setSpacing(12);
        // sums.sections is read by position, so it must keep the order of kSectionKeys. The equal
        // stretch gives all tiles the same share of the width.
        for (std::size_t i = 0; i < kSectionKeys.size(); ++i)
            tiles->addWidget(pointCell(getSection(QString::fromLatin1(kSectionKeys[i])),
                                       QString::number(sums.sections[i])),
                             1);
        layout->addLayout(tiles);
    } else {
        layout->addWidget(noPointsNotice());
    }
    layout->addWidget(br(22));
    layout->addWidget(text(QStringLiteral("Team Members"), {.size = 18, .weight = 700}));
    layout->addWidget(br(8));

    std::vector<StudentObj> members = membersOf(team_.campusId);
    if (members.empty()) {
        QLabel* none = text(QStringLiteral("No Members found"),
                            {.color = QColor(0x9E, 0x9E, 0x9E), .size = theme::kFontPixelSize});
        none->setObjectName(QStringLiteral("noMembers"));
        layout->addWidget(none);
        // The list is the last thing added, so a team without members ends here and has no widget
        // named membersList.
        return;
    }
    // The view owns the model, since browsingList does not. The open callback keeps a plain
    // pointer to it, so the model has to live as long as the list can be clicked.
    auto* model = new MembersModel(std::move(members), this);
    // Rows are 44 px high with 20 px icons, so paint puts the icon at 16 and the title at 16 + 20
    // + 24 = 60.
    QListView* list =
        browsingList(model, new ListRowDelegate(ListRowDelegate::Trailing::Text, 44, 20),
                     [model](int row) { openStudentView(model->member(row)); });
    list->setObjectName(QStringLiteral("membersList"));
    list->setAccessibleName(QStringLiteral("Team Members"));
    // Half as tall as the window; the list scrolls by itself.
    const QWidget* host = Navigator::instance() ? Navigator::instance()->host() : nullptr;
    // A host 800 px high gives 400, one of 200 px gives the minimum of 120, and no host gives 360.
    // The height is read during build, so resizing the window does not change it until the next
    // build.
    list->setFixedHeight(host ? std::max(120, host->height() / 2) : 360);
    layout->addWidget(list);
}
