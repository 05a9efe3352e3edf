/*
 * Builds the team standings page by handing SectionPage one description of its buttons, list,
 * empty state and actions. recompute() ranks the teams for the selected section and shares the
 * result between standings_ and the model. Opening a team and printing read standings_ again, so a
 * row number picks the same entry here as in the list.
 */
#include "view/teams/teams.h"

#include <QHBoxLayout>
#include <QListView>

#include "api/api.h"
#include "components/common/controls.h"
#include "components/common/print_preview.h"
#include "components/common/snack.h"
#include "components/common/view_item.h"
#include "functions/scoring/ranked_index.h"
#include "functions/text.h"
#include "models/db.h"
#include "standings_model.h"
#include "view/scoreboard/scoreboard.h"
#include "view/teams/list_rows.h"
#include "view/teams/single_view.h"

namespace {

// Pairs each standing key with its button label: "all" becomes "Total", and the other keys get
// theirs from getSection().
std::vector<std::pair<QString, QString>> standingButtons() {
    std::vector<std::pair<QString, QString>> out;
    for (const char* key : kStandingKeys) {
        const QString k = QString::fromLatin1(key);
        out.emplace_back(k, k == QLatin1String("all") ? QStringLiteral("Total") : getSection(k));
    }
    return out;
}

// "Scoreboard" and "Print Result", side by side at the right end of the section buttons.
QWidget* actionButtons(std::function<void()> scoreboard, std::function<void()> print) {
    auto* box = new QWidget;
    // The layout is installed on the box, so addWidget() makes the box the parent of both buttons
    // and they are deleted with it.
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto* board = new FxIconLargeButton(QStringLiteral("emoji_events"), std::move(scoreboard),
                                        QStringLiteral("Scoreboard"));
    board->setObjectName(QStringLiteral("openScoreboard"));
    row->addWidget(board);
    auto* button = new FxIconLargeButton(QStringLiteral("print"), std::move(print),
                                         QStringLiteral("Print Result"));
    button->setObjectName(QStringLiteral("printResult"));
    row->addWidget(button);
    return box;
}

}  // namespace

Teams::Teams(QWidget* parent)
    : SectionPage({.objectName = QStringLiteral("teams"),
                   .menuKey = QStringLiteral("teams"),
                   .sections = standingButtons(),
                   .selected = QStringLiteral("all"),
                   .model = new StandingsModel,
                   .delegate = new ListRowDelegate(ListRowDelegate::Trailing::Tag, 56, 24),
                   .listName = QStringLiteral("standingsList"),
                   .listLabel = QStringLiteral("Team standings"),
                   .emptyName = QStringLiteral("teamsEmpty"),
                   .emptyMessage = QStringLiteral("No Teams Found"),
                   .emptyButton = QStringLiteral("Fetch Teams"),
                   .emptyAction =
                       [] {
                           snack(QStringLiteral("Fetching Teams..."));
                           getCampuses();
                       },
                   .trailing = actionButtons(
                       [this] { showScoreboard(this); },
                       [this] { showTeamsPrintPreview(sectionFilter(), standings_); }),
                   .watched = {DB::campus, DB::programList, DB::program, DB::rankPoint}},
                  parent) {
    redraw();
}

Teams::~Teams() = default;

// Returns whether there are teams to list. The early exits leave standings_ and the model as they
// were; an empty campus box also gives false, but only after both have been replaced.
bool Teams::recompute() {
    // The cast is unchecked and relies on the constructor passing a StandingsModel as the page's
    // model; change the two together.
    auto* model = static_cast<StandingsModel*>(list()->model());
    if (!DB::campus || !DB::programList || !DB::program || !DB::rankPoint) return false;
    const auto index = RankedIndex::ofDb();
    if (!index) return false;
    // Makes a new object instead of altering the old one, so whoever still holds the previous
    // snapshot, such as the model until its reset(), keeps reading unchanged data.
    standings_ = std::make_shared<const Standings>(index->standings(*DB::campus, sectionFilter()));
    model->reset(standings_, sectionFilter(), pointsShown());
    return DB::campus->count() > 0;
}

void Teams::open(int row) { openTeam(row); }

void Teams::openTeam(int row) {
    // standings_ is null until a recompute() gets past its checks. With 5 entries, rows 0 to 4
    // pass and -1 or 5 does nothing.
    if (!standings_ || row < 0 || static_cast<std::size_t>(row) >= standings_->size()) return;
    const TeamObj& team = (*standings_)[static_cast<std::size_t>(row)].team;
    viewItem(new SingleTeamView(team), team.name);
}
