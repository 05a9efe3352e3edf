#include "view/teams/teams.h"

#include <QHBoxLayout>
#include <QListView>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "api/api.h"
#include "components/common/common_layout.h"
#include "components/common/controls.h"
#include "components/common/print_preview.h"
#include "components/common/snack.h"
#include "components/common/view_item.h"
#include "functions/text.h"
#include "models/box_watch.h"
#include "models/db.h"
#include "standings_model.h"
#include "view/scoreboard/scoreboard.h"
#include "view/teams/list_rows.h"
#include "view/teams/section_bar.h"
#include "view/teams/single_view.h"

namespace {

std::vector<std::pair<QString, QString>> standingButtons() {
    std::vector<std::pair<QString, QString>> out;
    for (const char* key : kStandingKeys) {
        const QString k = QString::fromLatin1(key);
        out.emplace_back(k, k == QLatin1String("all") ? QStringLiteral("Total") : getSection(k));
    }
    return out;
}

}  // namespace

Teams::Teams(QWidget* parent) : QWidget(parent), model_(new StandingsModel(this)) {
    setObjectName(QStringLiteral("teams"));
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 20, 8, 0);
    column->setSpacing(0);

    auto* top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 12, 0);
    sections_ = new SectionBar(standingButtons(), filter_);
    top->addWidget(sections_);
    top->addStretch(1);
    auto* scoreboard = new FxIconLargeButton(
        QStringLiteral("emoji_events"), [this] { showScoreboard(this); },
        QStringLiteral("Scoreboard"));
    scoreboard->setObjectName(QStringLiteral("openScoreboard"));
    top->addWidget(scoreboard);
    top->addSpacing(12);
    auto* print = new FxIconLargeButton(
        QStringLiteral("print"), [this] { showTeamsPrintPreview(filter_, standings_); },
        QStringLiteral("Print Result"));
    print->setObjectName(QStringLiteral("printResult"));
    top->addWidget(print);
    column->addLayout(top);
    column->addWidget(br(16));

    list_ = browsingList(model_, new ListRowDelegate(ListRowDelegate::Trailing::Tag, 56, 24),
                         [this](int row) { openTeam(row); });
    list_->setObjectName(QStringLiteral("standingsList"));
    empty_ = emptyState(QStringLiteral("No Teams Found"), QStringLiteral("Fetch Teams"), [] {
        snack(QStringLiteral("Fetching Teams..."));
        getCampuses();
    });
    empty_->setObjectName(QStringLiteral("teamsEmpty"));
    stack_ = new QStackedWidget;
    stack_->addWidget(list_);
    stack_->addWidget(empty_);
    column->addWidget(stack_, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(commonLayout(content, QStringLiteral("teams")));

    connect(sections_, &SectionBar::selectedChanged, this, [this](const QString& key) {
        filter_ = key;
        redraw();
    });
    if (DB::campus) {
        watch_ = new BoxWatch(*DB::campus, this);
        connect(watch_, &BoxWatch::changed, this, &Teams::redraw);
    }
    redraw();
}

Teams::~Teams() = default;

void Teams::redraw() {
    if (!DB::campus || !DB::programList || !DB::program || !DB::rankPoint) return;
    standings_ = std::make_shared<const Standings>(computeStandings(
        *DB::campus, *DB::programList, *DB::program, PointTable::read(*DB::rankPoint), filter_));
    model_->reset(standings_, filter_);
    stack_->setCurrentWidget(DB::campus->count() == 0 ? empty_ : static_cast<QWidget*>(list_));
}

void Teams::openTeam(int row) {
    if (!standings_ || row < 0 || static_cast<std::size_t>(row) >= standings_->size()) return;
    const TeamObj& team = (*standings_)[static_cast<std::size_t>(row)].team;
    viewItem(new SingleTeamView(team), team.name);
}
