#pragma once
// The team standings screen: the six section buttons ("Total" selected at every visit), "Print
// Result" for the standings as shown, and one row per team ordered by the selected column, with
// that column's total in a tag. A tap opens the team's view. Redrawn whenever the box of teams
// changes or another section is chosen; the totals are computed afresh at every drawing.
//
// "Scoreboard" opens the hall's scoreboard window (or raises the open one).
//
// Object names: "sectionBar" (its buttons "section_<key>"), "openScoreboard", "printResult",
// "standingsList", "teamsEmpty" (with "emptyMessage" and "emptyAction").

#include <QWidget>
#include <memory>

#include "functions/scoring/standings.h"

class BoxWatch;
class QListView;
class QStackedWidget;
class SectionBar;
class StandingsModel;

class Teams : public QWidget {
    Q_OBJECT
public:
    explicit Teams(QWidget* parent = nullptr);
    ~Teams() override;

    QString sectionFilter() const { return filter_; }
    // The standings of the last drawing, in the order shown.
    std::shared_ptr<const Standings> standings() const { return standings_; }

private:
    void redraw();
    void openTeam(int row);

    QString filter_ = QStringLiteral("all");
    std::shared_ptr<const Standings> standings_;
    SectionBar* sections_;
    StandingsModel* model_;
    QListView* list_;
    QWidget* empty_;
    QStackedWidget* stack_;
    BoxWatch* watch_ = nullptr;
};
