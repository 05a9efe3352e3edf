#pragma once
// The champions screen: the five section buttons ("Minor" selected at every visit) and the
// students of the selected section ranked by the points of their individual results, announced
// or not. A tap opens the student's view. Computed afresh once per event-loop turn after any
// change of the participations, programs, students or point table, and at every press of a
// section button (SectionPage).
//
// Object names: "champions", "sectionBar" (its buttons "section_<key>"), "championsList",
// "championsEmpty" (with "emptyMessage" and "emptyAction").

#include "functions/scoring/standings.h"
#include "view/teams/section_page.h"

class ChampionsModel;

class Champions : public SectionPage {
    Q_OBJECT
public:
    explicit Champions(QWidget* parent = nullptr);

protected:
    bool recompute() override;
    void open(int row) override;

private:
    ChampionsModel* model() const;
    void openStudent(int row);
};
