#pragma once
// The team standings screen: the six section buttons ("Total" selected at every visit), "Print
// Result" for the standings as shown, and one row per team ordered by the selected column, with
// that column's total in a tag. A tap opens the team's view. The totals are computed afresh at
// every drawing: once per event-loop turn after any change of the teams, participations, programs
// or point table, and at every press of a section button (SectionPage).
//
// "Scoreboard" opens the hall's scoreboard window (or raises the open one).
//
// Object names: "teams", "sectionBar" (its buttons "section_<key>"), "openScoreboard",
// "printResult", "standingsList", "teamsEmpty" (with "emptyMessage" and "emptyAction").

#include <memory>

#include "functions/scoring/standings.h"
#include "view/teams/section_page.h"

class Teams : public SectionPage {
    Q_OBJECT
public:
    explicit Teams(QWidget* parent = nullptr);
    ~Teams() override;

    // The standings of the last drawing, in the order shown.
    std::shared_ptr<const Standings> standings() const { return standings_; }

protected:
    bool recompute() override;
    void open(int row) override;

private:
    void openTeam(int row);

    std::shared_ptr<const Standings> standings_;
};
